// The provider with real variable, bit-field and record lists over a
// scripted resource provider.

#include "libs/game/kestrel5/config/ConfigProvider.h"

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/game/kestrel5/config/FloorOverlayType.h"
#include "libs/game/kestrel5/config/FloorUnderlayType.h"
#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/ScriptedResourceProvider.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/game/kestrel5/config/vartype/VarType.h"
#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"
#include "libs/heap/HeapInterface.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using zun::DataStatus;
using zun::Xr4Archive;
using zun::game::ConfigProvider;
using zun::game::ConfigTypeDescriptor;
using zun::game::ConfigTypeList;
using zun::game::ConfigTypeListWithLoader;
using zun::game::FloorOverlayType;
using zun::game::FloorUnderlayType;
using zun::game::ScriptVarType;
using zun::game::VarBitType;
using zun::game::VarDomainType;
using zun::game::VarType;
using zun::game::VarValue;
using zun::game::testing_config::ScriptedResourceProvider;

using VarList = ConfigTypeListWithLoader<VarType>;
using BitList = ConfigTypeListWithLoader<VarBitType>;
using UnderlayList = ConfigTypeListWithLoader<FloorUnderlayType>;

vmk::shared_ptr<VarType> MakeVarType(ConfigTypeList* pList, int32_t id)
{
    return vmk::make_shared<VarType>(pList, id);
}

// Counts what reaches the heap while it is pushed.
class AllocationCounter final : public zun::HeapAllocator {
public:
    void* Allocate(uint64_t size, uint32_t, uint32_t) override
    {
        ++m_allocations;
        return malloc(size);
    }
    void* AllocateAligned(uint64_t size, uint32_t, uint64_t alignment, uint32_t) override
    {
        ++m_allocations;
        void* p = nullptr;
        return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
    }
    void Free(void* p, uint32_t) override { free(p); }
    void FreeAligned(void* p, uint32_t) override { free(p); }
    void CaptureCallstack(uint64_t*, uint32_t) override {}

    int m_allocations = 0;
};

// Variables of domain 2 in group 47 (id 1: script type 36, id 2: none),
// bit-field variables in group 69 (id 0: bits 4 to 7 of variable 1 of
// domain 2), floor underlays in group 1.
class ConfigProviderTest : public zun::game::testing_config::ConfigWarningsTest {
protected:
    void SetUp() override
    {
        ConfigWarningsTest::SetUp();
        m_varFiles.SetIndex(CountsWithGroup(47, 3));
        m_varFiles.SetFile(47, 0, {0});
        m_varFiles.SetFile(47, 1, {3, 36, 0});
        m_varFiles.SetFile(47, 2, {7, 0});
        m_bitFiles.SetIndex(CountsWithGroup(69, 2));
        m_bitFiles.SetFile(69, 0, {1, 2, 0x00, 0x01, 2, 4, 7, 0});
        m_bitFiles.SetFile(69, 1, {2, 0, 30, 0});
        m_underlayFiles.SetIndex(CountsWithGroup(1, 2));
        m_underlayFiles.SetFile(1, 0, {0});
        m_underlayFiles.SetFile(1, 1, {0});
        m_pVars = vmk::make_shared<VarList>(zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_varFiles, &m_archive,
                                            ConfigTypeDescriptor::Get(47), &MakeVarType);
        m_pBits = vmk::make_shared<BitList>(zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_bitFiles, &m_archive,
                                            &m_bitDescriptor, &VarBitType::Create);
        m_pUnderlays = vmk::make_shared<UnderlayList>(zun::ModeGame::TIDEMARK, zun::Language::ENGLISH,
                                                      &m_underlayFiles, &m_archive, ConfigTypeDescriptor::Get(1),
                                                      &FloorUnderlayType::Create);
    }

    static std::vector<uint16_t> CountsWithGroup(uint32_t group, uint16_t files)
    {
        std::vector<uint16_t> counts(group + 1, 0);
        counts[group] = files;
        return counts;
    }

    void Register()
    {
        m_provider.SetVarTypeList(VarDomainType::FromId(2), m_pVars);
        m_provider.SetVarBitTypeList(m_pBits);
        m_provider.SetTypeList(m_pUnderlays);
    }

    ScriptedResourceProvider m_varFiles;
    ScriptedResourceProvider m_bitFiles;
    ScriptedResourceProvider m_underlayFiles;
    Xr4Archive m_archive;
    ConfigTypeDescriptor m_bitDescriptor{69, 0};
    vmk::shared_ptr<VarList> m_pVars;
    vmk::shared_ptr<BitList> m_pBits;
    vmk::shared_ptr<UnderlayList> m_pUnderlays;
    ConfigProvider m_provider;
};

