// The engine's record types loaded by their lists and looked up through the
// provider, from a configuration archive served by the in-memory loader
// through the client's resource provider.

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/game/kestrel5/config/BASType.h"
#include "libs/game/kestrel5/config/seqtype/SeqGroupType.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/EffectAnimType.h"
#include "libs/game/kestrel5/config/HitmarkType.h"
#include "libs/game/kestrel5/config/IDKType.h"
#include "libs/game/kestrel5/config/InvType.h"
#include "libs/game/kestrel5/config/WorldAreaType.h"
#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/EngineRecordWriter.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/RecordFields.h"

#include <gtest/gtest.h>

namespace {

using zun::DataStatus;
using zun::TidemarkXr4ResourceProvider;
using zun::Xr4Archive;
using zun::game::BASType;
using zun::game::SeqGroupType;
using zun::game::ConfigProvider;
using zun::game::ConfigTypeDescriptor;
using zun::game::ConfigTypeListWithLoader;
using zun::game::EffectAnimType;
using zun::game::HitmarkType;
using zun::game::IDKType;
using zun::game::InvType;
using zun::game::WorldAreaType;
using namespace zun::testcontent;

constexpr int32_t CONFIG_ARCHIVE = 2;
// A split type's record ids cover groups from 0 up: its records have an
// archive of their own (the number is this test's).
constexpr int32_t EFFECT_ANIM_ARCHIVE = 13;

class EngineRecordListTest : public zun::game::testing_config::ConfigWarningsTest {
protected:
    void SetUp() override
    {
        ConfigWarningsTest::SetUp();
        m_archive.m_archiveId = CONFIG_ARCHIVE;
        m_effectArchive.m_archiveId = EFFECT_ANIM_ARCHIVE;

        EffectAnimFields effect;
        effect.modelId = 4321;
        effect.scaleHorizontal = 64;
        AddRecord(m_effects, EffectAnimType::CONFIG_TYPE_NUMBER, 8, 300, EngineRecord(effect));
        EffectAnimFields lowEffect;
        lowEffect.animationId = 9;
        AddRecord(m_effects, EffectAnimType::CONFIG_TYPE_NUMBER, 8, 5, EngineRecord(lowEffect));
        HitmarkFields hitmark;
        hitmark.textFormat = "-%1";
        AddRecord(m_builder, HitmarkType::CONFIG_TYPE_NUMBER, 0, 2, EngineRecord(hitmark));
        IdkFields kit;
        kit.bodyPart = 4;
        AddRecord(m_builder, IDKType::CONFIG_TYPE_NUMBER, 0, 0, EngineRecord(kit));
        InvFields inventory;
        inventory.size = 28;
        AddRecord(m_builder, InvType::CONFIG_TYPE_NUMBER, 0, 1, EngineRecord(inventory));
        BasFields bas;
        bas.value1a = 808;
        AddRecord(m_builder, BASType::CONFIG_TYPE_NUMBER, 0, 3, EngineRecord(bas));
        zun::testcontent::SeqGroupFields group;
        group.transforms = std::vector<uint32_t>{4, 9};
        AddRecord(m_builder, SeqGroupType::CONFIG_TYPE_NUMBER, 0, 6, EngineRecord(group));
        WorldAreaFields area;
        area.tileValues = {{PackCoord(0, 3200, 3200), 1}};
        AddRecord(m_builder, WorldAreaType::CONFIG_TYPE_NUMBER, 0, 0, EngineRecord(area));
    }

    // Opens the archive and registers a list of every type.
    void Build()
    {
        m_loader.AddArchive(CONFIG_ARCHIVE, m_builder);
        m_loader.AddArchive(EFFECT_ANIM_ARCHIVE, m_effects);
        m_loader.SetMasterIndexFromIndexes();
        ASSERT_NE(m_loader.Open(CONFIG_ARCHIVE), nullptr);
        ASSERT_NE(m_loader.Open(EFFECT_ANIM_ARCHIVE), nullptr);
        m_loader.Update();
        m_loader.Update();
        Register<EffectAnimType>(ConfigTypeDescriptor::Get(EffectAnimType::CONFIG_TYPE_NUMBER), &m_effectArchive);
        Register<HitmarkType>(ConfigTypeDescriptor::Get(HitmarkType::CONFIG_TYPE_NUMBER));
        Register<IDKType>(ConfigTypeDescriptor::Get(IDKType::CONFIG_TYPE_NUMBER));
        Register<InvType>(ConfigTypeDescriptor::Get(InvType::CONFIG_TYPE_NUMBER));
        Register<BASType>(&BASType::DESCRIPTOR);
        Register<SeqGroupType>(&SeqGroupType::DESCRIPTOR);
        Register<WorldAreaType>(&WorldAreaType::DESCRIPTOR);
        m_provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);
    }

