#include "libs/tidemark/sv2lib/configdecoder/tests/ModelTypeTestSupport.h"

#include "libs/xr4/DataStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zun::tidemark;
using zun::tidemark::testing_support::ModelTypeTest;
using zun::tidemark::testing_support::Triangle;
using zun::testcontent::ClientEffectAnimFields;
using zun::testcontent::ClientIdkFields;
using zun::testcontent::ConfigRecord;
using zun::testcontent::RecordWriter;

using Ints = std::vector<int32_t>;

class IdkEffectAnimTypeTest : public ModelTypeTest {
protected:
    void SetUp() override
    {
        ModelTypeTest::SetUp();
        AddModel(0, Triangle(-100, 50));
        AddModel(12, Triangle(0, 12));
        AddModel(30, Triangle(200, 30));
        AddModel(31, Triangle(400, 31));
    }
};

TEST_F(IdkEffectAnimTypeTest, KitsDecodeTheirFields)
{
    ClientIdkFields kit;
    kit.bodyPart = 9;
    kit.models = {12, 30};
    kit.unselectable = true;
    kit.recolours = {{12, 70}};
    kit.retextures = {{1, 2}};
    kit.headModels[1] = 12;
    kit.headModels[4] = 31;
    m_archive.Add(ConfigGroups::IDK, 1, ConfigRecord(kit));
    // Opcode 65 is not the kit's and reads nothing; a second list replaces.
    RecordWriter odd;
    odd.Op(2).U8(1).U16(30).Op(65).Op(2).U8(0);
    m_archive.Add(ConfigGroups::IDK, 2, odd.Finish());
    OpenWithModels();

    EXPECT_EQ(IDKType::GetCount(), 3);
    const vmk::shared_ptr<IDKType> record = IDKType::Get(1);
    EXPECT_EQ(record->bodyPart, 9);
    EXPECT_EQ(Ints(record->models.begin(), record->models.end()), (Ints{12, 30}));
    EXPECT_TRUE(record->unselectable);
    EXPECT_EQ(record->recolourTo[0], 70);
    EXPECT_EQ(record->retextureFrom[0], 1);
    EXPECT_EQ(Ints(record->headModels.begin(), record->headModels.end()), (Ints{-1, 12, -1, -1, 31}));
    const vmk::shared_ptr<IDKType> second = IDKType::Get(2);
    EXPECT_TRUE(second->models.empty());
    EXPECT_FALSE(second->GetModel());
    const vmk::shared_ptr<IDKType> absent = IDKType::Get(7);
    EXPECT_EQ(absent->bodyPart, -1);
    EXPECT_TRUE(absent->AreModelsReady());
    EXPECT_TRUE(absent->AreHeadModelsReady());
}

TEST_F(IdkEffectAnimTypeTest, KitModelsMergeInOrderAndLeaveOutMissingFiles)
{
    ClientIdkFields one;
    one.models = {12};
    one.recolours = {{12, 70}};
    m_archive.Add(ConfigGroups::IDK, 1, ConfigRecord(one));
    ClientIdkFields heads;
    heads.models = {12, 30};
    heads.headModels[1] = 12;
    heads.headModels[3] = 30;
    m_archive.Add(ConfigGroups::IDK, 2, ConfigRecord(heads));
    ClientIdkFields missing;
    missing.models = {900};
    missing.recolours = {{12, 70}};
    missing.headModels[0] = 900;
    m_archive.Add(ConfigGroups::IDK, 3, ConfigRecord(missing));
    OpenWithModels();

    const vmk::shared_ptr<ModelUnlit> single = IDKType::Get(1)->GetModel();
    ASSERT_TRUE(single);
    EXPECT_EQ(Colours(*single), std::vector<uint16_t>{70});
    const vmk::shared_ptr<IDKType> kit = IDKType::Get(2);
    EXPECT_EQ(VertexX(*kit->GetModel()), (Ints{0, 32, 0, 200, 232, 200}));
    EXPECT_TRUE(kit->AreHeadModelsReady());
    EXPECT_EQ(VertexX(*kit->GetHeadModel()), (Ints{0, 32, 0, 200, 232, 200}));

    // A model the archive will never deliver: ready, and with recolour
    // pairs no null model is recoloured.
    const vmk::shared_ptr<IDKType> broken = IDKType::Get(3);
    EXPECT_TRUE(broken->AreModelsReady());
    EXPECT_TRUE(broken->AreHeadModelsReady());
    EXPECT_FALSE(broken->GetModel());
    EXPECT_FALSE(broken->GetHeadModel());
}

