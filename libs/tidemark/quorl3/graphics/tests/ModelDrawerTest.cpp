#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/graphics/MousePick.h"
#include "libs/tidemark/quorl3/graphics/OffscreenSoftwarePixToolkit.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/quorl3/graphics/tests/TestCanvas.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

using zun::tidemark::ModelDrawer;
using zun::tidemark::ModelLit;
using zun::tidemark::MousePick;
using zun::tidemark::OffscreenSoftwarePixToolkit;
using zun::tidemark::RasterTextureSource;
using zun::tidemark::TypeCode;
using zun::tidemark::Trig;

constexpr int32_t RED = (0 << 10) | (7 << 7) | 64;
constexpr int32_t GREEN = (21 << 10) | (7 << 7) | 64;
constexpr int32_t BLUE = (42 << 10) | (7 << 7) | 64;
constexpr int32_t YELLOW = (10 << 10) | (7 << 7) | 80;
constexpr int32_t GREY = 90;

enum class Shading { FLAT, GOURAUD, TEXTURED, ALPHA };

// A cube of side 2 x half about the origin, two faces per side, wound so
// that the outside faces the viewer.
vmk::shared_ptr<ModelLit> MakeCube(int32_t half, Shading shading)
{
    vmk::shared_ptr<ModelLit> model = ModelLit::Create();
    model->m_vertexCount = 8;
    model->m_vertexX = ModelLit::IntArray(8);
    model->m_vertexY = ModelLit::IntArray(8);
    model->m_vertexZ = ModelLit::IntArray(8);
    for (int32_t i = 0; i < 8; ++i) {
        model->m_vertexX[i] = (i & 1) ? half : -half;
        model->m_vertexY[i] = (i & 2) ? half : -half;
        model->m_vertexZ[i] = (i & 4) ? half : -half;
    }
    // Each side: its outward axis and sign, and its four corners in order
    // around it.
    const int32_t sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const int32_t normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    const int32_t sideColours[6] = {RED, GREEN, BLUE, YELLOW, GREY, RED + 20};
    model->m_faceCount = 12;
    for (ModelLit::IntArray* pArray : {&model->m_faceA, &model->m_faceB, &model->m_faceC, &model->m_faceColourA,
                                       &model->m_faceColourB, &model->m_faceColourC}) {
        *pArray = ModelLit::IntArray(12);
    }
    if (shading == Shading::TEXTURED) {
        // One texture plane per side, spanned by three of its corners, so
        // that the side's two faces show one continuous texture.
        model->m_faceTextures = vmk::make_shared<vmk::Array<int16_t>>(12);
        model->m_faceTextureCoords = vmk::make_shared<ModelLit::ByteArray>(12);
        model->m_textureMappingCount = 6;
        model->m_textureMappingP = ModelLit::IntArray(6);
        model->m_textureMappingM = ModelLit::IntArray(6);
        model->m_textureMappingN = ModelLit::IntArray(6);
        for (int32_t side = 0; side < 6; ++side) {
            model->m_textureMappingP[side] = sides[side][0];
            model->m_textureMappingM[side] = sides[side][1];
            model->m_textureMappingN[side] = sides[side][3];
        }
    }
    if (shading == Shading::ALPHA) {
        model->m_faceAlphas = vmk::make_shared<ModelLit::ByteArray>(12);
    }
    auto vertex = [&](int32_t i, int axis) {
        return axis == 0 ? model->m_vertexX[i] : (axis == 1 ? model->m_vertexY[i] : model->m_vertexZ[i]);
    };
    for (int32_t side = 0; side < 6; ++side) {
        for (int32_t half2 = 0; half2 < 2; ++half2) {
            const int32_t face = side * 2 + half2;
            int32_t a = sides[side][0];
            int32_t b = sides[side][1 + half2];
            int32_t c = sides[side][2 + half2];
            // (B - A) x (C - A) must point outwards.
            int64_t u[3], v[3];
            for (int k = 0; k < 3; ++k) {
                u[k] = vertex(b, k) - vertex(a, k);
                v[k] = vertex(c, k) - vertex(a, k);
            }
            const int64_t cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            if (cross[0] * normals[side][0] + cross[1] * normals[side][1] + cross[2] * normals[side][2] < 0) {
                std::swap(b, c);
            }
            model->m_faceA[face] = a;
            model->m_faceB[face] = b;
            model->m_faceC[face] = c;
            switch (shading) {
            case Shading::FLAT:
            case Shading::ALPHA:
                model->m_faceColourA[face] = sideColours[side];
                model->m_faceColourC[face] = -1;
                break;
            case Shading::GOURAUD:
                model->m_faceColourA[face] = RED;
                model->m_faceColourB[face] = GREEN;
                model->m_faceColourC[face] = BLUE;
                break;
            case Shading::TEXTURED:
                model->m_faceColourA[face] = 40 + side * 12;
                model->m_faceColourB[face] = 100;
                model->m_faceColourC[face] = 126;
                (*model->m_faceTextures)[face] = int16_t(side % 2);
                // The last side keeps the faces' own corners.
                (*model->m_faceTextureCoords)[face] = uint8_t(side == 5 ? 255 : side);
                break;
            }
            if (shading == Shading::ALPHA) {
                (*model->m_faceAlphas)[face] = uint8_t(side % 2 == 0 ? 100 : 0);
            }
        }
    }
    return model;
}

