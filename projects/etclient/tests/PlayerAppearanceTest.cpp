#include "projects/etclient/entities/PlayerAppearance.h"

#include "libs/heap/HeapInterface.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjTypeCustomisation.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/tests/EntityTestSupport.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/gamepeer/PeerNpcMessages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::Player;
using zun::PlayerAppearance;
using zun::entitytest::EntityRecords;
using zun::test::PeerUpdateWriter;

constexpr int32_t WORN_OBJECT = 7;
constexpr int32_t TEAM = 9;
// Worn like WORN_OBJECT, with other colours and no team.
constexpr int32_t OTHER_OBJECT = 8;

std::vector<std::string> g_appearanceWarnings;

// The fields of a block, written in the block's order.
struct Block {
    uint8_t gender = 0;
    int8_t skull = -1;
    int8_t prayer = 3;
    // Raw slot values (0 empty); slot 0 65535 is followed by the NPC id and
    // ends the slots.
    std::vector<uint32_t> slots = std::vector<uint32_t>(12, 0);
    uint16_t npcId = 0;
    uint8_t colours[5] = {1, 2, 3, 4, 5};
    uint16_t animations[7] = {808, 823, 819, 820, 821, 822, 65535};
    std::string name = "Ada";
    uint8_t combat = 99;
    uint16_t skillTotal = 1500;
    uint8_t hidden = 0;
    std::optional<uint16_t> mask;
    std::vector<std::vector<uint8_t>> customisations;

    std::vector<uint8_t> Bytes() const
    {
        PeerUpdateWriter w;
        w.U8(gender);
        w.U8(static_cast<uint8_t>(skull));
        w.U8(static_cast<uint8_t>(prayer));
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i] == 0) {
                w.U8(0);
                continue;
            }
            w.U16(slots[i]);
            if (i == 0 && slots[i] == 65535) {
                w.U16(npcId);
                break;
            }
        }
        for (const uint8_t colour : colours) {
            w.U8(colour);
        }
        for (const uint16_t animation : animations) {
            w.U16(animation);
        }
        w.Text(name);
        w.U8(combat);
        w.U16(skillTotal);
        w.U8(hidden);
        if (mask) {
            w.U16(*mask);
        }
        std::vector<uint8_t> bytes = w.Bytes();
        for (const auto& customisation : customisations) {
            bytes.insert(bytes.end(), customisation.begin(), customisation.end());
        }
        return bytes;
    }
};

class PlayerAppearanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_appearanceWarnings.clear();
        m_previousSink = zun::tidemark::g_gameServerWarnings.SetSink(
            [](const char* message) { g_appearanceWarnings.emplace_back(message); });
        zun::testcontent::ObjFields worn;
        worn.recolours = zun::testcontent::ObjFields::ValuePairs{{10, 20}, {30, 40}};
        worn.wearerGroup = TEAM;
        m_records.Obj(WORN_OBJECT, worn);
        zun::testcontent::ObjFields other;
        other.recolours = zun::testcontent::ObjFields::ValuePairs{{10, 50}, {30, 60}};
        m_records.Obj(OTHER_OBJECT, other);
        m_records.Serve();
        m_context.m_colourCounts = {10, 10, 10, 10, 10};
    }
    void TearDown() override
    {
        EntityRecords::Drop();
        zun::tidemark::g_gameServerWarnings.SetSink(m_previousSink);
    }

    bool Decode(const std::vector<uint8_t>& bytes)
    {
        CheckedPacket block(bytes.data(), bytes.size());
        return PlayerAppearance::Decode(m_player, block, m_context);
    }

    EntityRecords m_records;
    Player m_player;
    PlayerAppearance::DecodeContext m_context;
    zun::WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(PlayerAppearanceTest, DecodesKitsObjectsColoursAnimationsNameAndLevels)
{
    Block block;
    block.gender = 1;
    block.slots[0] = 256 + 5;
    block.slots[4] = 512 + WORN_OBJECT;
    block.hidden = 1;
    m_player.m_friendStatus = Player::MARK_YES;
    m_player.m_clanStatus = Player::MARK_NO;
    ASSERT_TRUE(Decode(block.Bytes()));

    ASSERT_NE(m_player.m_appearance, nullptr);
    const PlayerAppearance& appearance = *m_player.m_appearance;
    EXPECT_TRUE(appearance.m_female);
    EXPECT_EQ(appearance.m_slots[0], 261);
    EXPECT_EQ(appearance.m_slots[4], 512 + WORN_OBJECT);
    EXPECT_EQ(appearance.m_slots[1], 0);
    EXPECT_EQ(appearance.m_npcId, -1);
    EXPECT_EQ(appearance.m_colours, (PlayerAppearance::Colours{1, 2, 3, 4, 5}));
    EXPECT_FALSE(appearance.m_forceRefresh);
    EXPECT_EQ(m_player.m_skullIcon, -1);
    EXPECT_EQ(m_player.m_prayerIcon, 3);
    EXPECT_EQ(m_player.m_team, TEAM);
    EXPECT_EQ(m_player.m_readyAnim, 808);
    // One turn value serves both ways.
    EXPECT_EQ(m_player.m_turnLeftAnim, 823);
    EXPECT_EQ(m_player.m_turnRightAnim, 823);
    EXPECT_EQ(m_player.m_walkAnim, 819);
    EXPECT_EQ(m_player.m_walkRightAnim, 822);
    EXPECT_EQ(m_player.m_runAnim, -1);
    EXPECT_TRUE(m_player.HasNameAndAppearance());
    EXPECT_EQ(m_player.m_displayName, "Ada");
    EXPECT_EQ(m_player.m_combatLevel, 99);
    EXPECT_EQ(m_player.m_skillTotal, 1500);
    EXPECT_TRUE(m_player.m_hidden);
    EXPECT_EQ(m_player.m_friendStatus, Player::MARK_UNKNOWN);
    EXPECT_EQ(m_player.m_clanStatus, Player::MARK_UNKNOWN);

    // Staff in the live environment see hidden players; the same
    // appearance object is updated in place.
    const PlayerAppearance* pBefore = m_player.m_appearance.get();
    m_context.m_showHidden = true;
    ASSERT_TRUE(Decode(block.Bytes()));
    EXPECT_FALSE(m_player.m_hidden);
    EXPECT_EQ(m_player.m_appearance.get(), pBefore);
}

