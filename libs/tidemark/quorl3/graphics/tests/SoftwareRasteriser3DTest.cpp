#include "libs/tidemark/quorl3/graphics/OffscreenSoftwarePixToolkit.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/tests/TestCanvas.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using zun::tidemark::MakeSharedPixels;
using zun::tidemark::RasterTextureSource;
using zun::tidemark::RasterTriangle;
using zun::tidemark::Rasteriser3D;
using zun::tidemark::SharedPixels;
using zun::tidemark::SoftwareRasteriser3D;

struct Target {
    Target(int32_t width, int32_t height) : m_width(width), m_height(height)
    {
        m_pixels = MakeSharedPixels(uint64_t(width) * uint64_t(height));
        m_rasteriser.SetTarget(m_pixels, width, height);
    }
    uint32_t At(int32_t x, int32_t y) const { return (*m_pixels)[uint64_t(y) * m_width + x]; }
    void Clear()
    {
        for (uint32_t& pixel : *m_pixels) {
            pixel = 0;
        }
    }
    zun::golden::Image Image() const
    {
        return zun::tidemark::testcanvas::ImageOfPixels(m_pixels->data(), m_width, m_height);
    }

    int32_t m_width;
    int32_t m_height;
    SharedPixels m_pixels;
    SoftwareRasteriser3D m_rasteriser;
};

// The fill rule pixel by pixel, written from its definition: the centre
// (x + 0.5, y + 0.5) is inside all three edges of the triangle turned
// clockwise on the screen, or on an edge whose interior lies below a
// horizontal edge or to the right of any other.
bool ReferenceCovers(const int32_t (&xs)[3], const int32_t (&ys)[3], int32_t px, int32_t py)
{
    int64_t ax[3];
    int64_t ay[3];
    for (int i = 0; i < 3; ++i) {
        ax[i] = int64_t(xs[i]) * 2;
        ay[i] = int64_t(ys[i]) * 2;
    }
    const int64_t cx = int64_t(px) * 2 + 1;
    const int64_t cy = int64_t(py) * 2 + 1;
    const int64_t turn = (ax[1] - ax[0]) * (ay[2] - ay[0]) - (ay[1] - ay[0]) * (ax[2] - ax[0]);
    if (turn == 0) {
        return false;
    }
    const int sign = turn > 0 ? 1 : -1;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        // Oriented so that the interior is on the positive side.
        int64_t ex = (ax[j] - ax[i]) * sign;
        int64_t ey = (ay[j] - ay[i]) * sign;
        const int64_t side = ex * (cy - ay[i]) - ey * (cx - ax[i]);
        if (side < 0) {
            return false;
        }
        if (side == 0) {
            const bool interiorBelowTop = ey == 0 && ex > 0;
            const bool interiorRight = ey < 0;
            if (!interiorBelowTop && !interiorRight) {
                return false;
            }
        }
    }
    return true;
}

TEST(SoftwareRasteriser3DTest, FillMatchesThePerPixelRuleOverRandomTriangles)
{
    Target target(53, 41);
    std::mt19937 random(1234);
    std::uniform_int_distribution<int32_t> xCoord(-20, 72);
    std::uniform_int_distribution<int32_t> yCoord(-20, 60);
    std::uniform_int_distribution<int32_t> small(0, 6);
    for (int round = 0; round < 400; ++round) {
        target.Clear();
        int32_t xs[3];
        int32_t ys[3];
        for (int i = 0; i < 3; ++i) {
            // Every fourth triangle is a sliver of a few pixels, where the
            // edge cases crowd.
            xs[i] = round % 4 == 0 ? 20 + small(random) : xCoord(random);
            ys[i] = round % 4 == 0 ? 15 + small(random) : yCoord(random);
        }
        // A clip that is not the whole target half the time.
        if (round % 2 == 1) {
            target.m_rasteriser.SetViewport(0, 0, 5, 3, 47, 37);
        } else {
            target.m_rasteriser.SetViewport(0, 0, 0, 0, 53, 41);
        }
        target.m_rasteriser.FillTriangle(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], 0x336699);
        for (int32_t y = 0; y < target.m_height; ++y) {
            for (int32_t x = 0; x < target.m_width; ++x) {
                const bool inClip = round % 2 == 0 || (x >= 5 && x < 47 && y >= 3 && y < 37);
                const uint32_t expected = inClip && ReferenceCovers(xs, ys, x, y) ? 0xFF336699u : 0u;
                ASSERT_EQ(target.At(x, y), expected)
                    << "round " << round << " pixel " << x << "," << y << " triangle (" << xs[0] << "," << ys[0]
                    << ") (" << xs[1] << "," << ys[1] << ") (" << xs[2] << "," << ys[2] << ")";
            }
        }
    }
}