class StripeTextures final : public RasterTextureSource {
public:
    StripeTextures()
    {
        for (int32_t i = 0; i < 64 * 64; ++i) {
            const int32_t x = i % 64;
            const int32_t y = i / 64;
            m_texels[0][i] = ((x / 8 + y / 8) % 2) != 0 ? 0xFFF0D080u : 0xFF803020u;
            m_texels[1][i] = (y / 16) % 2 != 0 ? 0xFF40A0F0u : 0xFFF0F0F0u;
        }
    }
    const uint32_t* GetTexels(int32_t texture, int32_t& size, bool& opaque) override
    {
        if (texture < 0 || texture > 1) {
            return nullptr;
        }
        size = 64;
        opaque = true;
        return m_texels[texture];
    }

private:
    uint32_t m_texels[2][64 * 64];
};

zun::golden::Image ImageOf(const OffscreenSoftwarePixToolkit& toolkit)
{
    const zun::tidemark::Pix2D& pix = const_cast<OffscreenSoftwarePixToolkit&>(toolkit).GetPix2D();
    return zun::tidemark::testcanvas::ImageOfPixels(pix.GetPixels(), pix.GetWidth(), pix.GetHeight());
}

uint32_t CountDrawn(OffscreenSoftwarePixToolkit& toolkit)
{
    zun::tidemark::Pix2D& pix = toolkit.GetPix2D();
    uint32_t drawn = 0;
    for (int32_t i = 0; i < pix.GetWidth() * pix.GetHeight(); ++i) {
        drawn += pix.GetPixels()[i] != 0 ? 1 : 0;
    }
    return drawn;
}

TEST(ModelDrawerTest, ALitCubeMatchesTheReferenceImages)
{
    // The palette follows the brightness option; the images are made at 0.8.
    zun::tidemark::ColourPalette::SetBrightness(0.8);
    // Four shadings in a row, each at a few angles below one another.
    OffscreenSoftwarePixToolkit toolkit;
    toolkit.SetCanvasSize(256, 192);
    StripeTextures textures;
    toolkit.GetRasteriser3D().SetTextureSource(&textures);
    ModelDrawer drawer(toolkit.GetRasteriser3D());
    const Shading shadings[4] = {Shading::FLAT, Shading::GOURAUD, Shading::TEXTURED, Shading::ALPHA};
    const int32_t angles[3][2] = {{100, 200}, {1800, 700}, {300, 1300}};
    for (int32_t column = 0; column < 4; ++column) {
        vmk::shared_ptr<ModelLit> cube = MakeCube(40, shadings[column]);
        for (int32_t row = 0; row < 3; ++row) {
            if (shadings[column] == Shading::ALPHA) {
                // A backdrop for the see-through faces.
                toolkit.GetPix2D().FillRect(column * 64, row * 64, 64, 64, 0x203040);
            }
            toolkit.GetRasteriser3D().SetViewport(0, 0, column * 64, row * 64, column * 64 + 64, row * 64 + 64);
            drawer.DrawModel(*cube, angles[row][0], angles[row][1], 0, 0, 0, 0, 1100);
        }
    }
    EXPECT_TRUE(zun::golden::MatchesGolden("models/cube", ImageOf(toolkit), 0));
}

