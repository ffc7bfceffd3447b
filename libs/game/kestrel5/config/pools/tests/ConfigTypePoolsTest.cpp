// This program makes no record: every pool below must have been registered
// and given its storage before main by the pools unit alone.

#include "libs/game/kestrel5/config/AchievementType.h"
#include "libs/game/kestrel5/config/BASType.h"
#include "libs/game/kestrel5/config/CursorType.h"
#include "libs/game/kestrel5/config/DBTableType.h"
#include "libs/game/kestrel5/config/EffectAnimType.h"
#include "libs/game/kestrel5/config/EnumType.h"
#include "libs/game/kestrel5/config/FloorOverlayType.h"
#include "libs/game/kestrel5/config/FloorUnderlayType.h"
#include "libs/game/kestrel5/config/HeadbarType.h"
#include "libs/game/kestrel5/config/HitmarkType.h"
#include "libs/game/kestrel5/config/IDKType.h"
#include "libs/game/kestrel5/config/InvType.h"
#include "libs/game/kestrel5/config/LightType.h"
#include "libs/game/kestrel5/config/MSIType.h"
#include "libs/game/kestrel5/config/ParamType.h"
#include "libs/game/kestrel5/config/QuestType.h"
#include "libs/game/kestrel5/config/SkyBoxType.h"
#include "libs/game/kestrel5/config/WaterType.h"
#include "libs/game/kestrel5/config/WorldAreaType.h"
#include "libs/game/kestrel5/config/meltype/MapElementType.h"
#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/vmk/pool/MakeUniquePool.h"
#include "libs/vmk/pool/SharedUniquePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::MakeSharedPool;
using zun::SharedUniquePool;
using zun::shareduniquedebug::SharedPoolInfo;
namespace game = zun::game;

struct PoolCase {
    const char* typeName;
    int32_t capacity;
    void (*info)(SharedPoolInfo&, bool);
};

template <class T>
PoolCase CaseOf(const char* typeName)
{
    return {typeName, T::POOL_CAPACITY, &MakeSharedPool<T, T::POOL_CAPACITY>::GetSharedPoolInfo};
}

std::vector<PoolCase> ConfigPools()
{
    return {
        CaseOf<game::CursorType>("CursorType"),       CaseOf<game::FloorOverlayType>("FloorOverlayType"),
        CaseOf<game::FloorUnderlayType>("FloorUnderlayType"), CaseOf<game::HeadbarType>("HeadbarType"),
        CaseOf<game::LightType>("LightType"),         CaseOf<game::MSIType>("MSIType"),
        CaseOf<game::WaterType>("WaterType"),         CaseOf<game::SkyBoxType>("SkyBoxType"),
        CaseOf<game::VarBitType>("VarBitType"),       CaseOf<game::BASType>("BASType"),
        CaseOf<game::EffectAnimType>("EffectAnimType"), CaseOf<game::HitmarkType>("HitmarkType"),
        CaseOf<game::IDKType>("IDKType"),             CaseOf<game::InvType>("InvType"),
        CaseOf<game::WorldAreaType>("WorldAreaType"), CaseOf<game::MapElementType>("MapElementType"),
        CaseOf<game::AchievementType>("AchievementType"), CaseOf<game::DBTableType>("DBTableType"),
        CaseOf<game::DBRowType>("DBRowType"),         CaseOf<game::EnumType>("EnumType"),
        CaseOf<game::ParamType>("ParamType"),         CaseOf<game::QuestType>("QuestType"),
    };
}

TEST(ConfigTypePools, RegisteredOnceBeforeMainWithTheirCapacities)
{
    const std::vector<int32_t> capacities = {64, 128, 128, 32, 32, 32, 16, 16, 8192, 96, 256, 32, 32, 32, 1024, 2048, 256, 4, 128, 128, 640, 320};
    const std::vector<PoolCase> pools = ConfigPools();
    ASSERT_EQ(pools.size(), capacities.size());
    for (size_t i = 0; i < pools.size(); ++i) {
        const PoolCase& pool = pools[i];
        EXPECT_EQ(pool.capacity, capacities[i]) << pool.typeName;
        int registrations = 0;
        // The text of the registration function, as the compiler spells it.
        const std::string type = std::string("T = zun::game::") + pool.typeName;
        const std::string capacity = "CAPACITY = " + std::to_string(pool.capacity) + "]";
        for (uint64_t k = 0; k < SharedUniquePool::GetSharedPoolCount(); ++k) {
            const std::string name(SharedUniquePool::GetSharedPoolName(k).c_str());
            const size_t at = name.find(type);
            if (at == std::string::npos || (name[at + type.size()] != ';' && name[at + type.size()] != ',')) {
                continue;
            }
            EXPECT_EQ(name.find("static int zun::MakeSharedPool<"), 0u) << name;
            EXPECT_NE(name.find(">::RegisterThisSharedPool() ["), std::string::npos) << name;
            EXPECT_NE(name.find(capacity), std::string::npos) << name;
            ++registrations;
        }
        EXPECT_EQ(registrations, 1) << pool.typeName;
        SharedPoolInfo info;
        pool.info(info, true);
        EXPECT_EQ(info.m_capacity, pool.capacity) << pool.typeName;
        EXPECT_EQ(info.m_numInPool, 0) << pool.typeName;
        EXPECT_EQ(info.m_liveOverflow, 0) << pool.typeName;
        EXPECT_EQ(info.m_slotInUse.size(), uint64_t(pool.capacity)) << pool.typeName;
    }
    EXPECT_GT(SharedUniquePool::GetStorageBytes(), int64_t(8192 * sizeof(game::VarBitType)));
}

