// The models built from an appearance, over records and model files served
// from memory: the colours recolour only inside their palettes, a
// sequence's weapon override shows without changing the worn slots, the
// player's model takes its spot animation and tint, and the chat head
// merges the kits' head models.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigModelFiles.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/entities/PlayerRecolourTables.h"
#include "projects/etclient/tests/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace zun {
namespace {

using entitytest::EntityRecords;

constexpr int32_t BODY_KIT = 0;
constexpr int32_t BODY_MODEL = 10;
constexpr int32_t HEAD_MODEL = 11;
constexpr int32_t SWORD = 1;
constexpr int32_t SWORD_MODEL = 12;
constexpr int32_t SWING = 5;
// Set 1's first source colour: the kit's models carry it.
constexpr uint16_t SKIN = 6798;

testcontent::ModelDesc Triangle(int32_t x, uint16_t colour)
{
    testcontent::ModelDesc desc;
    desc.vertices = {{x, 0, 0}, {x + 32, 0, 0}, {x, -64, 32}};
    desc.faces = {{0, 1, 2, colour}};
    return desc;
}

class PlayerAppearanceModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerRecolourTables::Install();
        PlayerAppearance::ClearModelCache();
        tidemark::ConfigModelFiles::ResetWarnings();
        testcontent::ClientIdkFields kit;
        kit.bodyPart = 0;
        kit.models = std::vector<uint16_t>{BODY_MODEL};
        kit.headModels[0] = HEAD_MODEL;
        testcontent::ObjFields sword;
        sword.wornPrimary0 = testcontent::ObjFields::Worn{SWORD_MODEL};
        testcontent::SeqFields swing;
        swing.overrideSlot3 = uint16_t(PlayerAppearance::OBJECT_BASE + SWORD);
        m_records.Idk(BODY_KIT, kit)
            .Obj(SWORD, sword)
            .Seq(SWING, swing)
            .Model(BODY_MODEL, Triangle(0, SKIN))
            .Model(HEAD_MODEL, Triangle(100, SKIN))
            .Model(SWORD_MODEL, Triangle(200, 300));
        m_records.Serve();
    }
    void TearDown() override
    {
        PlayerAppearance::ClearModelCache();
        EntityRecords::Drop();
    }

    static PlayerAppearance WithColour(int32_t colour)
    {
        PlayerAppearance appearance;
        PlayerAppearance::Slots slots = {};
        slots[8] = PlayerAppearance::KIT_BASE + BODY_KIT;
        appearance.Set(&slots, {colour, 0, 0, 0, 0}, false, -1, {});
        return appearance;
    }

    EntityRecords m_records;
};

TEST_F(PlayerAppearanceModelTest, ColoursRecolourOnlyInsideTheirPalette)
{
    const vmk::vector<uint16_t>& palette = PlayerRecolourTables::GetLive(0).m_palettes[0];
    ASSERT_GT(palette.size(), 2u);
    struct Case {
        int32_t colour;
        uint16_t expected;
    };
    // Below 0 and at the palette's length the source colour stays.
    for (const Case c : {Case{2, palette[2]}, Case{0, palette[0]}, Case{-1, SKIN},
                         Case{int32_t(palette.size()), SKIN}, Case{INT32_MIN, SKIN}}) {
        const PlayerAppearance appearance = WithColour(c.colour);
        const vmk::shared_ptr<tidemark::ModelUnlit> head = appearance.GetHeadModel();
        ASSERT_NE(head, nullptr) << c.colour;
        ASSERT_EQ(head->m_faceCount, 1) << c.colour;
        EXPECT_EQ((*head->m_faceColours)[0], c.expected) << c.colour;
    }
}

TEST_F(PlayerAppearanceModelTest, AWeaponOverrideShowsWithoutChangingTheWornSlots)
{
    PlayerAppearance appearance = WithColour(0);
    const PlayerAppearance::Slots before = appearance.m_slots;
    const vmk::shared_ptr<tidemark::ModelLit> plain = appearance.GetModel(nullptr, 0, nullptr, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_faceCount, 1);
    // Unposed, the cached model itself.
    EXPECT_EQ(appearance.GetModel(nullptr, 0, nullptr, 0), plain);

    const vmk::shared_ptr<tidemark::SeqType> swing = tidemark::SeqType::Get(SWING);
    const vmk::shared_ptr<tidemark::ModelLit> swinging = appearance.GetModel(swing.get(), 0, nullptr, 0);
    ASSERT_NE(swinging, nullptr);
    EXPECT_EQ(swinging->m_faceCount, 2);
    EXPECT_EQ(appearance.m_slots, before);
    // The override's model has its own key: the plain one is still cached.
    EXPECT_EQ(appearance.GetModel(nullptr, 0, nullptr, 0), plain);
}

TEST_F(PlayerAppearanceModelTest, ARefreshWithTheForceFlagDropsTheCachedBody)
{
    PlayerAppearance appearance = WithColour(0);
    const vmk::shared_ptr<tidemark::ModelLit> first = appearance.GetModel(nullptr, 0, nullptr, 0);
    ASSERT_NE(first, nullptr);
    appearance.m_forceRefresh = true;
    appearance.Refresh();
    const vmk::shared_ptr<tidemark::ModelLit> second = appearance.GetModel(nullptr, 0, nullptr, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
}

TEST_F(PlayerAppearanceModelTest, ThePlayersModelCarriesTheTintOnlyInsideItsCycles)
{
    Player player;
    player.m_appearance = vmk::make_shared<PlayerAppearance>(WithColour(0));
    player.m_tintAmount = 90;
    player.m_tintHue = 7;
    player.m_tintStartCycle = 0;
    player.m_tintEndCycle = 1000;
    const vmk::shared_ptr<tidemark::ModelLit> tinted = player.GetModel();
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->m_tintEnabled, 90);
    EXPECT_EQ(tinted->m_tint[0], 7);
    EXPECT_TRUE(tinted->m_padAabb);
    // The marker and tint went onto a copy, not the cached body.
    const vmk::shared_ptr<tidemark::ModelLit> body = player.m_appearance->GetModel(nullptr, 0, nullptr, 0);
    EXPECT_NE(tinted, body);
    EXPECT_EQ(body->m_tintEnabled, 0);

    player.m_tintStartCycle = 5;
    const vmk::shared_ptr<tidemark::ModelLit> later = player.GetModel();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->m_tintEnabled, 0);

    Player bare;
    EXPECT_EQ(bare.GetModel(), nullptr);
}

} // namespace
} // namespace zun