TEST(ModelDrawerTest, AnObjectPictureMatchesItsReference)
{
    // The palette follows the brightness option; the images are made at 0.8.
    zun::tidemark::ColourPalette::SetBrightness(0.8);
    // The inventory-picture case: 36 x 32 pixels, the model turned by the
    // first two angles and seen from a short distance.
    OffscreenSoftwarePixToolkit toolkit;
    toolkit.SetCanvasSize(36, 32);
    ModelDrawer drawer(toolkit.GetRasteriser3D());
    vmk::shared_ptr<ModelLit> cube = MakeCube(30, Shading::FLAT);
    drawer.SetFrame(77);
    drawer.DrawModel(*cube, 150, 300, 40, 0, 0, 5, 1400);
    EXPECT_TRUE(zun::golden::MatchesGolden("models/object-picture", ImageOf(toolkit), 0));
    EXPECT_FALSE(cube->m_changed);
    EXPECT_EQ(cube->m_lastSubmitFrame, 77);
}

TEST(ModelDrawerTest, AnglesWrapAndHiddenFacesStayHidden)
{
    OffscreenSoftwarePixToolkit first;
    OffscreenSoftwarePixToolkit second;
    first.SetCanvasSize(64, 64);
    second.SetCanvasSize(64, 64);
    ModelDrawer firstDrawer(first.GetRasteriser3D());
    ModelDrawer secondDrawer(second.GetRasteriser3D());
    vmk::shared_ptr<ModelLit> cube = MakeCube(40, Shading::FLAT);
    firstDrawer.DrawModel(*cube, 100, 200, 300, 50, 0, 0, 420);
    secondDrawer.DrawModel(*cube, 100 + 2048, 200 - 2048, 300 + 4096 * 4, 50 + 2048 * 1000, 0, 0, 420);
    const uint32_t* pFirst = first.GetPix2D().GetPixels();
    const uint32_t* pSecond = second.GetPix2D().GetPixels();
    EXPECT_TRUE(std::equal(pFirst, pFirst + 64 * 64, pSecond)) << "angles are taken modulo a turn";

    // Faces marked -2 are not drawn; with every face so marked, nothing is.
    for (int32_t face = 0; face < cube->m_faceCount; ++face) {
        cube->m_faceColourC[face] = -2;
    }
    first.GetPix2D().Clear();
    firstDrawer.DrawModel(*cube, 100, 200, 300, 50, 0, 0, 420);
    EXPECT_EQ(CountDrawn(first), 0u);

    // Seen from inside, every face turns away.
    vmk::shared_ptr<ModelLit> big = MakeCube(40, Shading::FLAT);
    first.GetPix2D().Clear();
    firstDrawer.DrawModel(*big, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(CountDrawn(first), 0u);
}

// A two-sided square of ground under the camera, half its side long in z.
vmk::shared_ptr<ModelLit> MakeGround(int32_t half)
{
    vmk::shared_ptr<ModelLit> model = ModelLit::Create();
    model->m_vertexCount = 4;
    model->m_vertexX = ModelLit::IntArray(4);
    model->m_vertexY = ModelLit::IntArray(4);
    model->m_vertexZ = ModelLit::IntArray(4);
    const int32_t corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int32_t i = 0; i < 4; ++i) {
        model->m_vertexX[i] = corners[i][0] * 500;
        model->m_vertexY[i] = 10;
        model->m_vertexZ[i] = corners[i][1] * half;
    }
    model->m_faceCount = 4;
    const int32_t faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
    for (ModelLit::IntArray* pArray : {&model->m_faceA, &model->m_faceB, &model->m_faceC, &model->m_faceColourA,
                                       &model->m_faceColourB, &model->m_faceColourC}) {
        *pArray = ModelLit::IntArray(4);
    }
    for (int32_t face = 0; face < 4; ++face) {
        model->m_faceA[face] = faces[face][0];
        model->m_faceB[face] = faces[face][1];
        model->m_faceC[face] = faces[face][2];
        model->m_faceColourA[face] = RED;
        model->m_faceColourB[face] = GREEN;
        model->m_faceColourC[face] = BLUE;
    }
    return model;
}