TEST_F(ConfigProviderTest, BeforeItIsReadyEveryLookupIsEmpty)
{
    Register();
    ASSERT_EQ(m_provider.Update(), DataStatus::NOTLOADED) << "bit-field variables wait for the provider";
    EXPECT_TRUE(m_pVars->IsLoaded());
    const VarDomainType stranger{2};
    const DataStatus* status = nullptr;
    for (int32_t state : {ConfigProvider::LOAD_STATE_EMPTY, 1, 3, 5}) {
        m_provider.SetLoadState(state);
        EXPECT_EQ(m_provider.GetVarType(VarDomainType::FromId(2), 1, &status).get(), nullptr) << state;
        EXPECT_EQ(status, DataStatus::NOTLOADED);
        EXPECT_EQ(m_provider.GetVarType(&stranger, 1).get(), nullptr) << "not one of the seven, and no report";
        EXPECT_EQ(m_provider.GetVarType(VarDomainType::FromId(5), 1).get(), nullptr) << "a domain without a list";
        EXPECT_EQ(m_provider.GetVarBitType(0).get(), nullptr);
        EXPECT_EQ(m_provider.Get<FloorUnderlayType>(0).get(), nullptr);
        EXPECT_EQ(m_provider.Get<FloorOverlayType>(0).get(), nullptr) << "a type without a list";
    }
}

TEST_F(ConfigProviderTest, ReadyLookupsByTypeDomainAndBitVariable)
{
    Register();
    m_provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);
    EXPECT_EQ(m_provider.Update(), DataStatus::READY);
    const vmk::shared_ptr<VarType>& var1 = m_provider.GetVarType(VarDomainType::FromId(2), 1);
    ASSERT_NE(var1.get(), nullptr);
    EXPECT_EQ(var1->GetDataType(), ScriptVarType::FromId(36));
    EXPECT_EQ(m_provider.GetVarType(VarDomainType::FromId(2), 2)->GetFlag(), false);

    const vmk::shared_ptr<VarBitType>& bits = m_provider.GetVarBitType(0);
    ASSERT_NE(bits.get(), nullptr);
    EXPECT_EQ(bits->GetBaseVar().get(), var1.get()) << "resolved through the provider while decoding";
    EXPECT_EQ(bits->GetLowestBit(), 4);
    EXPECT_EQ(bits->GetHighestBit(), 7);
    EXPECT_EQ(m_provider.GetVarBitType(1)->GetMask(), 0x7FFFFFFFu);
    EXPECT_NE(m_provider.Get<FloorUnderlayType>(1).get(), nullptr);
    EXPECT_EQ(m_provider.Get<FloorUnderlayType>(1)->GetMyID(), 1);
    // Ids outside a list are content: answered empty.
    EXPECT_EQ(m_provider.GetVarType(VarDomainType::FromId(2), 3).get(), nullptr);
    EXPECT_EQ(m_provider.GetVarBitType(0xFFFFFFFF).get(), nullptr);
    EXPECT_EQ(m_provider.Get<FloorUnderlayType>(7).get(), nullptr);
    // The provider's variables take their default from it: the script type's.
    EXPECT_EQ(var1->GetDefaultValueSource(), &m_provider);
    EXPECT_EQ(&var1->GetDefaultValue(), &ScriptVarType::FromId(36)->defaultValue);
    EXPECT_TRUE(m_provider.GetVarType(VarDomainType::FromId(2), 0)->GetDefaultValue().IsEmpty());
}

TEST_F(ConfigProviderTest, LookupsAllocateNothingAndTakeNoReference)
{
    Register();
    m_provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);
    ASSERT_EQ(m_provider.Update(), DataStatus::READY);
    const int32_t varCount = m_provider.GetVarType(VarDomainType::FromId(2), 1).use_count();
    const int32_t bitCount = m_provider.GetVarBitType(0).use_count();
    const int32_t underlayCount = m_provider.Get<FloorUnderlayType>(0).use_count();
    AllocationCounter counter;
    zun::GetHeapInterface()->PushAllocator(&counter);
    const VarType* pSeen = nullptr;
    for (int round = 0; round < 100; ++round) {
        pSeen = m_provider.GetVarType(VarDomainType::FromId(2), uint32_t(round % 4)).get();
        m_provider.GetVarBitType(uint32_t(round % 3));
        m_provider.Get<FloorUnderlayType>(uint32_t(round % 3));
    }
    zun::GetHeapInterface()->PopAllocator();
    EXPECT_EQ(counter.m_allocations, 0);
    EXPECT_EQ(pSeen, nullptr);
    EXPECT_EQ(m_provider.GetVarType(VarDomainType::FromId(2), 1).use_count(), varCount);
    EXPECT_EQ(m_provider.GetVarBitType(0).use_count(), bitCount);
    EXPECT_EQ(m_provider.Get<FloorUnderlayType>(0).use_count(), underlayCount);
}

