#include "libs/tidemark/sv2lib/configdecoder/tests/ModelTypeTestSupport.h"

#include "libs/xr4/DataStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zun::tidemark;
using zun::tidemark::testing_support::ModelTypeTest;
using zun::tidemark::testing_support::Triangle;
using zun::testcontent::ConfigRecord;
using zun::testcontent::LocFields;

class LocTypeModelsTest : public ModelTypeTest {
protected:
    void SetUp() override
    {
        ModelTypeTest::SetUp();
        AddModel(100, Triangle(0, 100));
        AddModel(101, Triangle(200, 101));
    }
    void AddLoc(int32_t id, const LocFields& fields) { m_archive.Add(ConfigGroups::LOC, id, ConfigRecord(fields)); }
};

TEST_F(LocTypeModelsTest, ShapesChooseTheirModelAndOthersHaveNone)
{
    LocFields withShapes;
    withShapes.modelsWithShapes = {{100, 10}, {101, 22}};
    AddLoc(1, withShapes);
    LocFields plain;
    plain.models = {100, 101};
    AddLoc(2, plain);
    OpenWithModels();

    struct Case {
        int32_t loc;
        int32_t shape;
        // First vertex x of the model, or -1 for none.
        int32_t firstX;
        int32_t vertices;
    };
    const Case cases[] = {
        {1, 22, 200, 3}, {1, 10, 0, 3}, {1, 0, -1, 0},
        // Without shapes, only the centre piece has a model: both merged.
        {2, 10, 0, 6}, {2, 22, -1, 0},
    };
    for (const Case& c : cases) {
        const vmk::shared_ptr<LocType> loc = LocType::Get(c.loc);
        EXPECT_TRUE(loc->IsShapeModelReady(c.shape)) << c.loc << " shape " << c.shape;
        const vmk::shared_ptr<ModelUnlit> model = loc->BuildModel(c.shape, 0);
        if (c.firstX < 0) {
            EXPECT_FALSE(model) << c.loc << " shape " << c.shape;
            continue;
        }
        ASSERT_TRUE(model) << c.loc << " shape " << c.shape;
        EXPECT_EQ(model->m_vertexCount, c.vertices) << c.loc << " shape " << c.shape;
        EXPECT_EQ(model->m_vertexX[0], c.firstX) << c.loc << " shape " << c.shape;
    }
}

TEST_F(LocTypeModelsTest, MirrorAndRotationGiveTheBaseModelsForm)
{
    LocFields mirrored;
    mirrored.modelsWithShapes = {{100, 10}, {100, 4}};
    mirrored.mirror = true;
    AddLoc(1, mirrored);
    LocFields decor;
    decor.modelsWithShapes = {{100, 4}};
    AddLoc(2, decor);
    OpenWithModels();

    const vmk::shared_ptr<LocType> loc = LocType::Get(1);
    // Mirror and the rotation's bit 2 cancel.
    EXPECT_EQ(VertexZ(*loc->BuildModel(10, 4)), (std::vector<int32_t>{0, 0, 32}));
    EXPECT_EQ(VertexZ(*loc->BuildModel(10, 0)), (std::vector<int32_t>{0, 0, -32}));
    // Rotation 1: x' = z, z' = -x.
    const vmk::shared_ptr<ModelUnlit> turned = LocType::Get(2)->BuildModel(10, 1);
    EXPECT_FALSE(turned) << "loc 2 has no shape 10";

    // Shape 4, rotation 5, mirror clear: the mirrored model turned by an
    // eighth, moved by (45, 0, -45), then turned a quarter. The origin
    // corner ends at (-45, -45).
    const vmk::shared_ptr<ModelUnlit> diagonal = LocType::Get(2)->BuildModel(4, 5);
    ASSERT_TRUE(diagonal);
    EXPECT_EQ(diagonal->m_vertexX[0], -45);
    EXPECT_EQ(diagonal->m_vertexZ[0], -45);
    // Rotation 1 alone on shape 4: the quarter turn of (32, 0) is (0, -32).
    const vmk::shared_ptr<ModelUnlit> quarter = LocType::Get(2)->BuildModel(4, 1);
    EXPECT_EQ(VertexX(*quarter), (std::vector<int32_t>{0, 0, 32}));
    EXPECT_EQ(VertexZ(*quarter), (std::vector<int32_t>{0, -32, 0}));
}

TEST_F(LocTypeModelsTest, CopiesAreColouredScaledAndMovedWithoutTouchingTheCachedBase)
{
    LocFields changed;
    changed.models = {100};
    changed.recolours = {{100, 555}};
    changed.scaleX = 256;
    changed.offsetY = -10;
    AddLoc(1, changed);
    LocFields plain;
    plain.models = {100};
    AddLoc(2, plain);
    OpenWithModels();

    const vmk::shared_ptr<ModelUnlit> model = LocType::Get(1)->BuildModel(10, 0);
    ASSERT_TRUE(model);
    EXPECT_EQ(Colours(*model), std::vector<uint16_t>{555});
    EXPECT_EQ(VertexX(*model), (std::vector<int32_t>{0, 64, 0}));
    EXPECT_EQ(model->m_vertexY[2], -74);
    // The base both locs share is untouched.
    const vmk::shared_ptr<ModelUnlit> base = LocType::Get(2)->BuildModel(10, 0);
    EXPECT_EQ(Colours(*base), std::vector<uint16_t>{100});
    EXPECT_EQ(VertexX(*base), (std::vector<int32_t>{0, 32, 0}));
    EXPECT_EQ(base->m_vertexY[2], -64);
}