TEST(ModelDrawerTest, FacesCrossingTheNearPlaneAreClippedAndThoseBehindDropped)
{
    OffscreenSoftwarePixToolkit toolkit;
    toolkit.SetCanvasSize(64, 64);
    ModelDrawer drawer(toolkit.GetRasteriser3D());
    struct Case {
        const char* m_name;
        int32_t m_half;
        int32_t m_z;
        bool m_drawsSome;
        bool m_reachesTheBottom;
    };
    const Case cases[] = {
        {"wholly behind", 1000, -1100, false, false},
        {"ending just before the near plane", 1000, -1000 + 49, false, false},
        {"from behind the camera to far ahead", 1000, 0, true, true},
        {"huge", 1 << 24, 0, true, true},
        {"at the int limits", 1 << 30, 0, true, true},
    };
    for (const Case& test : cases) {
        toolkit.GetPix2D().Clear();
        vmk::shared_ptr<ModelLit> ground = MakeGround(test.m_half);
        drawer.DrawModel(*ground, 0, 0, 0, 0, 0, 0, test.m_z);
        EXPECT_EQ(CountDrawn(toolkit) != 0, test.m_drawsSome) << test.m_name;
        // Clipped at the near plane, the ground reaches the bottom of the
        // screen: the part behind the camera does not fold over.
        EXPECT_EQ(toolkit.GetPix2D().GetPixel(32, 63) != 0, test.m_reachesTheBottom) << test.m_name;
        EXPECT_EQ(toolkit.GetPix2D().GetPixel(32, 20), 0u) << test.m_name << ": nothing above the horizon";
    }
}

TEST(ModelDrawerTest, PriorityComesBeforeDepthAndAlphaAndTintBlend)
{
    OffscreenSoftwarePixToolkit toolkit;
    toolkit.SetCanvasSize(32, 32);
    ModelDrawer drawer(toolkit.GetRasteriser3D());
    // Two squares facing the camera: the far one red, the near one green.
    vmk::shared_ptr<ModelLit> model = ModelLit::Create();
    model->m_vertexCount = 8;
    model->m_vertexX = ModelLit::IntArray(8);
    model->m_vertexY = ModelLit::IntArray(8);
    model->m_vertexZ = ModelLit::IntArray(8);
    for (int32_t i = 0; i < 8; ++i) {
        model->m_vertexX[i] = (i & 1) ? 100 : -100;
        model->m_vertexY[i] = (i & 2) ? 100 : -100;
        model->m_vertexZ[i] = (i & 4) ? 100 : 0;
    }
    model->m_faceCount = 4;
    const int32_t faces[4][3] = {{4, 6, 5}, {5, 6, 7}, {0, 2, 1}, {1, 2, 3}};
    for (ModelLit::IntArray* pArray : {&model->m_faceA, &model->m_faceB, &model->m_faceC, &model->m_faceColourA,
                                       &model->m_faceColourB, &model->m_faceColourC}) {
        *pArray = ModelLit::IntArray(4);
    }
    for (int32_t face = 0; face < 4; ++face) {
        model->m_faceA[face] = faces[face][0];
        model->m_faceB[face] = faces[face][1];
        model->m_faceC[face] = faces[face][2];
        model->m_faceColourA[face] = face < 2 ? RED : GREEN;
        model->m_faceColourC[face] = -1;
    }
    const uint32_t red = zun::tidemark::ColourPalette::GetTable()[RED] | 0xFF000000u;
    const uint32_t green = zun::tidemark::ColourPalette::GetTable()[GREEN] | 0xFF000000u;
    auto centre = [&]() { return toolkit.GetPix2D().GetPixel(16, 16); };

    drawer.DrawModel(*model, 0, 0, 0, 0, 0, 0, 300);
    EXPECT_EQ(centre(), green) << "by depth the near square is on top";

    // Per-face priorities: the far square's higher priority puts it on top.
    model->m_facePriorities = vmk::make_shared<ModelLit::ByteArray>(4);
    (*model->m_facePriorities)[0] = 5;
    (*model->m_facePriorities)[1] = 5;
    drawer.DrawModel(*model, 0, 0, 0, 0, 0, 0, 300);
    EXPECT_EQ(centre(), red);

    // A transparent face (alpha 255) leaves what is below.
    model->m_faceAlphas = vmk::make_shared<ModelLit::ByteArray>(4);
    (*model->m_faceAlphas)[0] = 255;
    (*model->m_faceAlphas)[1] = 255;
    toolkit.GetPix2D().Clear();
    drawer.DrawModel(*model, 0, 0, 0, 0, 0, 0, 300);
    EXPECT_EQ(centre(), green);

    // The tint word mixes every corner towards the tint colour.
    model->m_tint[0] = 0;
    model->m_tint[1] = 0;
    model->m_tint[2] = 255;
    model->m_tintEnabled = 255;
    drawer.DrawModel(*model, 0, 0, 0, 0, 0, 0, 300);
    EXPECT_EQ(centre(), 0xFF0000FFu);
}

