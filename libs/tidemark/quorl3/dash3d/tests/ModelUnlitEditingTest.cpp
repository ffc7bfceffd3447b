#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"

#include "libs/tidemark/quorl3/statics/SceneScratch.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

// Named inside the anonymous namespace: unity builds put several test
// files into one translation unit.
namespace {
namespace unlit_editing_test {

using zun::tidemark::GetSceneScratch;
using zun::tidemark::ModelUnlit;
using zun::tidemark::SCENE_CORNERS;
using Vertex = std::array<int32_t, 3>;
using Face = std::array<int32_t, 3>;

vmk::shared_ptr<ModelUnlit> MakeModel(const std::vector<Vertex>& vertices, const std::vector<Face>& faces,
                                      uint16_t colour = 900)
{
    auto model = vmk::make_shared<ModelUnlit>();
    model->m_vertexCount = int32_t(vertices.size());
    model->m_vertexX = ModelUnlit::IntArray(vertices.size());
    model->m_vertexY = ModelUnlit::IntArray(vertices.size());
    model->m_vertexZ = ModelUnlit::IntArray(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        model->m_vertexX[i] = vertices[i][0];
        model->m_vertexY[i] = vertices[i][1];
        model->m_vertexZ[i] = vertices[i][2];
    }
    model->m_faceCount = int32_t(faces.size());
    model->m_faceA = ModelUnlit::IntArray(faces.size());
    model->m_faceB = ModelUnlit::IntArray(faces.size());
    model->m_faceC = ModelUnlit::IntArray(faces.size());
    model->m_faceColours = vmk::make_shared<vmk::Array<uint16_t>>(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        model->m_faceA[f] = faces[f][0];
        model->m_faceB[f] = faces[f][1];
        model->m_faceC[f] = faces[f][2];
        (*model->m_faceColours)[f] = uint16_t(colour + f);
    }
    return model;
}

std::vector<Vertex> VerticesOf(const ModelUnlit& model)
{
    std::vector<Vertex> vertices;
    for (int32_t i = 0; i < model.m_vertexCount; ++i) {
        vertices.push_back({model.m_vertexX[i], model.m_vertexY[i], model.m_vertexZ[i]});
    }
    return vertices;
}

std::vector<Face> FacesOf(const ModelUnlit& model)
{
    std::vector<Face> faces;
    for (int32_t f = 0; f < model.m_faceCount; ++f) {
        faces.push_back({model.m_faceA[f], model.m_faceB[f], model.m_faceC[f]});
    }
    return faces;
}

const std::vector<Vertex> TRIANGLE = {{3, -10, 7}, {-3, 0, 20}, {100, -50, -9}};

vmk::shared_ptr<ModelUnlit> Merge(const std::vector<vmk::shared_ptr<ModelUnlit>>& list)
{
    auto merged = vmk::make_shared<ModelUnlit>();
    merged->ConstructMerged(list);
    return merged;
}

TEST(ModelUnlitEditingTest, Transforms)
{
    struct Case {
        const char* name;
        void (*transform)(ModelUnlit&);
        std::vector<Vertex> vertices;
        std::vector<Face> faces = {{0, 1, 2}};
    };
    const Case cases[] = {
        {"quarter turn", [](ModelUnlit& m) { m.Rotate90(); }, {{7, -10, -3}, {20, 0, 3}, {-9, -50, -100}}},
        {"half turn", [](ModelUnlit& m) { m.Rotate180(); }, {{-3, -10, -7}, {3, 0, -20}, {-100, -50, 9}}},
        {"three quarters", [](ModelUnlit& m) { m.Rotate270(); }, {{-7, -10, 3}, {-20, 0, -3}, {9, -50, 100}}},
        {"four quarter turns",
         [](ModelUnlit& m) {
             for (int32_t i = 0; i < 4; ++i) {
                 m.Rotate90();
             }
         },
         TRIANGLE},
        {"two half turns",
         [](ModelUnlit& m) {
             m.Rotate180();
             m.Rotate180();
         },
         TRIANGLE},
        {"turn by 0", [](ModelUnlit& m) { m.RotateY(0); }, TRIANGLE},
        // A quarter turn through the tables: sin 65535, cos 0.
        {"turn by a quarter", [](ModelUnlit& m) { m.RotateY(512); }, {{6, -10, -3}, {19, 0, 2}, {-9, -50, -100}}},
        {"mirror", [](ModelUnlit& m) { m.Mirror(); }, {{3, -10, -7}, {-3, 0, -20}, {100, -50, 9}}, {{2, 1, 0}}},
        {"mirror twice",
         [](ModelUnlit& m) {
             m.Mirror();
             m.Mirror();
         },
         TRIANGLE},
        {"scale halves x and z towards zero", [](ModelUnlit& m) { m.Scale(64, 128, 64); },
         {{1, -10, 3}, {-1, 0, 10}, {50, -50, -4}}},
        {"scale by nothing", [](ModelUnlit& m) { m.Scale(128, 128, 128); }, TRIANGLE},
        {"translate by nothing", [](ModelUnlit& m) { m.Translate(0, 0, 0); }, TRIANGLE},
        {"translate", [](ModelUnlit& m) { m.Translate(1, 2, -3); }, {{4, -8, 4}, {-2, 2, 17}, {101, -48, -12}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        vmk::shared_ptr<ModelUnlit> model = MakeModel(TRIANGLE, {{0, 1, 2}});
        model->CalculateNormals();
        model->m_mergedVertexNormals = model->m_vertexNormals;
        model->ComputeBounds();
        test.transform(*model);
        EXPECT_EQ(VerticesOf(*model), test.vertices);
        EXPECT_EQ(FacesOf(*model), test.faces);
        // Every geometric change drops the normals and the bounds.
        EXPECT_FALSE(model->m_vertexNormals);
        EXPECT_FALSE(model->m_mergedVertexNormals);
        EXPECT_FALSE(model->m_boundsValid);
    }
}

TEST(ModelUnlitEditingTest, RecolourAndRetextureKeepTheNormals)
{
    vmk::shared_ptr<ModelUnlit> model = MakeModel(TRIANGLE, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    (*model->m_faceColours)[2] = 900;
    model->CalculateNormals();
    model->Recolour(900, 27);
    EXPECT_EQ((*model->m_faceColours)[0], 27);
    EXPECT_EQ((*model->m_faceColours)[1], 901);
    EXPECT_EQ((*model->m_faceColours)[2], 27);
    EXPECT_TRUE(model->m_vertexNormals);
    // Without textures nothing happens; with them, only matching ones.
    model->Retexture(-1, 5);
    EXPECT_FALSE(model->m_faceTextures);
    model->m_faceTextures = vmk::make_shared<vmk::Array<int16_t>>(3);
    (*model->m_faceTextures)[1] = 4;
    model->Retexture(4, 12);
    EXPECT_EQ((*model->m_faceTextures)[0], 0);
    EXPECT_EQ((*model->m_faceTextures)[1], 12);
}

TEST(ModelUnlitEditingTest, MergingSharesCoincidingVertices)
{
    const std::vector<Vertex> square = {{0, 0, 0}, {128, 0, 0}, {128, 0, 128}, {0, 0, 128}};
    const std::vector<Face> halves = {{0, 1, 2}, {0, 2, 3}};
    struct Case {
        const char* name;
        std::vector<vmk::shared_ptr<ModelUnlit>> list;
        std::vector<Vertex> vertices;
        std::vector<Face> faces;
    };
    const Case cases[] = {
        {"two copies of one model",
         {MakeModel(square, halves), nullptr, MakeModel(square, halves)},
         square,
         {{0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 2, 3}}},
        {"two vertices at one place",
         {MakeModel({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}, {0, 2, 3}})},
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {{0, 1, 2}, {0, 1, 2}}},
        {"a vertex no face uses",
         {MakeModel({{9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}})},
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {{0, 1, 2}}},
        {"an empty list", {}, {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        vmk::shared_ptr<ModelUnlit> merged = Merge(test.list);
        EXPECT_EQ(VerticesOf(*merged), test.vertices);
        EXPECT_EQ(FacesOf(*merged), test.faces);
        EXPECT_EQ(merged->m_height, 1000);
    }
}

TEST(ModelUnlitEditingTest, MergedFaceAttributes)
{
    struct Case {
        const char* name;
        uint8_t first;
        uint8_t second;
        bool perFace;
    };
    const Case cases[] = {{"priorities 5 and 5", 5, 5, false}, {"priorities 5 and 6", 5, 6, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        vmk::shared_ptr<ModelUnlit> a = MakeModel(TRIANGLE, {{0, 1, 2}});
        vmk::shared_ptr<ModelUnlit> b = MakeModel(TRIANGLE, {{2, 1, 0}});
        a->m_priority = test.first;
        b->m_priority = test.second;
        vmk::shared_ptr<ModelUnlit> merged = Merge({a, b});
        EXPECT_EQ(merged->m_priority, 5);
        ASSERT_EQ(bool(merged->m_facePriorities), test.perFace);
        if (test.perFace) {
            EXPECT_EQ((*merged->m_facePriorities)[0], 5);
            EXPECT_EQ((*merged->m_facePriorities)[1], 6);
        }
    }
    EXPECT_EQ(Merge({})->m_priority, 255);

    // Three mappings and no textures, then a model whose face 0 is
    // texture 12 on its mapping 0 and whose face 1 names mapping 254.
    vmk::shared_ptr<ModelUnlit> mapped = MakeModel(TRIANGLE, {{0, 1, 2}, {1, 2, 0}});
    mapped->m_textureMappingCount = 3;
    mapped->m_textureMappingTypes = ModelUnlit::ByteArray(3);
    mapped->m_textureMappingTypes[1] = 2;
    for (auto* pArray : {&mapped->m_textureMappingP, &mapped->m_textureMappingM, &mapped->m_textureMappingN}) {
        *pArray = vmk::Array<uint16_t>(3);
    }
    mapped->m_textureMappingP[0] = 2;
    mapped->m_vertexLabels = vmk::make_shared<ModelUnlit::IntArray>(3);
    (*mapped->m_vertexLabels)[1] = 7;
    vmk::shared_ptr<ModelUnlit> textured = MakeModel({{1000, 0, 0}, {3, -10, 7}, {0, 0, 1}}, {{0, 1, 2}, {2, 1, 0}});
    textured->m_faceTextures = vmk::make_shared<vmk::Array<int16_t>>(2);
    (*textured->m_faceTextures)[0] = 12;
    (*textured->m_faceTextures)[1] = 13;
    textured->m_faceTextureCoords = vmk::make_shared<ModelUnlit::ByteArray>(2);
    (*textured->m_faceTextureCoords)[1] = 254;
    textured->m_faceAlphas = vmk::make_shared<ModelUnlit::ByteArray>(2);
    (*textured->m_faceAlphas)[1] = 99;
    textured->m_skinBones = vmk::make_shared<ModelUnlit::IntArrayList>(3);
    textured->m_skinWeights = vmk::make_shared<ModelUnlit::IntArrayList>(3);
    (*textured->m_skinBones)[0] = ModelUnlit::IntArray(1);
    (*textured->m_skinBones)[0][0] = 4;
    textured->m_textureMappingCount = 1;
    textured->m_textureMappingTypes = ModelUnlit::ByteArray(1);
    for (auto* pArray : {&textured->m_textureMappingP, &textured->m_textureMappingM, &textured->m_textureMappingN}) {
        *pArray = vmk::Array<uint16_t>(1);
    }
    textured->m_textureMappingM[0] = 2;

    vmk::shared_ptr<ModelUnlit> merged = Merge({mapped, textured});
    EXPECT_EQ(VerticesOf(*merged), (std::vector<Vertex>{{3, -10, 7}, {-3, 0, 20}, {100, -50, -9}, {1000, 0, 0},
                                                        {0, 0, 1}}));
    EXPECT_EQ(FacesOf(*merged), (std::vector<Face>{{0, 1, 2}, {1, 2, 0}, {3, 0, 4}, {4, 0, 3}}));
    EXPECT_EQ((std::vector<int16_t>(merged->m_faceTextures->begin(), merged->m_faceTextures->end())),
              (std::vector<int16_t>{-1, -1, 12, 13}));
    // 254 after three mappings would wrap to 1, another model's mapping:
    // the face takes its own corners instead.
    EXPECT_EQ((std::vector<uint8_t>(merged->m_faceTextureCoords->begin(), merged->m_faceTextureCoords->end())),
              (std::vector<uint8_t>{255, 255, 3, 255}));
    EXPECT_EQ((std::vector<uint8_t>(merged->m_faceAlphas->begin(), merged->m_faceAlphas->end())),
              (std::vector<uint8_t>{0, 0, 0, 99}));
    // Mappings: kind 0 spans merged vertices, other kinds keep 0.
    EXPECT_EQ(merged->m_textureMappingCount, 4);
    EXPECT_EQ(merged->m_textureMappingP[0], 2);
    EXPECT_EQ(merged->m_textureMappingTypes[1], 2);
    EXPECT_EQ(merged->m_textureMappingM[3], 4);
    // Labels always (0 where a source has none); the first occurrence of a
    // shared vertex keeps its label and skin.
    EXPECT_EQ((*merged->m_vertexLabels)[1], 7);
    EXPECT_EQ((*merged->m_vertexLabels)[3], 0);
    ASSERT_TRUE(merged->m_skinBones);
    EXPECT_EQ((*merged->m_skinBones)[3].size(), 1u);
    EXPECT_EQ((*merged->m_skinBones)[0].size(), 0u);
}

// The merge as a scan over every earlier vertex would do it.
std::pair<std::vector<Vertex>, std::vector<Face>> ScanMerge(const std::vector<vmk::shared_ptr<ModelUnlit>>& list)
{
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    const auto add = [&](const ModelUnlit& m, int32_t v) {
        const Vertex p = {m.m_vertexX[v], m.m_vertexY[v], m.m_vertexZ[v]};
        for (size_t i = 0; i < vertices.size(); ++i) {
            if (vertices[i] == p) {
                return int32_t(i);
            }
        }
        vertices.push_back(p);
        return int32_t(vertices.size() - 1);
    };
    for (const auto& model : list) {
        for (int32_t f = 0; f < model->m_faceCount; ++f) {
            const int32_t a = add(*model, model->m_faceA[f]);
            const int32_t b = add(*model, model->m_faceB[f]);
            const int32_t c = add(*model, model->m_faceC[f]);
            faces.push_back({a, b, c});
        }
    }
    return {vertices, faces};
}

TEST(ModelUnlitEditingTest, MergingMatchesAScanOnRandomModels)
{
    std::mt19937 random(7);
    for (int32_t round = 0; round < 20; ++round) {
        std::vector<vmk::shared_ptr<ModelUnlit>> list;
        for (int32_t m = 0; m < 3; ++m) {
            // Few positions, so that many vertices coincide.
            std::vector<Vertex> vertices(size_t(20 + random() % 200));
            for (Vertex& v : vertices) {
                v = {int32_t(random() % 5) * 64, -int32_t(random() % 4) * 64, int32_t(random() % 5) * 64};
            }
            std::vector<Face> faces(size_t(random() % 300));
            for (Face& f : faces) {
                f = {int32_t(random() % vertices.size()), int32_t(random() % vertices.size()),
                     int32_t(random() % vertices.size())};
            }
            list.push_back(MakeModel(vertices, faces));
        }
        const auto [vertices, faces] = ScanMerge(list);
        vmk::shared_ptr<ModelUnlit> merged = Merge(list);
        ASSERT_EQ(VerticesOf(*merged), vertices) << "round " << round;
        ASSERT_EQ(FacesOf(*merged), faces) << "round " << round;
    }
}

TEST(ModelUnlitEditingTest, CopiesShareWhatTheyAreAskedTo)
{
    vmk::shared_ptr<ModelUnlit> source = MakeModel(TRIANGLE, {{0, 1, 2}});
    source->m_faceTextures = vmk::make_shared<vmk::Array<int16_t>>(1);
    source->m_faceRenderTypes = vmk::make_shared<vmk::Array<int8_t>>(1);
    source->m_ambient = 12;
    source->CalculateNormals();
    struct Case {
        const char* name;
        bool share;
        uint16_t sourceColourAfter;
    };
    const Case cases[] = {{"shared colours", true, 27}, {"own colours", false, 900}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        (*source->m_faceColours)[0] = 900;
        ModelUnlit copy;
        copy.ConstructCopy(*source, false, test.share, test.share, test.share);
        copy.Recolour(900, 27);
        EXPECT_EQ((*source->m_faceColours)[0], test.sourceColourAfter);
        EXPECT_EQ(copy.m_faceTextures.get() == source->m_faceTextures.get(), test.share);
        EXPECT_EQ(copy.m_vertexNormals.get(), source->m_vertexNormals.get());
        EXPECT_EQ(copy.m_faceRenderTypes.get(), source->m_faceRenderTypes.get());
        EXPECT_EQ(copy.m_ambient, 12);
        // The copy's vertices are its own.
        copy.Translate(1, 1, 1);
        EXPECT_EQ(VerticesOf(*source), TRIANGLE);
    }
    // Own alphas of a source without them: zeros.
    ModelUnlit copy;
    copy.ConstructCopy(*source, true, true, true, false);
    ASSERT_TRUE(copy.m_faceAlphas);
    EXPECT_EQ((*copy.m_faceAlphas)[0], 0);

    // The shared-lighting copy owns its render types and shares the rest.
    vmk::shared_ptr<ModelUnlit> lighting = source->CopyForSharedLighting();
    EXPECT_NE(lighting->m_faceRenderTypes.get(), source->m_faceRenderTypes.get());
    EXPECT_EQ(lighting->m_faceColours.get(), source->m_faceColours.get());
    EXPECT_EQ(lighting->m_vertexNormals.get(), source->m_vertexNormals.get());
    EXPECT_FALSE(lighting->m_mergedVertexNormals);
    (*lighting->m_faceRenderTypes)[0] = 2;
    EXPECT_EQ((*source->m_faceRenderTypes)[0], 0);
}

TEST(ModelUnlitEditingTest, FittingToTheGround)
{
    auto& heights = GetSceneScratch().m_tileHeights;
    const auto fill = [&heights](int32_t step) {
        for (int32_t x = 0; x < SCENE_CORNERS; ++x) {
            for (int32_t z = 0; z < SCENE_CORNERS; ++z) {
                heights[x * SCENE_CORNERS + z] = x * step;
            }
        }
    };
    // A model 100 high over (-50..50) x (-50..50).
    const std::vector<Vertex> box = {{-50, 0, -50}, {50, 0, 50}, {50, -100, -50}, {-50, -50, 50}};
    const auto model = [&box] { return MakeModel(box, {{0, 1, 2}, {1, 2, 3}}); };

    fill(0);
    vmk::shared_ptr<ModelUnlit> flat = model();
    flat->CalculateNormals();
    flat->FitToGround(0, 1000, 0, 1000, 0);
    EXPECT_EQ(VerticesOf(*flat), box);
    EXPECT_TRUE(flat->m_vertexNormals);

    fill(128);
    struct Case {
        const char* name;
        int32_t x;
        int32_t mode;
        std::vector<Vertex> vertices;
    };
    const Case cases[] = {
        {"mode 0 follows the slope", 1000, 0, {{-50, 950, -50}, {50, 1050, 50}, {50, 950, -50}, {-50, 900, 50}}},
        // The top (f = 65536) stays, the base follows fully, the middle
        // (f = 32768) half way.
        {"mode 65536 blends", 1000, 65536, {{-50, 950, -50}, {50, 1050, 50}, {50, -100, -50}, {-50, 425, 50}}},
        // x + m_minX = -1: not fitted.
        {"reaching past the west edge", 49, 0, box},
        {"reaching past the east edge", 13312 - 50, 0, box},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        vmk::shared_ptr<ModelUnlit> source = model();
        vmk::shared_ptr<ModelUnlit> fitted = source->CopyFittedToGround(0, test.x, 0, 1000, test.mode);
        EXPECT_EQ(VerticesOf(*fitted), test.vertices);
        EXPECT_EQ(VerticesOf(*source), box);
        EXPECT_EQ(fitted->m_faceColours.get(), source->m_faceColours.get());
    }
    // The edge just inside is fitted.
    vmk::shared_ptr<ModelUnlit> inside = model();
    inside->FitToGround(0, 50, 0, 1000, 0);
    EXPECT_NE(VerticesOf(*inside), box);
    // An empty model has no extent and is left alone.
    vmk::shared_ptr<ModelUnlit> empty = MakeModel({}, {});
    empty->FitToGround(0, 0, 0, 0, 0);
    EXPECT_EQ(empty->m_vertexCount, 0);
    fill(0);
}

} // namespace unlit_editing_test
} // namespace