TEST_F(PlayerAppearanceTest, TransformedPlayerSendsTheNpcIdAndNoFurtherSlots)
{
    Block block;
    block.slots[0] = 65535;
    block.slots[3] = 512 + WORN_OBJECT; // not sent: the slots end at the NPC id
    block.npcId = 4321;
    ASSERT_TRUE(Decode(block.Bytes()));
    const PlayerAppearance& appearance = *m_player.m_appearance;
    EXPECT_EQ(appearance.m_npcId, 4321);
    EXPECT_EQ(appearance.m_slots, PlayerAppearance::Slots{});
    EXPECT_EQ(appearance.m_colours, (PlayerAppearance::Colours{1, 2, 3, 4, 5}));
    EXPECT_EQ(m_player.m_team, 0);
    EXPECT_EQ(m_player.m_displayName, "Ada");
}

TEST_F(PlayerAppearanceTest, ColourNotBelowItsTableSizeIsZero)
{
    m_context.m_colourCounts = {10, 3, 10, 6, 10};
    Block block;
    block.colours[1] = 3;
    block.colours[3] = 5;
    ASSERT_TRUE(Decode(block.Bytes()));
    EXPECT_EQ(m_player.m_appearance->m_colours, (PlayerAppearance::Colours{1, 0, 3, 5, 5}));
}

TEST_F(PlayerAppearanceTest, MaskBitFifteenAloneForcesARebuildWithoutRecords)
{
    Block block;
    block.slots[4] = 512 + WORN_OBJECT;
    block.mask = 0x8000;
    ASSERT_TRUE(Decode(block.Bytes()));
    EXPECT_TRUE(m_player.m_appearance->m_forceRefresh);
    EXPECT_EQ(m_player.m_appearance->m_customisations[4], nullptr);

    // Without a mask the flag is off and earlier customisations go.
    block.mask = uint16_t(1u << (12 - 4));
    block.customisations = {{0x01, 0xF1, 0x12, 0x34}};
    ASSERT_TRUE(Decode(block.Bytes()));
    ASSERT_NE(m_player.m_appearance->m_customisations[4], nullptr);
    block.mask.reset();
    block.customisations.clear();
    ASSERT_TRUE(Decode(block.Bytes()));
    EXPECT_FALSE(m_player.m_appearance->m_forceRefresh);
    EXPECT_EQ(m_player.m_appearance->m_customisations[4], nullptr);
}

TEST_F(PlayerAppearanceTest, CustomisationOfASlotWithoutAnObjectIsReadAndDropped)
{
    Block block;
    block.slots[2] = 256 + 1; // a kit
    block.slots[4] = 512 + WORN_OBJECT;
    block.mask = uint16_t((1u << (12 - 2)) | (1u << (12 - 4)));
    // Slot 2's record, then slot 4's: colour entry 1 becomes 0x1234.
    block.customisations = {{0x01, 0xF0, 0x77, 0x77}, {0x01, 0xF1, 0x12, 0x34}};
    ASSERT_TRUE(Decode(block.Bytes()));
    const PlayerAppearance& appearance = *m_player.m_appearance;
    EXPECT_EQ(appearance.m_customisations[2], nullptr);
    ASSERT_NE(appearance.m_customisations[4], nullptr);
    EXPECT_EQ(appearance.m_customisations[4]->colours, (vmk::vector<uint16_t>{20, 0x1234}));
    EXPECT_TRUE(g_appearanceWarnings.empty());
}