// A thin diagonal sliver, its turned box far larger than its faces.
vmk::shared_ptr<ModelLit> MakeSliver()
{
    vmk::shared_ptr<ModelLit> model = ModelLit::Create();
    model->m_vertexCount = 3;
    model->m_vertexX = ModelLit::IntArray(3);
    model->m_vertexY = ModelLit::IntArray(3);
    model->m_vertexZ = ModelLit::IntArray(3);
    const int32_t corners[3][2] = {{-200, -200}, {200, 200}, {200, 170}};
    for (int32_t i = 0; i < 3; ++i) {
        model->m_vertexX[i] = corners[i][0];
        model->m_vertexY[i] = corners[i][1];
        model->m_vertexZ[i] = 0;
    }
    model->m_faceCount = 2;
    for (ModelLit::IntArray* pArray : {&model->m_faceA, &model->m_faceB, &model->m_faceC, &model->m_faceColourA,
                                       &model->m_faceColourB, &model->m_faceColourC}) {
        *pArray = ModelLit::IntArray(2);
    }
    // Both windings, so that it shows from either side.
    model->m_faceA[0] = 0, model->m_faceB[0] = 1, model->m_faceC[0] = 2;
    model->m_faceA[1] = 0, model->m_faceB[1] = 2, model->m_faceC[1] = 1;
    for (int32_t face = 0; face < 2; ++face) {
        model->m_faceColourA[face] = GREY;
        model->m_faceColourC[face] = -1;
    }
    return model;
}