// A bit-field variable whose base is still loading waits; one whose base
// its loaded list does not have is reported and loads without it.
TEST_F(ConfigProviderTest, BitVariablesWaitForTheirBaseButNotForOneThatNeverComes)
{
    m_varFiles.SetFile(47, 1, {3, 36, 0}, {DataStatus::NOTLOADED, DataStatus::READY});
    m_bitFiles.SetFile(69, 1, {1, 2, 0x00, 0x09, 2, 0, 3, 0});
    Register();
    m_provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);
    EXPECT_EQ(m_provider.Update(), DataStatus::NOTLOADED);
    EXPECT_EQ(m_bitFiles.CountRequests(69, 1), 0) << "the step ended at the waiting record";
    EXPECT_EQ(m_provider.GetVarBitType(0).get(), nullptr);
    for (int pass = 0; pass < 3 && m_provider.Update() != DataStatus::READY; ++pass) {
    }
    ASSERT_TRUE(m_pBits->IsLoaded());
    EXPECT_NE(m_provider.GetVarBitType(0)->GetBaseVar().get(), nullptr);
    const vmk::shared_ptr<VarBitType>& orphan = m_provider.GetVarBitType(1);
    ASSERT_NE(orphan.get(), nullptr);
    EXPECT_EQ(orphan->GetBaseVar().get(), nullptr);
    EXPECT_EQ(orphan->GetHighestBit(), 3) << "decoding went on after the missing base";
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("base variable 9"), std::string::npos) << Warnings()[0];
}

TEST_F(ConfigProviderTest, RegistrationSetsAndClearsTheListsBackReference)
{
    EXPECT_EQ(m_pVars->GetConfigProvider(), nullptr);
    {
        ConfigProvider provider;
        provider.SetVarTypeList(VarDomainType::FromId(0), m_pVars);
        provider.SetVarTypeList(VarDomainType::FromId(6), m_pVars);
        provider.SetTypeList(m_pUnderlays);
        EXPECT_EQ(m_pVars->GetConfigProvider(), &provider);
        EXPECT_EQ(m_pVars->GetVarDefaultValueSource(), &provider);
        // Replaced in one domain, still serving the other.
        auto other = vmk::make_shared<VarList>(zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_varFiles,
                                               &m_archive, ConfigTypeDescriptor::Get(47), &MakeVarType);
        provider.SetVarTypeList(VarDomainType::FromId(0), other);
        EXPECT_EQ(m_pVars->GetConfigProvider(), &provider);
        provider.SetVarTypeList(VarDomainType::FromId(6), other);
        EXPECT_EQ(m_pVars->GetConfigProvider(), nullptr) << "let go with its last slot";
        EXPECT_EQ(m_pVars.use_count(), 1);
    }
    EXPECT_EQ(m_pUnderlays->GetConfigProvider(), nullptr);
    EXPECT_EQ(m_pUnderlays.use_count(), 1);
}

using ConfigProviderDeathTest = ConfigProviderTest;

TEST_F(ConfigProviderDeathTest, OurOwnMistakesStopTheProgram)
{
    Register();
    m_provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);
    const VarDomainType stranger{4};
    EXPECT_DEATH(m_provider.GetVarType(&stranger, 0), "ConfigProvider: Unsupported var domain type: 4");
    EXPECT_DEATH(m_provider.Get<FloorOverlayType>(0), "ConfigProvider: Unknown config type: 4");
    EXPECT_DEATH(m_provider.SetTypeList(m_pUnderlays), "registered before the provider is ready");
    ConfigProvider fresh;
    auto misfiled = vmk::make_shared<ConfigTypeListWithLoader<FloorOverlayType>>(
        zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_underlayFiles, &m_archive, ConfigTypeDescriptor::Get(1),
        &FloorOverlayType::Create);
    EXPECT_DEATH(fresh.SetTypeList(misfiled), "list of type 1 registered as 4");
    EXPECT_DEATH(fresh.SetTypeList(m_pUnderlays), "registered with another provider");
}

} // namespace
