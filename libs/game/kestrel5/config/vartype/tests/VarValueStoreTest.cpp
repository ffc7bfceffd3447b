#include "libs/game/kestrel5/config/vartype/VarValueStore.h"

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/ScriptedResourceProvider.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/game/kestrel5/config/vartype/VarType.h"
#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"

#include <gtest/gtest.h>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::game::BaseVarType;
using zun::game::ConfigProvider;
using zun::game::ConfigTypeDescriptor;
using zun::game::ConfigTypeList;
using zun::game::ConfigTypeListWithLoader;
using zun::game::ScriptVarType;
using zun::game::VarBitType;
using zun::game::VarDomainType;
using zun::game::VarType;
using zun::game::VarValue;
using zun::game::VarValueStore;
using zun::game::testing_config::ScriptedResourceProvider;

// Variables (domain 0, group 47): 0 INTEGER (default 0), 1 INTEGER
// (default -1), 2 LONG, 3 without a script type. Bit-field variables
// (group 69): 0 bits 4-7 of variable 0, 1 bits 0-30 of variable 0, 2 bits
// 0-3 of the LONG, 3 of variable 99 (none), 4 of variable 3, 5 bits 4-7 of
// variable 1.
class VarValueStoreTest : public zun::game::testing_config::ConfigWarningsTest {
protected:
    void SetUp() override
    {
        ConfigWarningsTest::SetUp();
        std::vector<uint16_t> varCounts(48, 0);
        varCounts[47] = 4;
        m_varFiles.SetIndex(varCounts);
        m_varFiles.SetFile(47, 0, {3, 0, 0});
        m_varFiles.SetFile(47, 1, {3, 3, 0});
        m_varFiles.SetFile(47, 2, {3, 36, 0});
        m_varFiles.SetFile(47, 3, {0});
        std::vector<uint16_t> bitCounts(70, 0);
        bitCounts[69] = 6;
        m_bitFiles.SetIndex(bitCounts);
        m_bitFiles.SetFile(69, 0, {1, 0, 0x00, 0x00, 2, 4, 7, 0});
        m_bitFiles.SetFile(69, 1, {1, 0, 0x00, 0x00, 2, 0, 30, 0});
        m_bitFiles.SetFile(69, 2, {1, 0, 0x00, 0x02, 2, 0, 3, 0});
        m_bitFiles.SetFile(69, 3, {1, 0, 0x00, 0x63, 2, 0, 3, 0});
        m_bitFiles.SetFile(69, 4, {1, 0, 0x00, 0x03, 2, 0, 3, 0});
        m_bitFiles.SetFile(69, 5, {1, 0, 0x00, 0x01, 2, 4, 7, 0});
        auto vars = vmk::make_shared<ConfigTypeListWithLoader<VarType>>(
            zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_varFiles, &m_archive, ConfigTypeDescriptor::Get(47),
            [](ConfigTypeList* pList, int32_t id) { return vmk::make_shared<VarType>(pList, id); });
        auto bits = vmk::make_shared<ConfigTypeListWithLoader<VarBitType>>(
            zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_bitFiles, &m_archive, &m_bitDescriptor,
            &VarBitType::Create);
        m_provider.SetVarTypeList(VarDomainType::FromId(0), vars);
        m_provider.SetVarBitTypeList(bits);
        m_provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);
        ASSERT_EQ(m_provider.Update(), DataStatus::READY);
    }

    const vmk::shared_ptr<VarType>& Var(uint32_t id) const
    {
        return m_provider.GetVarType(VarDomainType::FromId(0), id);
    }
    const vmk::shared_ptr<VarBitType>& Bits(uint32_t id) const { return m_provider.GetVarBitType(id); }

    ScriptedResourceProvider m_varFiles;
    ScriptedResourceProvider m_bitFiles;
    zun::Xr4Archive m_archive;
    ConfigTypeDescriptor m_bitDescriptor{69, 0};
    ConfigProvider m_provider;
    VarValueStore m_store;
};

TEST_F(VarValueStoreTest, ReadsGiveTheDefaultAndMakeNoEntry)
{
    EXPECT_EQ(m_store.GetValue(Var(0)), VarValue::OfInt(0));
    EXPECT_EQ(m_store.GetValue(Var(1)), VarValue::OfInt(-1));
    EXPECT_EQ(m_store.GetValue(Var(2)), ScriptVarType::FromId(36)->defaultValue);
    EXPECT_TRUE(m_store.GetValue(Var(3)).IsEmpty());
    EXPECT_EQ(m_store.GetBitValue(Bits(5)), 15) << "bits 4-7 of the default -1";
    EXPECT_EQ(m_store.GetEntryCount(), 0u);
    EXPECT_TRUE(m_store.FindValue(1).IsEmpty());
    EXPECT_EQ(m_store.FindValue(1).GetType(), nullptr);
    EXPECT_EQ(m_store.GetEntryCount(), 0u);
}