TEST(ModelDrawerTest, PickingTestsTheClickBoxAndThenTheFaces)
{
    OffscreenSoftwarePixToolkit toolkit;
    toolkit.SetCanvasSize(128, 128);
    toolkit.GetRasteriser3D().SetDrawDistance(50);
    ModelDrawer drawer(toolkit.GetRasteriser3D());
    MousePick pick;
    drawer.SetMousePick(&pick);
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    const uint64_t code = TypeCode::Make(10, 20, 1, TypeCode::KIND_OBJECT, false, 4242);
    const uint64_t quiet = TypeCode::Make(10, 20, 1, TypeCode::KIND_OBJECT, true, 4242);
    // The camera level, looking along +z; the sliver 4096 ahead spans 25
    // pixels each way from the centre (64, 64), on the diagonal: its faces
    // lie between (39, 39), (89, 89) and (89, 85).
    struct Case {
        const char* m_name;
        int32_t m_mode;
        bool m_pickFlag;
        int32_t m_mouseX;
        int32_t m_mouseY;
        uint64_t m_typecode;
        bool m_deferred;
        bool m_picked;
    };
    const Case cases[] = {
        {"box mode, on a face", 1, false, 80, 78, code, false, true},
        {"box mode, in the box off the faces", 1, false, 45, 80, code, false, false},
        {"box mode, pick flag, off the faces", 1, true, 45, 80, code, false, true},
        {"box mode, outside the box", 1, true, 64, 120, code, false, false},
        {"bounds mode, on a face", 0, false, 80, 78, code, false, true},
        {"bounds mode, off the faces", 0, false, 45, 80, code, false, false},
        {"bounds mode, pick flag", 0, true, 45, 80, code, false, true},
        {"bounds mode, outside", 0, true, 120, 64, code, false, false},
        {"non-interactive", 1, false, 80, 78, quiet, false, false},
        {"the deferred highlight draw", 1, false, 80, 78, code, true, false},
    };
    for (const Case& test : cases) {
        vmk::shared_ptr<ModelLit> sliver = MakeSliver();
        sliver->m_pickFlag = test.m_pickFlag;
        drawer.SetClickBoxMode(test.m_mode);
        pick.Reset(test.m_mouseX, test.m_mouseY, true);
        EXPECT_TRUE(drawer.DrawModelInScene(*sliver, 0, pSin[0], pCos[0], pSin[0], pCos[0], 0, 0, 4096, test.m_typecode,
                                            0, test.m_deferred ? 100 : 0, test.m_deferred))
            << test.m_name;
        ASSERT_EQ(pick.GetCount(), test.m_picked ? 1 : 0) << test.m_name;
        if (test.m_picked) {
            EXPECT_EQ(pick.GetTypecode(0), code);
            EXPECT_EQ(pick.GetX(0), 10);
            EXPECT_EQ(pick.GetZ(0), 20);
            EXPECT_EQ(pick.GetKind(0), TypeCode::KIND_OBJECT);
            EXPECT_EQ(pick.GetId(0), 4242);
        }
    }

    // Culled models are neither drawn nor picked.
    vmk::shared_ptr<ModelLit> sliver = MakeSliver();
    pick.Reset(80, 78, true);
    toolkit.GetRasteriser3D().SetDrawDistance(5);
    EXPECT_FALSE(drawer.DrawModelInScene(*sliver, 0, pSin[0], pCos[0], pSin[0], pCos[0], 0, 0, 4000, code, 0, 0, false));
    EXPECT_FALSE(drawer.DrawModelInScene(*sliver, 0, pSin[0], pCos[0], pSin[0], pCos[0], 0, 0, -2000, code, 0, 0, false));
    EXPECT_EQ(pick.GetCount(), 0);
    // Picking off: nothing listed.
    pick.Reset(80, 78, false);
    drawer.DrawModelInScene(*sliver, 0, pSin[0], pCos[0], pSin[0], pCos[0], 0, 0, 600, code, 0, 0, false);
    EXPECT_EQ(pick.GetCount(), 0);
}

TEST(ModelDrawerTest, ThePickListIsBoundedAndKnowsItsPointer)
{
    MousePick pick;
    pick.Reset(12, 34, true);
    EXPECT_TRUE(pick.IsAt(12, 34));
    EXPECT_FALSE(pick.IsAt(12, 35));
    EXPECT_EQ(pick.GetMouseX(), 12);
    EXPECT_EQ(pick.GetMouseY(), 34);
    for (int32_t i = 0; i < MousePick::MAX_ENTRIES + 10; ++i) {
        pick.Add(TypeCode::Make(1, 2, 0, TypeCode::KIND_NPC, false, i));
    }
    EXPECT_EQ(pick.GetCount(), MousePick::MAX_ENTRIES);
    EXPECT_FALSE(pick.Add(TypeCode::Make(1, 2, 0, TypeCode::KIND_NPC, false, 0)));
    EXPECT_EQ(pick.GetTypecode(MousePick::MAX_ENTRIES), 0u) << "outside the list";
    EXPECT_EQ(pick.GetTypecode(-1), 0u);
    pick.Reset(1, 1, true);
    EXPECT_TRUE(pick.Add(5));
    EXPECT_FALSE(pick.Add(5)) << "listed once";
    EXPECT_EQ(pick.GetCount(), 1);
    pick.Reset(1, 1, false);
    EXPECT_FALSE(pick.IsAt(1, 1));
    EXPECT_FALSE(pick.Add(6));
}

} // namespace