// The map elements' polygons come from a unique pool of 256 of their own.
TEST(ConfigTypePools, ThePolygonPoolIsRegisteredBeforeMain)
{
    int registrations = 0;
    for (uint64_t k = 0; k < SharedUniquePool::GetUniquePoolCount(); ++k) {
        const std::string name(SharedUniquePool::GetUniquePoolName(k).c_str());
        // gcc ends the template argument with ';', clang with ','.
        const std::string type = "T = zun::game::MapElementType::Polygon";
        const size_t at = name.find(type);
        if (at != std::string::npos && (name[at + type.size()] == ';' || name[at + type.size()] == ',')) {
            EXPECT_NE(name.find("CAPACITY = 256]"), std::string::npos) << name;
            ++registrations;
        }
    }
    EXPECT_EQ(registrations, 1);
    SharedPoolInfo info;
    zun::MakeUniquePool<game::MapElementType::Polygon, 256>::GetUniquePoolInfo(info, true);
    EXPECT_EQ(info.m_capacity, 256);
    EXPECT_EQ(info.m_numInPool, 0);
}

TEST(ConfigTypePools, RecordsGoBackAndTheShutdownCheckPasses)
{
    {
        vmk::shared_ptr<game::WaterType> water = game::WaterType::Create(nullptr, 3);
        vmk::shared_ptr<game::VarBitType> bits = game::VarBitType::Create(nullptr, 4);
        SharedPoolInfo info;
        MakeSharedPool<game::WaterType, 16>::GetSharedPoolInfo(info, false);
        EXPECT_EQ(info.m_numInPool, 1);
        EXPECT_EQ(water->GetMyID(), 3);
        EXPECT_EQ(bits->GetMyID(), 4);
    }
    SharedUniquePool::CheckAllPools();
}

// A full pool serves further records from the heap and counts them.
TEST(ConfigTypePools, TheThirtyThirdLiveHitmarkComesFromTheHeap)
{
    using Pool = MakeSharedPool<game::HitmarkType, 32>;
    const int64_t overflowBefore = SharedUniquePool::GetOverflowBytes(true);
    {
        std::vector<vmk::shared_ptr<game::HitmarkType>> records;
        for (int32_t id = 0; id < 32; ++id) {
            records.push_back(game::HitmarkType::Create(nullptr, id));
        }
        SharedPoolInfo info;
        Pool::GetSharedPoolInfo(info, false);
        EXPECT_EQ(info.m_numInPool, 32);
        EXPECT_EQ(info.m_liveOverflow, 0);
        EXPECT_EQ(SharedUniquePool::GetOverflowBytes(true), overflowBefore);

        records.push_back(game::HitmarkType::Create(nullptr, 32));
        Pool::GetSharedPoolInfo(info, false);
        EXPECT_EQ(info.m_numInPool, 32);
        EXPECT_EQ(info.m_liveOverflow, 1);
        EXPECT_GT(SharedUniquePool::GetOverflowBytes(true), overflowBefore);
        EXPECT_EQ(records.back()->GetMyID(), 32);
        EXPECT_EQ(records.back()->shared_from_this().get(), records.back().get());
    }
    SharedPoolInfo info;
    Pool::GetSharedPoolInfo(info, false);
    EXPECT_EQ(info.m_numInPool, 0);
    EXPECT_EQ(info.m_liveOverflow, 0);
    EXPECT_EQ(SharedUniquePool::GetOverflowBytes(true), overflowBefore);
}

using ConfigTypePoolsDeathTest = ::testing::Test;

TEST_F(ConfigTypePoolsDeathTest, ARecordStillAliveFailsTheShutdownCheck)
{
    EXPECT_DEATH(
        {
            vmk::shared_ptr<game::HeadbarType> kept = game::HeadbarType::Create(nullptr, 1);
            SharedUniquePool::CheckAllPools();
        },
        "");
}

} // namespace
