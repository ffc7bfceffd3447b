#include "libs/game/kestrel5/network/protocol/ClientProt.h"
#include "libs/game/kestrel5/network/protocol/ProtocolTables.h"
#include "libs/game/kestrel5/network/protocol/ServerProt.h"
#include "libs/game/kestrel5/network/protocol/SparseProt.h"
#include "libs/game/kestrel5/network/protocol/ZoneProt.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using zun::game::ClientProt;
using zun::game::ServerProt;
using zun::game::SparseProt;
using zun::game::SparseProtLookup;
using zun::game::ZoneProt;

// Every entry i holds opcode i, the family is complete, and the lookup kept
// its storage inline (building the tables took no heap memory).
template <class LOOKUP>
void ExpectDenseFamily(const LOOKUP& lookup, size_t count)
{
    ASSERT_EQ(lookup.size(), count);
    EXPECT_EQ(lookup.capacity(), count) << "the lookup spilled to the heap";
    for (size_t i = 0; i < lookup.size(); ++i) {
        ASSERT_NE(lookup[i], nullptr);
        EXPECT_EQ(lookup[i]->GetOpcode(), static_cast<int32_t>(i));
    }
}

TEST(ProtocolTables, DenseFamiliesAreCompleteAndInOpcodeOrder)
{
    ExpectDenseFamily(ClientProt::m_typeLookup, 126);
    ExpectDenseFamily(ServerProt::m_typeLookup, 195);
    ExpectDenseFamily(ZoneProt::m_typeLookup, 15);
}

// Spot values of each size table: both ends, the fixed-size extremes and a
// few from the middle of the rows, where a transposed row would show.
TEST(ProtocolTables, SizesFollowTheTables)
{
    const std::pair<int32_t, int32_t> clientSizes[] = {
        {0, 0}, {1, -2}, {12, 16}, {30, 15}, {44, 17}, {57, 0}, {78, 18}, {99, 18}, {102, 15}, {125, -2},
    };
    for (auto [opcode, size] : clientSizes) {
        EXPECT_EQ(ClientProt::m_typeLookup[opcode]->GetSize(), size) << "client " << opcode;
    }
    const std::pair<int32_t, int32_t> serverSizes[] = {
        {0, -2}, {15, 11}, {57, 21}, {58, 28}, {65, 25}, {87, 23}, {90, 32}, {91, 29}, {137, 9}, {194, 0},
    };
    for (auto [opcode, size] : serverSizes) {
        EXPECT_EQ(ServerProt::m_typeLookup[opcode]->GetSize(), size) << "server " << opcode;
    }
    int32_t largestFixed = -1;
    for (const ServerProt* pDefinition : ServerProt::m_typeLookup) {
        largestFixed = std::max(largestFixed, pDefinition->GetSize());
    }
    EXPECT_EQ(largestFixed, 32);
    const int32_t zoneSizes[] = {-1, 2, -1, 7, 5, 3, 20, 11, 7, 7, 10, 11, 21, 5, -1};
    for (int32_t opcode = 0; opcode < ZoneProt::COUNT; ++opcode) {
        EXPECT_EQ(ZoneProt::m_typeLookup[opcode]->GetSize(), zoneSizes[opcode]) << "zone " << opcode;
    }
}

TEST(ProtocolTables, HandlersAreEmptyAndNumbersZero)
{
    for (const ServerProt* pDefinition : ServerProt::m_typeLookup) {
        EXPECT_FALSE(pDefinition->HasHandler()) << pDefinition->GetOpcode();
        EXPECT_TRUE(pDefinition->AreNumbersZero()) << pDefinition->GetOpcode();
    }
    for (const ZoneProt* pDefinition : ZoneProt::m_typeLookup) {
        EXPECT_FALSE(pDefinition->HasHandler()) << pDefinition->GetOpcode();
    }
}

TEST(ProtocolTables, SparseFamilyHoldsExactlyItsTwelveOpcodes)
{
    const std::map<int32_t, int32_t> expected = {
        {14, 0}, {15, -1}, {16, -2}, {19, -2}, {23, 4}, {24, -1}, {26, 0}, {27, 0}, {28, -2}, {29, -2}, {30, -2}, {31, 4},
    };
    EXPECT_EQ(SparseProt::m_typeLookup.GetCount(), 12);
    for (int32_t opcode = -1; opcode < 64; ++opcode) {
        const SparseProt* pDefinition = SparseProt::m_typeLookup.Find(opcode);
        const auto it = expected.find(opcode);
        if (it == expected.end()) {
            EXPECT_EQ(pDefinition, nullptr) << opcode;
        } else {
            ASSERT_NE(pDefinition, nullptr) << opcode;
            EXPECT_EQ(pDefinition->GetOpcode(), opcode);
            EXPECT_EQ(pDefinition->GetSize(), it->second) << opcode;
        }
    }
    EXPECT_EQ(SparseProt::m_typeLookup.Find(18), nullptr);
    EXPECT_EQ(SparseProt::m_typeLookup.Find(20), nullptr);
}

TEST(ProtocolTables, LabelsHaveTheirIdsAndEmptyTexts)
{
    const auto labels = zun::game::GetProtLabels();
    ASSERT_EQ(labels.size(), 4u);
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].GetId(), static_cast<int32_t>(i));
        EXPECT_TRUE(labels[i].GetText().empty());
    }
}

// The sparse map apart from the tables: keys that share a bucket (14 and 27
// modulo 13) chain, and setting a present key replaces its entry.
TEST(SparseProtLookup, CollidingKeysChainAndSetReplaces)
{
    SparseProtLookup lookup;
    const auto* pA = reinterpret_cast<const SparseProt*>(0x10);
    const auto* pB = reinterpret_cast<const SparseProt*>(0x20);
    const auto* pC = reinterpret_cast<const SparseProt*>(0x30);
    lookup.Set(14, pA);
    lookup.Set(27, pB);
    EXPECT_EQ(lookup.Find(14), pA);
    EXPECT_EQ(lookup.Find(27), pB);
    EXPECT_EQ(lookup.Find(1), nullptr);
    lookup.Set(14, pC);
    EXPECT_EQ(lookup.Find(14), pC);
    EXPECT_EQ(lookup.GetCount(), 2);
}

TEST(ProtocolTablesDeathTest, DefinitionOutOfOrderStopsWithTheFamilysMessage)
{
    EXPECT_DEATH(ClientProt(5, 0), "ClientProt creation error");
    EXPECT_DEATH(ServerProt(0, 0), "ServerProt creation error");
    EXPECT_DEATH(ZoneProt(200, 0), "ZoneProt creation error");
}

} // namespace
