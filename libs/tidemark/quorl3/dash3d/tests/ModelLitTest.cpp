#include "libs/tidemark/quorl3/dash3d/ModelLit.h"

#include "libs/tidemark/quorl3/statics/SceneScratch.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

namespace {

using zun::tidemark::GetSceneScratch;
using zun::tidemark::ModelLit;
using Vertex = std::array<int32_t, 3>;

vmk::shared_ptr<ModelLit> ModelOf(std::initializer_list<std::initializer_list<int32_t>> vertices)
{
    vmk::shared_ptr<ModelLit> model = ModelLit::Create();
    model->m_vertexCount = int32_t(vertices.size());
    model->m_vertexX = ModelLit::IntArray(vertices.size());
    model->m_vertexY = ModelLit::IntArray(vertices.size());
    model->m_vertexZ = ModelLit::IntArray(vertices.size());
    int32_t i = 0;
    for (const auto& vertex : vertices) {
        model->m_vertexX[i] = vertex.begin()[0];
        model->m_vertexY[i] = vertex.begin()[1];
        model->m_vertexZ[i] = vertex.begin()[2];
        ++i;
    }
    return model;
}

TEST(ModelLitTest, CreateGivesAnEmptyModelWithItsOwnIdAndSelf)
{
    vmk::shared_ptr<ModelLit> first = ModelLit::Create();
    vmk::shared_ptr<ModelLit> second = ModelLit::Create();
    EXPECT_EQ(second->m_id, first->m_id + 1);
    EXPECT_EQ(first->m_height, 1000);
    EXPECT_TRUE(first->m_changed);
    EXPECT_EQ(first->m_lastSubmitFrame, -1);
    EXPECT_EQ(first->m_aabbHalfX, -1);
    EXPECT_EQ(first->GetModel().get(), first.get());
    EXPECT_TRUE(first->IsLit());
    EXPECT_FALSE(first->IsUnlit());

    first->m_changed = false;
    first->m_boundsState = 1;
    first->m_aabbHalfX = 5;
    first->InvalidateCaches();
    EXPECT_TRUE(first->m_changed);
    EXPECT_EQ(first->m_boundsState, 0);
    EXPECT_EQ(first->m_aabbHalfX, -1);
}

TEST(ModelLitTest, CylinderAndSphereBounds)
{
    vmk::shared_ptr<ModelLit> model = ModelOf({{3, -4, 0}});
    model->CalculateBounds();
    EXPECT_EQ(model->m_height, 4);
    EXPECT_EQ(model->m_bottomY, 0);
    EXPECT_EQ(model->m_xzRadius, 3);
    EXPECT_EQ(model->m_radius, 5);
    EXPECT_EQ(model->m_diameter, 9);
    model->CalculateBoundingRadius();
    EXPECT_EQ(model->m_boundsState, 2);
    EXPECT_EQ(model->m_radius, 5);
    EXPECT_EQ(model->m_diameter, 11);
}

TEST(ModelLitTest, TheTurnedBoxHasMinimumsPaddingAndKeepsItsFirstAngle)
{
    struct Case {
        const char* m_name;
        bool m_pad;
        int32_t m_halfX;
        int32_t m_halfY;
        int32_t m_halfZ;
    };
    const Case cases[] = {{"narrow", false, 32, 0, 100}, {"narrow and padded", true, 40, 0, 108}};
    for (const Case& test : cases) {
        vmk::shared_ptr<ModelLit> model = ModelOf({{10, 0, 100}, {-10, 0, -100}});
        model->m_padAabb = test.m_pad;
        model->CalculateAABB(0);
        EXPECT_EQ(model->m_aabbHalfX, test.m_halfX) << test.m_name;
        EXPECT_EQ(model->m_aabbHalfY, test.m_halfY) << test.m_name;
        EXPECT_EQ(model->m_aabbHalfZ, test.m_halfZ) << test.m_name;
        // A second angle without a change keeps the first box.
        model->CalculateAABB(512);
        EXPECT_EQ(model->m_aabbHalfZ, test.m_halfZ) << test.m_name;
    }
    // Content angles beyond a turn wrap.
    vmk::shared_ptr<ModelLit> model = ModelOf({{0, 0, 200}});
    model->CalculateAABB(512 + 2048 * 3);
    EXPECT_EQ(model->m_aabbHalfX, 100);
    EXPECT_EQ(model->m_aabbCentreX, 99);
}

std::vector<Vertex> VerticesOf(const ModelLit& model)
{
    std::vector<Vertex> vertices;
    for (int32_t i = 0; i < model.m_vertexCount; ++i) {
        vertices.push_back({model.m_vertexX[i], model.m_vertexY[i], model.m_vertexZ[i]});
    }
    return vertices;
}

// `faces` faces over the model's vertices (corners i, i+1, i+2 modulo the
// vertex count), coloured 100 + i, 200 + i and -1.
void AddFaces(ModelLit& model, int32_t faces)
{
    model.m_faceCount = faces;
    for (ModelLit::IntArray* pArray : {&model.m_faceA, &model.m_faceB, &model.m_faceC, &model.m_faceColourA,
                                       &model.m_faceColourB, &model.m_faceColourC}) {
        *pArray = ModelLit::IntArray(uint64_t(faces));
    }
    for (int32_t f = 0; f < faces; ++f) {
        model.m_faceA[f] = f % model.m_vertexCount;
        model.m_faceB[f] = (f + 1) % model.m_vertexCount;
        model.m_faceC[f] = (f + 2) % model.m_vertexCount;
        model.m_faceColourA[f] = 100 + f;
        model.m_faceColourB[f] = 200 + f;
        model.m_faceColourC[f] = -1;
    }
}

// Ground heights for one test, flat at 0 again afterwards.
class GroundHeights {
public:
    GroundHeights() { Fill(0); }
    ~GroundHeights() { Fill(0); }
    void Fill(int32_t height)
    {
        for (int32_t& h : GetSceneScratch().m_tileHeights) {
            h = height;
        }
    }
    // Level 0's corners rise by `step` per corner eastwards.
    void SlopeEast(int32_t step)
    {
        for (int32_t x = 0; x < zun::tidemark::SCENE_CORNERS; ++x) {
            for (int32_t z = 0; z < zun::tidemark::SCENE_CORNERS; ++z) {
                GetSceneScratch().m_tileHeights[x * zun::tidemark::SCENE_CORNERS + z] = x * step;
            }
        }
    }
};

TEST(ModelLitTest, WholeModelTransforms)
{
    struct Case {
        const char* name;
        void (*transform)(ModelLit&);
        std::vector<Vertex> from;
        std::vector<Vertex> to;
    };
    const Case cases[] = {
        {"quarter turn", [](ModelLit& m) { m.Rotate90(); }, {{10, 5, 20}}, {{20, 5, -10}}},
        {"half turn", [](ModelLit& m) { m.Rotate180(); }, {{10, 5, 20}}, {{-10, 5, -20}}},
        {"three quarters", [](ModelLit& m) { m.Rotate270(); }, {{10, 5, 20}}, {{-20, 5, 10}}},
        {"four quarter turns",
         [](ModelLit& m) {
             for (int32_t i = 0; i < 4; ++i) {
                 m.Rotate90();
             }
         },
         {{10, 5, 20}, {-3, 0, 7}},
         {{10, 5, 20}, {-3, 0, 7}}},
        {"a quarter and three quarters",
         [](ModelLit& m) {
             m.Rotate90();
             m.Rotate270();
         },
         {{10, 5, 20}},
         {{10, 5, 20}}},
        {"turn about x by 0", [](ModelLit& m) { m.RotateX(0); }, {{1, 100, -7}}, {{1, 100, -7}}},
        // The sine table holds 65535 at a quarter turn.
        {"turn about x by a quarter", [](ModelLit& m) { m.RotateX(512); }, {{0, 100, 0}, {0, 0, 100}},
         {{0, 0, 99}, {0, -100, 0}}},
        {"translate", [](ModelLit& m) { m.Translate(1, -2, 3); }, {{10, 5, 20}}, {{11, 3, 23}}},
        {"scale unchanged", [](ModelLit& m) { m.Scale(128, 128, 128); }, {{-100, 7, 200}}, {{-100, 7, 200}}},
        {"scale by 1/128 truncates towards zero", [](ModelLit& m) { m.Scale(1, 1, 1); }, {{-100, 0, 200}},
         {{0, 0, 1}}},
        // 64-bit products (40000 x 65536 passes 2^31): the result is
        // stored within the coordinate cap, not wrapped.
        {"scale past 32-bit products", [](ModelLit& m) { m.Scale(65536, 128, 128); }, {{40000, 0, 0}, {20, 0, 0}},
         {{ModelLit::MAX_COORDINATE, 0, 0}, {10240, 0, 0}}},
        {"translate past the cap", [](ModelLit& m) { m.Translate(INT32_MAX, 0, INT32_MIN); }, {{1000, 0, -1000}},
         {{ModelLit::MAX_COORDINATE, 0, -ModelLit::MAX_COORDINATE}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        vmk::shared_ptr<ModelLit> model = ModelLit::Create();
        model->m_vertexCount = int32_t(test.from.size());
        model->m_vertexX = ModelLit::IntArray(test.from.size());
        model->m_vertexY = ModelLit::IntArray(test.from.size());
        model->m_vertexZ = ModelLit::IntArray(test.from.size());
        for (size_t i = 0; i < test.from.size(); ++i) {
            model->m_vertexX[i] = test.from[i][0];
            model->m_vertexY[i] = test.from[i][1];
            model->m_vertexZ[i] = test.from[i][2];
        }
        model->CalculateBounds();
        model->CalculateAABB(0);
        model->m_changed = false;
        test.transform(*model);
        EXPECT_EQ(VerticesOf(*model), test.to);
        // Every transform drops the bounds and the box; recomputed on demand.
        EXPECT_EQ(model->m_boundsState, 0);
        EXPECT_EQ(model->m_aabbHalfX, -1);
        EXPECT_TRUE(model->m_changed);
    }
}

TEST(ModelLitTest, AnimationCopiesReuseTheScratchModels)
{
    vmk::shared_ptr<ModelLit> source = ModelOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    AddFaces(*source, 10);
    source->m_facePriorities = vmk::make_shared<ModelLit::ByteArray>(10);
    source->m_textureMappingCount = 1;
    source->m_textureMappingP = ModelLit::IntArray(1);
    source->m_textureMappingM = ModelLit::IntArray(1);
    source->m_textureMappingN = ModelLit::IntArray(1);
    source->m_textureMappingN[0] = 2;
    source->m_padAabb = true;
    source->m_tintEnabled = 1;

    const vmk::shared_ptr<ModelLit>& copy = source->CopyForAnimation(0);
    EXPECT_TRUE(copy->m_isAnimationCopy);
    EXPECT_EQ(VerticesOf(*copy), VerticesOf(*source));
    EXPECT_EQ(copy->m_faceCount, 10);
    EXPECT_EQ(copy->m_faceColourB[9], 209);
    EXPECT_EQ(copy->m_faceColourC[9], -1);
    EXPECT_EQ(copy->m_textureMappingN[0], 2);
    EXPECT_TRUE(copy->m_padAabb);
    EXPECT_EQ(copy->m_tintEnabled, 0);
    EXPECT_EQ(copy->m_facePriorities.get(), source->m_facePriorities.get());
    // Arrays grow with 100 to spare and are written in place afterwards.
    EXPECT_GE(copy->m_vertexX.size(), 3u);
    EXPECT_GE(copy->m_faceA.size(), 10u);
    // No alphas in the source and alphas not shared: zeros of the
    // alpha length, which the first such copy sets to the faces + 100.
    ASSERT_TRUE(copy->m_faceAlphas);
    EXPECT_GE(copy->m_faceAlphas->size(), 110u);
    for (int32_t f = 0; f < 10; ++f) {
        EXPECT_EQ((*copy->m_faceAlphas)[f], 0);
    }
    const int64_t firstId = copy->m_id;
    const int32_t* pVertices = copy->m_vertexX.data();
    const uint8_t* pAlphas = copy->m_faceAlphas->data();

    // A second copy overwrites the same scratch model, with a new id, and
    // reuses its arrays and its own alpha array.
    vmk::shared_ptr<ModelLit> other = ModelOf({{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}});
    AddFaces(*other, 4);
    other->m_faceAlphas = vmk::make_shared<ModelLit::ByteArray>(4);
    (*other->m_faceAlphas)[3] = 77;
    const vmk::shared_ptr<ModelLit>& second = other->CopyForAnimation(0);
    EXPECT_EQ(&second, &copy);
    EXPECT_NE(second->m_id, firstId);
    EXPECT_EQ(VerticesOf(*second), VerticesOf(*other));
    EXPECT_EQ(second->m_vertexX.data(), pVertices);
    EXPECT_EQ(second->m_faceAlphas->data(), pAlphas);
    EXPECT_EQ((*second->m_faceAlphas)[3], 77);
    EXPECT_FALSE(second->m_facePriorities);

    // Sharing alphas: the source's own array.
    other->CopyForAnimation(ModelLit::SHARE_ALPHAS);
    EXPECT_EQ(copy->m_faceAlphas.get(), other->m_faceAlphas.get());
    source->CopyForAnimation(ModelLit::SHARE_ALPHAS);
    EXPECT_FALSE(copy->m_faceAlphas);

    // The second scratch model is another model; a copy from the first
    // scratch model that shares its alphas keeps the first's own array
    // from being written by the next unshared copy.
    other->CopyForAnimation(0);
    const vmk::shared_ptr<ModelLit>& two = copy->CopyForAnimation2(ModelLit::SHARE_ALPHAS);
    EXPECT_NE(two.get(), copy.get());
    source->CopyForAnimation(0);
    EXPECT_EQ((*two->m_faceAlphas)[3], 77);
    EXPECT_EQ((*copy->m_faceAlphas)[3], 0);
}

TEST(ModelLitTest, FittingToTheGround)
{
    GroundHeights ground;
    // A model 100 high over (-50..50) x (-50..50).
    const auto model = [] {
        vmk::shared_ptr<ModelLit> m = ModelOf({{-50, 0, -50}, {50, 0, 50}, {50, -100, -50}, {-50, -50, 50}});
        AddFaces(*m, 2);
        return m;
    };

    // Flat ground at the model's own height: nothing changes, not even
    // the caches.
    ground.Fill(-20);
    vmk::shared_ptr<ModelLit> flat = model();
    flat->CalculateBounds();
    flat->m_changed = false;
    flat->FitToGround(0, 1000, -20, 1000, 0);
    EXPECT_EQ(VerticesOf(*flat), VerticesOf(*model()));
    EXPECT_FALSE(flat->m_changed);
    EXPECT_EQ(flat->m_boundsState, 1);

    // A slope rising 128 per tile eastwards: mode 0 moves every vertex by
    // the ground's height under it less the model's height.
    ground.SlopeEast(128);
    vmk::shared_ptr<ModelLit> follows = model();
    follows->FitToGround(0, 1000, 0, 1000, 0);
    EXPECT_EQ(VerticesOf(*follows),
              (std::vector<Vertex>{{-50, 950, -50}, {50, 1050, 50}, {50, 950, -50}, {-50, 900, 50}}));
    EXPECT_EQ(follows->m_boundsState, 0);
    // Mode 65536: the top stays (f = 65536), the base follows fully, the
    // middle half way.
    vmk::shared_ptr<ModelLit> blended = model();
    blended->FitToGround(0, 1000, 0, 1000, 65536);
    EXPECT_EQ(VerticesOf(*blended),
              (std::vector<Vertex>{{-50, 950, -50}, {50, 1050, 50}, {50, -100, -50}, {-50, 425, 50}}));

    // A copy is fitted and the source left alone; the skins do not pass.
    vmk::shared_ptr<ModelLit> source = model();
    source->m_skinBones = vmk::make_shared<ModelLit::IntArrayList>(4);
    vmk::shared_ptr<ModelLit> copy = source->CopyFittedToGround(0, 1000, 0, 1000, 0);
    EXPECT_EQ(VerticesOf(*copy), VerticesOf(*follows));
    EXPECT_EQ(VerticesOf(*source), VerticesOf(*model()));
    EXPECT_FALSE(copy->m_skinBones);
    EXPECT_NE(copy->m_id, source->m_id);

    // The footprint circle (radius 71) must lie inside the area: x + r
    // reaching 13312 or x - r below 0 leaves the model as it is; so does
    // a level the scene does not have.
    const int32_t radius = 71;
    for (const std::array<int32_t, 3>& place : std::vector<std::array<int32_t, 3>>{
             {0, 13312 - radius, 1000}, {0, radius - 1, 1000}, {0, 1000, 13312 - radius}, {4, 1000, 1000}}) {
        vmk::shared_ptr<ModelLit> outside = model();
        outside->FitToGround(place[0], place[1], 0, place[2], 0);
        EXPECT_EQ(VerticesOf(*outside), VerticesOf(*model())) << place[1] << "," << place[2];
    }
    vmk::shared_ptr<ModelLit> inside = model();
    inside->FitToGround(0, 13311 - radius, 0, 1000, 0);
    EXPECT_NE(VerticesOf(*inside), VerticesOf(*model()));
}

TEST(ModelLitTest, MergingAppendsVerticesAndRenumbersFaces)
{
    struct Case {
        const char* name;
        int32_t firstPriority;
        int32_t secondPriority;
        bool perFace;
    };
    const Case cases[] = {{"priorities 5 and 7", 5, 7, true}, {"priorities 5 and 5", 5, 5, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        vmk::shared_ptr<ModelLit> first = ModelOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        AddFaces(*first, 2);
        first->m_priority = uint8_t(test.firstPriority);
        first->m_textureMappingCount = 3;
        for (ModelLit::IntArray* pArray :
             {&first->m_textureMappingP, &first->m_textureMappingM, &first->m_textureMappingN}) {
            *pArray = ModelLit::IntArray(3);
        }
        vmk::shared_ptr<ModelLit> second = ModelOf({{5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {5, 5, 6}});
        AddFaces(*second, 3);
        second->m_priority = uint8_t(test.secondPriority);
        second->m_faceTextureCoords = vmk::make_shared<ModelLit::ByteArray>(3);
        (*second->m_faceTextureCoords)[0] = 0;
        (*second->m_faceTextureCoords)[1] = 255;
        (*second->m_faceTextureCoords)[2] = 252;
        second->m_faceAlphas = vmk::make_shared<ModelLit::ByteArray>(3);
        (*second->m_faceAlphas)[1] = 9;
        second->m_textureMappingCount = 1;
        second->m_textureMappingP = ModelLit::IntArray(1);
        second->m_textureMappingM = ModelLit::IntArray(1);
        second->m_textureMappingN = ModelLit::IntArray(1);
        second->m_textureMappingN[0] = 3;

        vmk::shared_ptr<ModelLit> merged = ModelLit::Create();
        const std::vector<vmk::shared_ptr<ModelLit>> list{first, nullptr, second};
        merged->ConstructMerged(list);
        EXPECT_EQ(merged->m_vertexCount, 7);
        EXPECT_EQ(merged->m_faceCount, 5);
        EXPECT_EQ(merged->m_textureMappingCount, 4);
        EXPECT_EQ(merged->m_priority, 5);
        EXPECT_EQ(bool(merged->m_facePriorities), test.perFace);
        if (test.perFace) {
            EXPECT_EQ((std::vector<uint8_t>(merged->m_facePriorities->begin(), merged->m_facePriorities->end())),
                      (std::vector<uint8_t>{5, 5, 7, 7, 7}));
        }
        // The second model's faces and mapping move past the first's
        // vertices and mappings; a coordinate of 255 stays, and one that
        // would pass 254 takes the face's own corners.
        EXPECT_EQ(merged->m_faceA[2], 3);
        EXPECT_EQ(merged->m_faceC[4], 3 + (4 - 2 + 2) % 4);
        EXPECT_EQ(merged->m_textureMappingN[3], 6);
        EXPECT_EQ((std::vector<uint8_t>(merged->m_faceTextureCoords->begin(), merged->m_faceTextureCoords->end())),
                  (std::vector<uint8_t>{255, 255, 3, 255, 255}));
        EXPECT_EQ((*merged->m_faceAlphas)[3], 9);
        EXPECT_EQ((*merged->m_faceAlphas)[0], 0);
        EXPECT_FALSE(merged->m_faceTextures);
        EXPECT_EQ(VerticesOf(*merged)[4], (Vertex{6, 5, 5}));
    }

    vmk::shared_ptr<ModelLit> empty = ModelLit::Create();
    empty->ConstructMerged({});
    EXPECT_EQ(empty->m_priority, 255);
    EXPECT_EQ(empty->m_faceCount, 0);
}

} // namespace