TEST_F(IdkEffectAnimTypeTest, KitReadinessAsksForEveryModel)
{
    ClientIdkFields kit;
    kit.models = {12, 30, 31};
    m_archive.Add(ConfigGroups::IDK, 1, ConfigRecord(kit));
    OpenWithModels();
    const vmk::shared_ptr<IDKType> record = IDKType::Get(1);
    m_archive.Loader().SetImmediate(false);
    EXPECT_FALSE(record->AreModelsReady());
    m_archive.Loader().Update();
    EXPECT_TRUE(record->AreModelsReady()) << "all three were asked for at once";
}

TEST_F(IdkEffectAnimTypeTest, EffectAnimationsDecodeAndBuildTheirModels)
{
    ClientEffectAnimFields bright;
    bright.modelId = 12;
    bright.ambient = 200;
    bright.scaleVertical = 256;
    bright.rotation = 45;
    bright.recolours = {{12, 99}};
    m_archive.Add(ConfigGroups::EFFECT_ANIM, 1, ConfigRecord(bright));
    ClientEffectAnimFields turned;
    turned.modelId = 12;
    turned.seqId = 65535;
    turned.rotation = 90;
    turned.recolours = std::vector<std::pair<uint16_t, uint16_t>>{};
    m_archive.Add(ConfigGroups::EFFECT_ANIM, 2, ConfigRecord(turned));
    ClientEffectAnimFields missing;
    missing.modelId = 900;
    m_archive.Add(ConfigGroups::EFFECT_ANIM, 3, ConfigRecord(missing));
    OpenWithModels();

    const vmk::shared_ptr<EffectAnimType> effect = EffectAnimType::Get(1);
    EXPECT_EQ(effect->ambient, 200) << "the byte is unsigned";
    EXPECT_EQ(effect->seqId, -1);
    const vmk::shared_ptr<ModelLit> model = effect->GetModel(-1);
    ASSERT_TRUE(model);
    EXPECT_EQ(VertexX(*model), (Ints{0, 32, 0})) << "rotation 45 turns nothing";
    EXPECT_EQ(model->m_vertexY[2], -128) << "only the height doubles";
    const zun::DataStatus* pStatus = nullptr;
    vmk::shared_ptr<ModelUnlit> expected = ModelUnlit::Load(*m_pModels, 12, 0, pStatus);
    expected->Recolour(12, 99);
    EXPECT_EQ(model->m_faceColourA[0], expected->Light(264, 850, -30, -50, -30)->m_faceColourA[0]);

    const vmk::shared_ptr<EffectAnimType> second = EffectAnimType::Get(2);
    EXPECT_EQ(second->seqId, 65535) << "65535 is kept";
    EXPECT_TRUE(second->recolourFrom.empty());
    const vmk::shared_ptr<ModelLit> quarter = second->GetModel(3);
    ASSERT_TRUE(quarter) << "a sequence without data gives the unanimated model";
    EXPECT_EQ(VertexX(*quarter), (Ints{0, 0, 32}));

    EXPECT_EQ(EffectAnimType::Get(9)->modelId, 0) << "an absent record loads model 0";
    EXPECT_EQ(VertexX(*EffectAnimType::Get(9)->GetModel(-1)), (Ints{-100, -68, -100}));
    EXPECT_FALSE(EffectAnimType::Get(3)->GetModel(-1));
}

} // namespace
