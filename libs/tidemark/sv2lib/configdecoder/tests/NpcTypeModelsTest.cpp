#include "libs/tidemark/sv2lib/configdecoder/tests/ModelTypeTestSupport.h"

#include "libs/xr4/DataStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zun::tidemark;
using zun::tidemark::testing_support::ModelTypeTest;
using zun::tidemark::testing_support::Triangle;
using zun::testcontent::ConfigRecord;
using zun::testcontent::NpcFields;

using Ints = std::vector<int32_t>;

class NpcTypeModelsTest : public ModelTypeTest {
protected:
    void SetUp() override
    {
        ModelTypeTest::SetUp();
        AddModel(100, Triangle(0, 100));
        AddModel(101, Triangle(200, 101));
    }
    void AddNpc(int32_t id, const NpcFields& fields) { m_archive.Add(ConfigGroups::NPC, id, ConfigRecord(fields)); }
    vmk::shared_ptr<ModelLit> Lit(int32_t model, int32_t ambient, int32_t contrast)
    {
        const zun::DataStatus* pStatus = nullptr;
        return ModelUnlit::Load(*m_pModels, model, 0, pStatus)->Light(ambient, contrast, -30, -50, -30);
    }
};

TEST_F(NpcTypeModelsTest, ModelsAreMergedLitOnceAndScaledOnEveryCall)
{
    NpcFields scaled;
    scaled.models = {100};
    scaled.scaleWidth = 64;
    scaled.ambient = -2;
    scaled.contrast = -2; // five times: -10
    AddNpc(1, scaled);
    NpcFields none;
    none.models = std::vector<uint16_t>{};
    AddNpc(2, none);
    NpcFields two;
    two.models = {100, 101};
    two.recolours = {{101, 9}};
    AddNpc(3, two);
    OpenWithModels();

    const vmk::shared_ptr<NpcType> npc = NpcType::Get(1);
    const vmk::shared_ptr<ModelLit> first = npc->GetModel(nullptr, 0, nullptr, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(VertexX(*first), (Ints{0, 16, 0}));
    EXPECT_EQ(VertexX(*npc->GetModel(nullptr, 0, nullptr, 0)), (Ints{0, 16, 0}))
        << "the cached model stays unscaled";
    const vmk::shared_ptr<ModelLit> expected = Lit(100, 62, 840);
    EXPECT_EQ(first->m_faceColourA[0], expected->m_faceColourA[0]);
    EXPECT_EQ(first->m_faceColourC[0], expected->m_faceColourC[0]);

    const vmk::shared_ptr<ModelLit> empty = NpcType::Get(2)->GetModel(nullptr, 0, nullptr, 0);
    ASSERT_TRUE(empty) << "no models: an empty merged model, not none";
    EXPECT_EQ(empty->m_vertexCount, 0);

    const vmk::shared_ptr<ModelLit> merged = NpcType::Get(3)->GetModel(nullptr, 0, nullptr, 0);
    ASSERT_TRUE(merged);
    EXPECT_EQ(VertexX(*merged), (Ints{0, 32, 0, 200, 232, 200}));
}

TEST_F(NpcTypeModelsTest, AModelStillLoadingGivesNoneAndAMissingOneIsLeftOut)
{
    NpcFields loading;
    loading.models = {100, 101};
    AddNpc(1, loading);
    NpcFields missing;
    missing.models = {100, 900};
    AddNpc(2, missing);
    NpcFields onlyMissing;
    onlyMissing.models = {900};
    onlyMissing.headModels = {900};
    AddNpc(3, onlyMissing);
    OpenWithModels();
    const vmk::shared_ptr<NpcType> npc = NpcType::Get(1);
    const vmk::shared_ptr<NpcType> partly = NpcType::Get(2);
    const vmk::shared_ptr<NpcType> none = NpcType::Get(3);

    m_archive.Loader().SetImmediate(false);
    EXPECT_FALSE(npc->GetModel(nullptr, 0, nullptr, 0));
    m_archive.Loader().Update();
    const vmk::shared_ptr<ModelLit> model = npc->GetModel(nullptr, 0, nullptr, 0);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->m_vertexCount, 6);

    m_archive.Loader().SetImmediate(true);
    const vmk::shared_ptr<ModelLit> left = partly->GetModel(nullptr, 0, nullptr, 0);
    ASSERT_TRUE(left) << "a missing model does not hold the NPC back for ever";
    EXPECT_EQ(VertexX(*left), (Ints{0, 32, 0}));
    EXPECT_FALSE(none->GetModel(nullptr, 0, nullptr, 0));
    EXPECT_FALSE(none->GetComponentModel());
}

TEST_F(NpcTypeModelsTest, ComponentModelsAreTheUnlitHeadModels)
{
    NpcFields heads;
    heads.models = {100};
    heads.headModels = {101, 100};
    heads.recolours = {{100, 5}};
    heads.scaleWidth = 64;
    AddNpc(1, heads);
    NpcFields headless;
    headless.models = {100};
    AddNpc(2, headless);
    OpenWithModels();

    const vmk::shared_ptr<ModelUnlit> model = NpcType::Get(1)->GetComponentModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(VertexX(*model), (Ints{200, 232, 200, 0, 32, 0})) << "merged in list order, not scaled";
    EXPECT_EQ(Colours(*model), (std::vector<uint16_t>{101, 5}));
    EXPECT_FALSE(NpcType::Get(2)->GetComponentModel());
}

TEST_F(NpcTypeModelsTest, AVariantNpcBuildsTheModelOfTheVariantItsPlayerVariableSelects)
{
    NpcFields multi;
    multi.variants = zun::testcontent::VariantFields{0xFFFF, 8, std::nullopt, {1, 2}};
    AddNpc(0, multi);
    NpcFields first;
    first.models = {100};
    AddNpc(1, first);
    NpcFields second;
    second.models = {101};
    AddNpc(2, second);
    OpenWithModels();
    VarpValueArray values{};
    SetVarpValues(&values);

    const vmk::shared_ptr<NpcType> npc = NpcType::Get(0);
    struct Case {
        int32_t selector;
        int32_t firstX; // -1: no model
    };
    // Switching back and forth: each variant keeps its own cached model.
    for (const Case& c : {Case{0, 0}, Case{1, 200}, Case{0, 0}, Case{2, -1}, Case{1, 200}}) {
        SCOPED_TRACE(c.selector);
        values[8] = c.selector;
        const vmk::shared_ptr<ModelLit> model = npc->GetModel(nullptr, -1, nullptr, -1);
        if (c.firstX == -1) {
            EXPECT_FALSE(model);
            continue;
        }
        ASSERT_TRUE(model);
        EXPECT_EQ(model->m_vertexX[0], c.firstX);
    }
}

} // namespace