TEST(SoftwareRasteriser3DTest, TrianglesSharingEdgesCoverEachPixelOnce)
{
    // A fan around an inner point and a quad split both ways: no pixel is
    // left out along a shared edge and none is drawn twice.
    Target target(40, 40);
    std::mt19937 random(99);
    std::uniform_int_distribution<int32_t> coordinate(0, 39);
    for (int round = 0; round < 50; ++round) {
        const int32_t cx = 20;
        const int32_t cy = 20;
        const int32_t ring[6][2] = {{coordinate(random) / 4, 19},         {10, coordinate(random) / 4},
                                    {30, coordinate(random) / 4},         {39 - coordinate(random) / 4, 20},
                                    {30, 39 - coordinate(random) / 4},    {10, 39 - coordinate(random) / 4}};
        std::vector<int> count(40 * 40, 0);
        for (int i = 0; i < 6; ++i) {
            const int j = (i + 1) % 6;
            target.Clear();
            target.m_rasteriser.FillTriangle(cx, cy, ring[i][0], ring[i][1], ring[j][0], ring[j][1], 0xFFFFFF);
            for (int32_t p = 0; p < 40 * 40; ++p) {
                count[p] += (*target.m_pixels)[p] != 0 ? 1 : 0;
            }
        }
        for (int32_t p = 0; p < 40 * 40; ++p) {
            ASSERT_LE(count[p], 1) << "round " << round << " pixel " << p % 40 << "," << p / 40;
        }
        // Inside the hexagon (a convex fan here) nothing is missing: the
        // centre's neighbourhood is covered.
        for (int32_t y = 18; y <= 22; ++y) {
            for (int32_t x = 18; x <= 22; ++x) {
                ASSERT_EQ(count[y * 40 + x], 1) << "round " << round << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(SoftwareRasteriser3DTest, HugeDegenerateAndUnboundTrianglesStayInBounds)
{
    Target target(16, 12);
    struct Case {
        const char* m_name;
        int32_t m_coordinates[6];
        bool m_fillsAll;
    };
    const Case cases[] = {
        {"beyond the guard band", {INT32_MIN, INT32_MIN, INT32_MAX, 0, 0, INT32_MAX}, false},
        {"one corner at the int limit", {0, 0, 10, 0, INT32_MAX, 5}, false},
        {"large but within the guard band", {-1000000, -1000000, 1000000, -1000000, 0, 1000000}, true},
        {"a point", {5, 5, 5, 5, 5, 5}, false},
        {"a line", {0, 0, 8, 8, 15, 15}, false},
        {"wholly left of the target", {-50, 0, -10, 0, -30, 11}, false},
    };
    for (const Case& test : cases) {
        target.Clear();
        const int32_t* c = test.m_coordinates;
        target.m_rasteriser.FillTriangle(c[0], c[1], c[2], c[3], c[4], c[5], 0x123456);
        uint32_t filled = 0;
        for (uint32_t pixel : *target.m_pixels) {
            filled += pixel != 0 ? 1 : 0;
        }
        EXPECT_EQ(filled, test.m_fillsAll ? 16u * 12u : 0u) << test.m_name;
    }

    SoftwareRasteriser3D unbound;
    unbound.FillTriangle(0, 0, 10, 0, 0, 10, 1);
    EXPECT_EQ(unbound.GetTargetWidth(), 0);
    // A target array shorter than the size binds nothing.
    unbound.SetTarget(MakeSharedPixels(10), 4, 4);
    EXPECT_EQ(unbound.GetPixels(), nullptr);
    unbound.FillTriangle(0, 0, 10, 0, 0, 10, 1);
}

TEST(SoftwareRasteriser3DTest, TargetViewportClipAndCentre)
{
    Target target(100, 80);
    Rasteriser3D& rasteriser = target.m_rasteriser;
    EXPECT_EQ(rasteriser.GetCentreX(), 50);
    EXPECT_EQ(rasteriser.GetCentreY(), 40);
    EXPECT_EQ(rasteriser.GetClipRight(), 100);

    // The viewport shifted by the canvas offset, clamped to the target.
    rasteriser.SetViewport(10, 0, 5, -20, 200, 60);
    EXPECT_EQ(rasteriser.GetClipLeft(), 15);
    EXPECT_EQ(rasteriser.GetClipTop(), 0);
    EXPECT_EQ(rasteriser.GetClipRight(), 100);
    EXPECT_EQ(rasteriser.GetClipBottom(), 60);
    EXPECT_EQ(rasteriser.GetCentreX(), 57);
    EXPECT_EQ(rasteriser.GetCentreY(), 30);
    rasteriser.SetViewport(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, 5, 5);
    EXPECT_LE(rasteriser.GetClipLeft(), rasteriser.GetClipRight());
    EXPECT_LE(rasteriser.GetClipTop(), rasteriser.GetClipBottom());

    // The stored clip rectangle only applies when asked, and then through the
    // viewport (the centre follows).
    rasteriser.SetViewport(0, 0, 0, 0, 100, 80);
    rasteriser.SetClipRect(-5, 10, 40, 500);
    EXPECT_EQ(rasteriser.GetClipBottom(), 80);
    EXPECT_EQ(rasteriser.GetClipLeft(), 0);
    rasteriser.ApplyClipRect();
    EXPECT_EQ(rasteriser.GetClipLeft(), 0);
    EXPECT_EQ(rasteriser.GetClipTop(), 10);
    EXPECT_EQ(rasteriser.GetClipRight(), 40);
    EXPECT_EQ(rasteriser.GetClipBottom(), 80);
    EXPECT_EQ(rasteriser.GetCentreX(), 20);
    rasteriser.FillTriangle(-10, -10, 300, -10, -10, 300, 0xFFFFFF);
    EXPECT_EQ(target.At(39, 10), 0xFFFFFFFFu);
    EXPECT_EQ(target.At(40, 10), 0u);
    EXPECT_EQ(target.At(0, 9), 0u);
    EXPECT_TRUE(rasteriser.NeedsXClip(-1, 5, 6));
    EXPECT_TRUE(rasteriser.NeedsXClip(0, 40, 6));
    EXPECT_FALSE(rasteriser.NeedsXClip(0, 39, 6));

    rasteriser.SetCentre(3, 4);
    rasteriser.SetZoom(256);
    EXPECT_EQ(rasteriser.GetCentreX(), 3);
    EXPECT_EQ(rasteriser.GetZoom(), 256);
    rasteriser.ResetCentre();
    EXPECT_EQ(rasteriser.GetCentreX(), 20);

    rasteriser.SetDrawDistance(25);
    EXPECT_EQ(rasteriser.GetDrawDistance(), 3500);
    rasteriser.SetDrawDistance(INT32_MAX);
    EXPECT_EQ(rasteriser.GetDrawDistance(), INT32_MAX);

    // A new target resets viewport, clip and centre.
    target.m_rasteriser.SetTarget(MakeSharedPixels(30 * 20), 30, 20);
    EXPECT_EQ(rasteriser.GetClipLeft(), 0);
    EXPECT_EQ(rasteriser.GetClipBottom(), 20);
    EXPECT_EQ(rasteriser.GetCentreX(), 15);
    rasteriser.ApplyClipRect();
    EXPECT_EQ(rasteriser.GetClipRight(), 30) << "the stored clip follows the new target";
}

// An 8 x 8 checker of two colours, and a 4 x 4 one with holes.
class CheckerTextures final : public RasterTextureSource {
public:
    CheckerTextures()
    {
        for (int32_t i = 0; i < 64; ++i) {
            m_checker[i] = ((i % 8) / 2 + (i / 8) / 2) % 2 == 0 ? 0xFFE0E0E0u : 0xFF2040C0u;
        }
        for (int32_t i = 0; i < 16; ++i) {
            m_holes[i] = (i % 4 + i / 4) % 2 == 0 ? 0xFFFF8000u : 0u;
        }
    }
    const uint32_t* GetTexels(int32_t texture, int32_t& size, bool& opaque) override
    {
        if (texture == 1) {
            size = 8;
            opaque = true;
            return m_checker;
        }
        if (texture == 2) {
            size = 4;
            opaque = false;
            return m_holes;
        }
        if (texture == 3) {
            size = 6; // not a power of two: refused
            opaque = true;
            return m_checker;
        }
        return nullptr;
    }

private:
    uint32_t m_checker[64];
    uint32_t m_holes[16];
};

RasterTriangle MakeTriangle(std::initializer_list<std::initializer_list<float>> corners, int32_t texture = -1,
                            uint8_t opacity = 255)
{
    // Each corner: x, y, depth, colour, u, v.
    RasterTriangle triangle;
    int i = 0;
    for (const auto& corner : corners) {
        const float* c = corner.begin();
        triangle.m_corners[i].m_x = int32_t(c[0]);
        triangle.m_corners[i].m_y = int32_t(c[1]);
        triangle.m_corners[i].m_depth = int32_t(c[2]);
        triangle.m_corners[i].m_colour = uint32_t(c[3]);
        triangle.m_corners[i].m_u = c[4];
        triangle.m_corners[i].m_v = c[5];
        ++i;
    }
    triangle.m_texture = texture;
    triangle.m_opacity = opacity;
    return triangle;
}

TEST(SoftwareRasteriser3DTest, ShadingTexturesAndBlendingMatchTheReferenceImage)
{
    Target target(96, 64);
    CheckerTextures textures;
    SoftwareRasteriser3D& rasteriser = target.m_rasteriser;
    rasteriser.SetTextureSource(&textures);
    // Gouraud: red, green and blue corners.
    rasteriser.DrawTriangle(MakeTriangle({{2, 2, 100, 0xFF0000, 0, 0}, {44, 4, 100, 0x00FF00, 0, 0},
                                          {10, 30, 100, 0x0000FF, 0, 0}}));
    // A textured quad receding: the near edge at depth 100, the far one at
    // 400, so the checker's rows shrink with distance.
    rasteriser.DrawTriangle(MakeTriangle(
        {{50, 30, 100, 0xFFFFFF, 0, 32}, {94, 30, 100, 0xFFFFFF, 32, 32}, {84, 2, 400, 0xFFFFFF, 32, 0}}, 1));
    rasteriser.DrawTriangle(MakeTriangle(
        {{50, 30, 100, 0xFFFFFF, 0, 32}, {84, 2, 400, 0xFFFFFF, 32, 0}, {60, 2, 400, 0xFFFFFF, 0, 0}}, 1));
    // A lit (darkened) texture with holes, and a missing texture that
    // falls back to its colours.
    rasteriser.DrawTriangle(MakeTriangle(
        {{2, 34, 100, 0x808080, 0, 0}, {30, 34, 100, 0x808080, 16, 0}, {2, 62, 100, 0x808080, 0, 16}}, 2));
    rasteriser.DrawTriangle(MakeTriangle(
        {{34, 34, 100, 0x00C000, 0, 0}, {46, 34, 100, 0x00C000, 8, 0}, {34, 62, 100, 0xC0C000, 0, 8}}, 7));
    // Half-transparent flat and Gouraud faces over the others and over
    // clear pixels.
    rasteriser.DrawTriangle(MakeTriangle(
        {{20, 20, 100, 0xFFFF00, 0, 0}, {70, 40, 100, 0xFFFF00, 0, 0}, {25, 60, 100, 0xFFFF00, 0, 0}}, -1, 128));
    rasteriser.DrawTriangle(MakeTriangle(
        {{60, 40, 100, 0xFF00FF, 0, 0}, {94, 40, 100, 0x00FFFF, 0, 0}, {94, 62, 100, 0xFFFFFF, 0, 0}}, -1, 64));
    EXPECT_TRUE(zun::golden::MatchesGolden("raster3d/triangles", target.Image(), 0));

    // Near a corner its colour dominates.
    EXPECT_GT((target.At(3, 2) >> 16) & 0xFF, 0xE0u);
    EXPECT_LT(target.At(3, 2) & 0xFF, 0x20u);
}

TEST(SoftwareRasteriser3DTest, OpacityFollowsTheBlendingSwitch)
{
    Target target(8, 8);
    SoftwareRasteriser3D& rasteriser = target.m_rasteriser;
    struct Case {
        bool m_blending;
        uint8_t m_opacity;
        uint32_t m_expected;
    };
    const Case cases[] = {
        {true, 255, 0xFF00FF00u},
        {true, 0, 0xFF000080u},
        {true, 128, 0xFF008040u},
        {false, 128, 0xFF00FF00u},
        {false, 0, 0xFF00FF00u},
    };
    for (const Case& test : cases) {
        rasteriser.SetBlending(true);
        rasteriser.FillTriangle(-1, -1, 20, -1, -1, 20, 0x000080);
        rasteriser.SetBlending(test.m_blending);
        rasteriser.FillTriangle(-1, -1, 20, -1, -1, 20, 0x00FF00, test.m_opacity);
        EXPECT_EQ(target.At(1, 1), test.m_expected) << test.m_blending << " " << int(test.m_opacity);
    }
    // Over a clear pixel the opacity becomes the alpha.
    target.Clear();
    rasteriser.SetBlending(true);
    rasteriser.FillTriangle(-1, -1, 20, -1, -1, 20, 0x00FF00, 100);
    EXPECT_EQ(target.At(1, 1), 0x6400FF00u);
}

TEST(SoftwareRasteriser3DTest, TexturesFallBackAndDepthsBehindMapAffinely)
{
    Target target(32, 32);
    CheckerTextures textures;
    SoftwareRasteriser3D& rasteriser = target.m_rasteriser;
    // No source, a texture it lacks, one of a bad size: the colours.
    for (int32_t texture : {1, 9, 3}) {
        rasteriser.SetTextureSource(texture == 1 ? nullptr : &textures);
        target.Clear();
        rasteriser.DrawTriangle(MakeTriangle(
            {{0, 0, 100, 0x405060, 0, 0}, {40, 0, 100, 0x405060, 8, 0}, {0, 40, 100, 0x405060, 0, 8}}, texture));
        EXPECT_EQ(target.At(2, 2), 0xFF405060u) << texture;
    }
    // Corners at depth 0 or behind never divide by their depth; huge texel
    // coordinates wrap without overflow.
    rasteriser.SetTextureSource(&textures);
    for (int32_t depth : {0, -50, INT32_MIN}) {
        target.Clear();
        rasteriser.DrawTriangle(MakeTriangle({{0, 0, float(depth), 0xFFFFFF, 0, 0},
                                              {31, 0, 100, 0xFFFFFF, 1e30f, 0},
                                              {0, 31, 100, 0xFFFFFF, 0, -1e30f}},
                                             1));
        EXPECT_NE(target.At(1, 1), 0u) << depth;
    }
}

TEST(SoftwareRasteriser3DTest, OffscreenToolkitBindsTheRasteriserWithTheSurface)
{
    zun::tidemark::OffscreenSoftwarePixToolkit toolkit;
    EXPECT_EQ(toolkit.GetRasteriser3D().GetTargetWidth(), 0);
    toolkit.SetCanvasSize(36, 32);
    Rasteriser3D& rasteriser = toolkit.GetRasteriser3D();
    EXPECT_EQ(rasteriser.GetTargetWidth(), 36);
    EXPECT_EQ(rasteriser.GetCentreX(), 18);
    rasteriser.FillTriangle(0, 0, 36, 0, 0, 32, 0xABCDEF);
    EXPECT_EQ(toolkit.GetPix2D().GetPixel(1, 1), 0xFFABCDEFu) << "one array under both";
    EXPECT_EQ(toolkit.GetPix2D().GetSharedPixels().use_count(), 2);
    toolkit.SetCanvasSize(0, 0);
    EXPECT_EQ(toolkit.GetRasteriser3D().GetTargetWidth(), 0);
}

} // namespace

// Textures for the span comparison: 0 a 16 x 16 of scattered texels with
// holes, 1 the same texels drawn as opaque (its 0s black), 2 a single
// texel, 3 a 128 x 128 checker.
class SpanTextures final : public RasterTextureSource {
public:
    SpanTextures()
    {
        std::mt19937 random(11);
        for (uint32_t& texel : m_scattered) {
            texel = random() % 4 == 0 ? 0u : (0xFF000000u | (random() & 0xFFFFFFu));
        }
        for (int32_t i = 0; i < 128 * 128; ++i) {
            m_checker[i] = ((i % 128) / 8 + (i / 128) / 8) % 2 != 0 ? 0xFFE0C080u : 0xFF402010u;
        }
    }
    const uint32_t* GetTexels(int32_t texture, int32_t& size, bool& opaque) override
    {
        opaque = texture != 0;
        size = texture == 2 ? 1 : (texture == 3 ? 128 : 16);
        return texture == 2 ? &m_single : (texture == 3 ? m_checker : m_scattered);
    }

private:
    uint32_t m_scattered[16 * 16];
    uint32_t m_single = 0xFF80FF40u;
    uint32_t m_checker[128 * 128];
};

// Textured spans drawn four pixels at a time must match the plain loop
// pixel for pixel: every span length from 0 to 17 at each alignment, holes,
// blending, clipped edges, wrapping and huge texel steps, affine mapping,
// saturating colours, and a spread of random triangles.
TEST(SoftwareRasteriser3DTest, WideTexturedSpansMatchThePlainLoop)
{
    struct Case {
        const char* m_name;
        int32_t m_texture;
        uint8_t m_opacity;
        bool m_clip;
        // Corner texel coordinates (u, v per corner), depths and colours.
        float m_uv[3][2];
        int32_t m_depths[3];
        uint32_t m_colours[3];
    };
    const Case cases[] = {
        {"opaque", 3, 255, false, {{0, 0}, {128, 0}, {0, 128}}, {100, 150, 200}, {0x102030, 0x204060, 0x306090}},
        {"holes", 0, 255, false, {{0, 0}, {16, 0}, {0, 16}}, {100, 300, 200}, {0xFFFFFF, 0x808080, 0x404040}},
        {"opaque zeros", 1, 255, false, {{0, 0}, {16, 0}, {0, 16}}, {100, 300, 200}, {0xFFFFFF, 0x808080, 0x404040}},
        {"blended holes", 0, 100, false, {{0, 0}, {16, 0}, {0, 16}}, {100, 120, 900}, {0xFF8000, 0x00FF80, 0x8000FF}},
        {"blended", 3, 200, false, {{-7, 3}, {300, 0}, {0, 90}}, {100, 150, 200}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
        {"clipped", 0, 255, true, {{0, 0}, {16, 0}, {0, 16}}, {100, 150, 200}, {0xFFFFFF, 0xC0C0C0, 0x808080}},
        {"wrap", 3, 255, false, {{-300, -1000}, {700, 20}, {5, 999}}, {100, 100, 400}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
        {"large steps", 0, 255, false, {{-1e7f, 0}, {1e9f, 3e8f}, {0, -2e9f}}, {100, 150, 200}, {0xFFFFFF, 0, 0x7F7F7F}},
        {"beyond int", 3, 255, false, {{0, 1e12f}, {3e15f, 0}, {-1e30f, 5}}, {100, 150, 200}, {0xFFFFFF, 0, 0xFFFFFF}},
        {"affine", 0, 255, false, {{0, 0}, {40, 0}, {0, 40}}, {0, -50, 200}, {0xFFFFFF, 0x808080, 0x404040}},
        {"single texel", 2, 255, false, {{0, 0}, {5, 0}, {0, 5}}, {100, 150, 200}, {0xFFFFFF, 0, 0xFFFFFF}},
        {"saturating", 3, 255, false, {{0, 0}, {128, 0}, {0, 128}}, {100, 150, 200}, {0xFFFFFF, 0xFEFEFE, 0x010101}},
    };
    constexpr int32_t WIDTH = 64;
    constexpr int32_t HEIGHT = 48;
    SpanTextures textures;
    auto draw = [&](const Case& test, bool wide) {
        SoftwareRasteriser3D::SetWideSpans(wide);
        Target target(WIDTH, HEIGHT);
        // A background of opaque, half-transparent and clear pixels for
        // the blended cases to compose over.
        for (size_t i = 0; i < target.m_pixels->size(); ++i) {
            const uint32_t alpha = i % 3 == 0 ? 0u : (i % 3 == 1 ? 0x80u : 0xFFu);
            (*target.m_pixels)[i] = alpha == 0 ? 0u : ((alpha << 24) | uint32_t(i * 0x9E3779u & 0xFFFFFF));
        }
        SoftwareRasteriser3D& rasteriser = target.m_rasteriser;
        rasteriser.SetTextureSource(&textures);
        if (test.m_clip) {
            rasteriser.SetClipRect(3, 2, 45, 40);
            rasteriser.ApplyClipRect();
        }
        auto corner = [&](RasterTriangle& triangle, int i, int32_t x, int32_t y) {
            triangle.m_corners[i].m_x = x;
            triangle.m_corners[i].m_y = y;
            triangle.m_corners[i].m_depth = test.m_depths[i];
            triangle.m_corners[i].m_colour = test.m_colours[i];
            triangle.m_corners[i].m_u = test.m_uv[i][0];
            triangle.m_corners[i].m_v = test.m_uv[i][1];
        };
        // Staircases whose rows run 17 pixels down to 0, one at each of
        // eight starting columns (two of them cut by the clip's left edge).
        for (int32_t start = 0; start < 8; ++start) {
            RasterTriangle triangle;
            const int32_t x = start * 3 + (start < 2 ? 0 : 4);
            const int32_t y = start % 2 == 0 ? 0 : 24;
            corner(triangle, 0, x, y);
            corner(triangle, 1, x + 18, y);
            corner(triangle, 2, x, y + 18);
            triangle.m_texture = test.m_texture;
            triangle.m_opacity = test.m_opacity;
            rasteriser.DrawTriangle(triangle);
        }
        // Random triangles, some reaching past the target's edges.
        std::mt19937 random(5);
        std::uniform_int_distribution<int32_t> position(-10, 73);
        for (int count = 0; count < 40; ++count) {
            RasterTriangle triangle;
            for (int i = 0; i < 3; ++i) {
                corner(triangle, i, position(random), position(random) * 3 / 4);
            }
            triangle.m_texture = test.m_texture;
            triangle.m_opacity = test.m_opacity;
            rasteriser.DrawTriangle(triangle);
        }
        return std::vector<uint32_t>(target.m_pixels->begin(), target.m_pixels->end());
    };
    for (const Case& test : cases) {
        const std::vector<uint32_t> plain = draw(test, false);
        const std::vector<uint32_t> wide = draw(test, true);
        int32_t mismatches = 0;
        int32_t first = -1;
        for (size_t i = 0; i < plain.size(); ++i) {
            if (plain[i] != wide[i]) {
                first = first < 0 ? int32_t(i) : first;
                ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << test.m_name << ": first at (" << first % WIDTH << ", " << first / WIDTH
                                 << "): plain " << std::hex << plain[size_t(std::max(first, 0))] << ", wide "
                                 << wide[size_t(std::max(first, 0))];
    }
    SoftwareRasteriser3D::SetWideSpans(true);
}