// A variable type without a default-value source (the client's) falls back
// to its script type's default.
TEST_F(VarValueStoreTest, TypesWithoutASourceTakeTheScriptDefault)
{
    auto clientLike = vmk::make_shared<VarType>(nullptr, 40, nullptr);
    const std::vector<uint8_t> file = {3, 3, 0};
    CheckedPacket packet(file.data(), file.size());
    ASSERT_EQ(clientLike->DecodeRecord(packet), DataStatus::READY);
    EXPECT_EQ(m_store.GetValue(clientLike), VarValue::OfInt(-1));
    auto untyped = vmk::make_shared<VarType>(nullptr, 41, nullptr);
    EXPECT_TRUE(m_store.GetValue(untyped).IsEmpty());
    EXPECT_EQ(m_store.GetEntryCount(), 0u);
}

TEST_F(VarValueStoreTest, WritesKeepOneEntryPerId)
{
    m_store.SetValue(Var(2), VarValue::OfLong(5));
    m_store.SetValue(Var(2), VarValue::OfLong(1LL << 40));
    EXPECT_EQ(m_store.GetEntryCount(), 1u);
    EXPECT_EQ(m_store.GetValue(Var(2)), VarValue::OfLong(1LL << 40));
    EXPECT_EQ(m_store.FindValue(2), VarValue::OfLong(1LL << 40));
    m_store.Entry(7) = VarValue::OfString("seven");
    m_store.Entry(-1) = VarValue();
    EXPECT_EQ(m_store.FindValue(7), VarValue::OfString("seven"));
    EXPECT_EQ(m_store.GetEntryCount(), 3u);
    EXPECT_TRUE(m_store.FindValue(-1).IsEmpty());
}

TEST_F(VarValueStoreTest, BitWritesPlaceIntoTheBaseVariable)
{
    struct Step {
        uint32_t bits;
        int32_t value;
        bool fitted;
        int32_t base; // variable 0 afterwards
    };
    const Step steps[] = {
        {0, 15, true, 240},
        {0, 16, false, 240},
        {0, -1, false, 240},
        {1, 5, true, 5},
        {0, 9, true, 0x95},
        {1, 0x7FFFFFFF, true, 0x7FFFFFFF},
        {0, 0, true, 0x7FFFFF0F},
    };
    for (const Step& step : steps) {
        bool fitted = !step.fitted;
        m_store.SetBitValue(Bits(step.bits), step.value, &fitted);
        EXPECT_EQ(fitted, step.fitted) << step.bits << " " << step.value;
        EXPECT_EQ(m_store.GetValue(Var(0)), VarValue::OfInt(step.base)) << step.bits << " " << step.value;
    }
    EXPECT_EQ(m_store.GetBitValue(Bits(0)), 0);
    EXPECT_EQ(m_store.GetBitValue(Bits(1)), 0x7FFFFF0F);
    EXPECT_EQ(m_store.GetEntryCount(), 1u);
}

// A value that does not fit still writes the entry, holding the former value.
TEST_F(VarValueStoreTest, AWriteThatDoesNotFitStillMakesTheEntry)
{
    bool fitted = true;
    m_store.SetBitValue(Bits(5), 16, &fitted);
    EXPECT_FALSE(fitted);
    EXPECT_EQ(m_store.GetEntryCount(), 1u);
    EXPECT_EQ(m_store.FindValue(1), VarValue::OfInt(-1));
    m_store.SetBitValue(Bits(5), 3, nullptr);
    EXPECT_EQ(m_store.FindValue(1), VarValue::OfInt(int32_t(0xFFFFFF3F)));
}

// Server values of another kind, or a base that never resolved: reads give
// 0, writes are refused; nothing stops.
TEST_F(VarValueStoreTest, BasesWithoutAnIntegerAreRefused)
{
    m_store.SetValue(Var(2), VarValue::OfLong(0xFF));
    EXPECT_EQ(m_store.GetBitValue(Bits(2)), 0);
    bool fitted = true;
    m_store.SetBitValue(Bits(2), 1, &fitted);
    EXPECT_FALSE(fitted);
    EXPECT_EQ(m_store.FindValue(2), VarValue::OfLong(0xFF));

    ASSERT_EQ(Bits(3)->GetBaseVar().get(), nullptr);
    EXPECT_EQ(m_store.GetBitValue(Bits(3)), 0);
    fitted = true;
    m_store.SetBitValue(Bits(3), 1, &fitted);
    EXPECT_FALSE(fitted);
    EXPECT_EQ(m_store.GetEntryCount(), 1u);
    // A base without a default (no script type) counts from 0.
    m_store.SetBitValue(Bits(4), 6, &fitted);
    EXPECT_TRUE(fitted);
    EXPECT_EQ(m_store.FindValue(3), VarValue::OfInt(6));
}

using VarValueStoreDeathTest = VarValueStoreTest;

TEST_F(VarValueStoreDeathTest, NullTypesAreOurBug)
{
    EXPECT_DEATH(m_store.GetValue(vmk::shared_ptr<VarType>()), "m_data != nullptr");
    EXPECT_DEATH(m_store.SetBitValue(vmk::shared_ptr<VarBitType>(), 1, nullptr), "m_data != nullptr");
}

} // namespace