    template <class T>
    void Register(const ConfigTypeDescriptor* pDescriptor, const Xr4Archive* pArchive = nullptr)
    {
        m_provider.SetTypeList(vmk::make_shared<ConfigTypeListWithLoader<T>>(
            zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_resources, pArchive != nullptr ? pArchive : &m_archive,
            pDescriptor, &T::Create));
    }

    // Ticks until the provider is loaded (a bounded number of ticks).
    const DataStatus* Load(int ticks)
    {
        const DataStatus* status = DataStatus::NOTLOADED;
        for (int tick = 0; tick < ticks && status != DataStatus::READY; ++tick) {
            status = m_provider.Update();
            m_loader.Update();
        }
        return status;
    }

    ArchiveBuilder m_builder;
    ArchiveBuilder m_effects;
    MemoryLoader m_loader;
    TidemarkXr4ResourceProvider m_resources{nullptr, &m_loader};
    Xr4Archive m_archive;
    Xr4Archive m_effectArchive;
    ConfigProvider m_provider;
};

TEST_F(EngineRecordListTest, EveryTypeLoadsAndIsFoundByTypeAndId)
{
    // A split type: id 300 of 8 bits is file 44 of group 1.
    const RecordPlace place = PlaceOfRecord(EffectAnimType::CONFIG_TYPE_NUMBER, 8, 300);
    EXPECT_EQ(place.group, 1);
    EXPECT_EQ(place.file, 44);
    Build();
    ASSERT_EQ(Load(40), DataStatus::READY);

    const vmk::shared_ptr<EffectAnimType> effect = m_provider.Get<EffectAnimType>(300);
    ASSERT_NE(effect.get(), nullptr);
    EXPECT_EQ(effect->GetMyID(), 300);
    EXPECT_EQ(effect->m_modelId, 4321);
    EXPECT_EQ(effect->m_scaleHorizontal, 0.5f);
    ASSERT_NE(m_provider.Get<EffectAnimType>(5).get(), nullptr);
    EXPECT_EQ(m_provider.Get<EffectAnimType>(5)->m_animationId, 9);
    EXPECT_EQ(m_provider.Get<EffectAnimType>(44).get(), nullptr);

    ASSERT_NE(m_provider.Get<HitmarkType>(2).get(), nullptr);
    EXPECT_EQ(m_provider.Get<HitmarkType>(2)->m_textFormat, "-%1");
    ASSERT_NE(m_provider.Get<IDKType>(0).get(), nullptr);
    EXPECT_EQ(m_provider.Get<IDKType>(0)->m_bodyPart, 4);
    ASSERT_NE(m_provider.Get<InvType>(1).get(), nullptr);
    EXPECT_EQ(m_provider.Get<InvType>(1)->m_size, 28);
    ASSERT_NE(m_provider.Get<BASType>(3).get(), nullptr);
    EXPECT_EQ(m_provider.Get<BASType>(3)->m_value1a, 808);
    ASSERT_NE(m_provider.Get<SeqGroupType>(6).get(), nullptr);
    EXPECT_EQ(m_provider.Get<SeqGroupType>(6)->transformMask[9], 1);
    EXPECT_TRUE(m_provider.Get<SeqGroupType>(6)->hasTransformMask);
    ASSERT_NE(m_provider.Get<WorldAreaType>(0).get(), nullptr);
    EXPECT_EQ(m_provider.Get<WorldAreaType>(0)->m_mapSquares.count({50, 50}), 1u);
    EXPECT_EQ(m_provider.Get<WorldAreaType>(0)->GetOwnerList()->GetConfigProvider(), &m_provider);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(EngineRecordListTest, AHeldBackGroupAnswersNotLoadedThenTheRecord)
{
    Build();
    m_loader.RemoveContainer(EFFECT_ANIM_ARCHIVE, 1);
    EXPECT_EQ(Load(10), DataStatus::NOTLOADED);
    EXPECT_EQ(m_provider.Get<EffectAnimType>(300).get(), nullptr);

    m_loader.SetContainer(EFFECT_ANIM_ARCHIVE, 1, m_effects.GroupContainer(1));
    ASSERT_EQ(Load(40), DataStatus::READY);
    ASSERT_NE(m_provider.Get<EffectAnimType>(300).get(), nullptr);
    EXPECT_EQ(m_provider.Get<EffectAnimType>(300)->m_modelId, 4321);
}

} // namespace