TEST_F(PlayerAppearanceTest, ShortOrCutBlockKeepsTheOldAppearanceAndWarns)
{
    Block good;
    good.slots[4] = 512 + WORN_OBJECT;
    ASSERT_TRUE(Decode(good.Bytes()));
    const PlayerAppearance* pBefore = m_player.m_appearance.get();

    Block other;
    other.name = "Someone else";
    other.combat = 3;
    other.mask = uint16_t(1u << (12 - 0));
    other.slots[0] = 512 + WORN_OBJECT;
    other.customisations = {{0x01, 0xF1, 0x12, 0x34}};
    const std::vector<uint8_t> full = other.Bytes();
    const std::vector<std::vector<uint8_t>> cuts = {
        {},
        {1, 2},
        std::vector<uint8_t>(full.begin(), full.begin() + 20),  // inside the colours
        std::vector<uint8_t>(full.begin(), full.end() - 1),     // inside the customisation
    };
    for (const auto& cut : cuts) {
        g_appearanceWarnings.clear();
        EXPECT_FALSE(Decode(cut)) << cut.size();
        EXPECT_EQ(g_appearanceWarnings.size(), 1u) << cut.size();
        EXPECT_EQ(m_player.m_appearance.get(), pBefore);
        EXPECT_EQ(m_player.m_displayName, "Ada");
        EXPECT_EQ(m_player.m_combatLevel, 99);
        EXPECT_EQ(m_player.m_appearance->m_slots[4], 512 + WORN_OBJECT);
    }
}

// A model builder may hold the customisations it built from. A block that
// repeats them keeps those very objects and allocates nothing; one that
// changes a value or the object under it makes a new one and leaves the held
// one as it was.
TEST_F(PlayerAppearanceTest, RepeatedCustomisationIsKeptAndAChangedOneIsNew)
{
    Block block;
    block.name = "A name past the inline room"; // the string lives on the heap
    block.slots[2] = 512 + WORN_OBJECT;
    block.slots[4] = 512 + WORN_OBJECT;
    block.mask = uint16_t((1u << (12 - 2)) | (1u << (12 - 4)));
    // Slot 2: colour entry 0 becomes 5; slot 4: entry 1 becomes 0x1234.
    block.customisations = {{0x01, 0xF0, 0x00, 0x05}, {0x01, 0xF1, 0x12, 0x34}};
    ASSERT_TRUE(Decode(block.Bytes()));
    const zun::PlayerAppearance::Customisations held = m_player.m_appearance->m_customisations;
    ASSERT_NE(held[2], nullptr);
    ASSERT_NE(held[4], nullptr);

    const std::vector<uint8_t> bytes = block.Bytes();
    CheckedPacket again(bytes.data(), bytes.size());
    zun::testing_support::HeapAllocationCounter counter(zun::GetHeapInterface()->GetCurrentAllocator());
    zun::GetHeapInterface()->PushAllocator(&counter);
    const bool decoded = PlayerAppearance::Decode(m_player, again, m_context);
    zun::GetHeapInterface()->PopAllocator();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(counter.GetCount(), 0);
    EXPECT_EQ(again.GetPos(), bytes.size());
    EXPECT_EQ(m_player.m_appearance->m_customisations, held);
    EXPECT_EQ(std::string(m_player.m_displayName), block.name);
    EXPECT_EQ(m_player.m_team, TEAM);

    block.slots[2] = 512 + OTHER_OBJECT;
    block.customisations[1] = {0x01, 0xF1, 0x43, 0x21};
    ASSERT_TRUE(Decode(block.Bytes()));
    const PlayerAppearance& appearance = *m_player.m_appearance;
    ASSERT_NE(appearance.m_customisations[2], held[2]);
    ASSERT_NE(appearance.m_customisations[4], held[4]);
    EXPECT_EQ(appearance.m_customisations[2]->colours, (vmk::vector<uint16_t>{5, 60}));
    EXPECT_EQ(appearance.m_customisations[4]->colours, (vmk::vector<uint16_t>{20, 0x4321}));
    EXPECT_EQ(held[2]->colours, (vmk::vector<uint16_t>{5, 40}));
    EXPECT_EQ(held[4]->colours, (vmk::vector<uint16_t>{20, 0x1234}));
    // No customisation bit: the slot's customisation goes.
    block.mask = uint16_t(1u << (12 - 4));
    block.customisations = {{0x01, 0xF1, 0x43, 0x21}};
    ASSERT_TRUE(Decode(block.Bytes()));
    EXPECT_EQ(m_player.m_appearance->m_customisations[2], nullptr);
    EXPECT_NE(m_player.m_appearance->m_customisations[4], nullptr);
}

TEST_F(PlayerAppearanceTest, NameWithoutItsTerminatorIsACutBlock)
{
    Block good;
    ASSERT_TRUE(Decode(good.Bytes()));
    Block other;
    other.name = "Someone else";
    std::vector<uint8_t> bytes = other.Bytes();
    // Gender, icons, twelve empty slots, colours and animations: 34 bytes,
    // then the name; cut two bytes into it.
    bytes.resize(34 + 2);
    EXPECT_FALSE(Decode(bytes));
    EXPECT_EQ(g_appearanceWarnings.size(), 1u);
    EXPECT_EQ(m_player.m_displayName, "Ada");
}

} // namespace