TEST_F(LocTypeModelsTest, LitModelsUseTheLocsLightingAndAreShared)
{
    LocFields lit;
    lit.models = {100};
    lit.ambient = 10;
    lit.contrast = 1; // five times the byte: 5
    AddLoc(1, lit);
    LocFields shared = lit;
    shared.shareLight = true;
    AddLoc(2, shared);
    OpenWithModels();

    const zun::DataStatus* pStatus = nullptr;
    const vmk::shared_ptr<ModelLit> expected =
        ModelUnlit::Load(*m_pModels, 100, 0, pStatus)->Light(74, 793, -50, -10, -50);
    const vmk::shared_ptr<LocType> loc = LocType::Get(1);
    const vmk::shared_ptr<ModelLit> model = loc->GetModel(10, 0, 0, 0, 0, 0);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->m_faceColourA[0], expected->m_faceColourA[0]);
    EXPECT_EQ(model->m_faceColourB[0], expected->m_faceColourB[0]);
    // No ground fit and no sequence: the animated model is the cached one.
    EXPECT_EQ(loc->GetAnimatedModel(10, 0, 0, 0, 0, 0, nullptr, 0).get(), model.get());
    EXPECT_EQ(loc->GetModel(10, 0, 0, 0, 0, 0).get(), model.get());
    EXPECT_EQ(loc->GetSceneModel(10, 0, 0, 0, 0, 0).get(), loc->GetSceneModel(10, 0, 0, 0, 0, 0).get());

    const vmk::shared_ptr<LocType> sharing = LocType::Get(2);
    const vmk::shared_ptr<ModelSource> scene = sharing->GetSceneModel(10, 0, 0, 0, 0, 0);
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->IsUnlit());
    const auto& unlit = static_cast<const ModelUnlit&>(*scene);
    EXPECT_EQ(unlit.m_ambient, 74);
    EXPECT_EQ(unlit.m_contrast, 793);
    EXPECT_TRUE(unlit.m_vertexNormals);
    // Each scene request gets a copy of its own to blend and light.
    EXPECT_NE(sharing->GetSceneModel(10, 0, 0, 0, 0, 0).get(), scene.get());
    EXPECT_TRUE(sharing->GetModel(10, 0, 0, 0, 0, 0)->IsLit());
}

TEST_F(LocTypeModelsTest, BaseModelsLoadOncePerMapBuild)
{
    LocFields first;
    first.modelsWithShapes = {{100, 10}};
    AddLoc(1, first);
    LocFields second = first;
    second.scaleY = 64;
    AddLoc(2, second);
    OpenWithModels();

    // Copies share the colours of the raw cache's entry they were made from.
    auto baseColours = [](int32_t loc, int32_t rotation) {
        return LocType::Get(loc)->BuildModel(10, rotation)->m_faceColours.get();
    };
    const void* pBase = baseColours(1, 0);
    EXPECT_EQ(baseColours(2, 0), pBase) << "two locs share one raw entry";
    EXPECT_EQ(baseColours(1, 2), pBase);
    const void* pMirrored = baseColours(1, 4);
    EXPECT_NE(pMirrored, pBase) << "the mirrored form has an entry of its own";
    EXPECT_EQ(baseColours(2, 5), pMirrored);

    // Held, so that a reload cannot reuse the old entry's memory.
    const vmk::shared_ptr<ModelUnlit> before = LocType::Get(1)->BuildModel(10, 0);
    LocType::ClearRawModelCache();
    EXPECT_NE(baseColours(1, 0), pBase) << "a map build loads its base models again";
}

TEST_F(LocTypeModelsTest, AModelTheArchiveWillNeverDeliverCountsAsSettled)
{
    LocFields alone;
    alone.modelsWithShapes = {{900, 10}};
    AddLoc(1, alone);
    LocFields withOther;
    withOther.models = {900, 101};
    AddLoc(2, withOther);
    OpenWithModels();

    const vmk::shared_ptr<LocType> loc = LocType::Get(1);
    EXPECT_TRUE(loc->IsShapeModelReady(10));
    EXPECT_TRUE(loc->AreModelsReady());
    EXPECT_FALSE(loc->BuildModel(10, 0)) << "a sole missing model gives none";
    EXPECT_FALSE(loc->GetModel(10, 0, 0, 0, 0, 0));

    const vmk::shared_ptr<LocType> merged = LocType::Get(2);
    EXPECT_TRUE(merged->IsShapeModelReady(10));
    const vmk::shared_ptr<ModelUnlit> model = merged->BuildModel(10, 0);
    ASSERT_TRUE(model) << "the missing model is left out";
    EXPECT_EQ(VertexX(*model), (std::vector<int32_t>{200, 232, 200}));
    size_t warnings = 0;
    for (const std::string& warning : Warnings()) {
        warnings += warning.find("model 900") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1u) << "one warning per id";
}

TEST_F(LocTypeModelsTest, AModelOnItsWayKeepsReadinessFalseAndCachesNothing)
{
    LocFields loc;
    loc.models = {100, 101};
    AddLoc(1, loc);
    OpenWithModels();
    const vmk::shared_ptr<LocType> type = LocType::Get(1);
    m_archive.Loader().SetImmediate(false);

    EXPECT_FALSE(type->AreModelsReady());
    EXPECT_FALSE(type->GetModel(10, 0, 0, 0, 0, 0));
    m_archive.Loader().Update();
    EXPECT_TRUE(type->AreModelsReady());
    EXPECT_TRUE(type->GetModel(10, 0, 0, 0, 0, 0));
}

} // namespace
