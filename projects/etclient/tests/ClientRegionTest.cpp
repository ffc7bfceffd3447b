#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/SpotAnimEntity.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/CollisionMap.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/gamepeer/PeerRegionMessages.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::Client;
using zun::ClientServices;
using zun::GroundObject;
using zun::GroundObjHighlight;
using zun::GroundObjList;
using zun::game::Coord;
using zun::test::BuildRebuildRegion;
using zun::test::BuildRebuildRegionInstanced;
using zun::test::PeerRegionBytes;
using zun::test::PeerRegionKeys;
using zun::test::PeerRegionTemplates;
using zun::test::PeerZoneTemplate;

using Square = std::pair<int32_t, int32_t>;
using Tile = std::tuple<int32_t, int32_t, int32_t>;

// What the scene was told, for the test to read.
struct SceneLog {
    struct Stack {
        int32_t m_height = 0;
        int32_t m_top = -1;
        int32_t m_second = -1;
        int32_t m_third = -1;
        int32_t m_highlightType = -1;
        uint64_t m_typecode = 0;
    };
    int32_t m_hooks = 0;
    std::map<Tile, Stack> m_stacks;
    std::vector<Tile> m_removed;
    std::vector<Tile> m_triggers;
};

class RecordingScene final : public zun::SceneService {
public:
    explicit RecordingScene(SceneLog& log) : m_log(log) {}
    void RunRegionRebuiltHooks(Client&) override { ++m_log.m_hooks; }
    // Tells the test which point was asked for.
    int32_t GetGroundHeight(int32_t fineX, int32_t fineZ, int32_t level) override
    {
        return fineX * 100000 + fineZ * 10 + level;
    }
    void SetGroundObjStack(int32_t level, int32_t x, int32_t z, int32_t height,
                           const vmk::shared_ptr<GroundObject>& top, uint64_t typecode,
                           const vmk::shared_ptr<GroundObject>& second, const vmk::shared_ptr<GroundObject>& third,
                           const GroundObjHighlight* pHighlight) override
    {
        SceneLog::Stack& stack = m_log.m_stacks[{level, x, z}];
        stack.m_height = height;
        stack.m_top = top ? top->m_id : -1;
        stack.m_second = second ? second->m_id : -1;
        stack.m_third = third ? third->m_id : -1;
        stack.m_highlightType = pHighlight != nullptr ? pHighlight->m_type : -1;
        stack.m_typecode = typecode;
    }
    void RemoveGroundObjStack(int32_t level, int32_t x, int32_t z) override
    {
        m_log.m_stacks.erase({level, x, z});
        m_log.m_removed.emplace_back(level, x, z);
    }
    void RunStackChangedTrigger(int32_t level, int32_t absoluteX, int32_t absoluteZ) override
    {
        m_log.m_triggers.emplace_back(level, absoluteX, absoluteZ);
    }

private:
    SceneLog& m_log;
};

std::vector<std::string> g_warnings;

class ClientRegionTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previousSink =
            zun::tidemark::g_gameServerWarnings.SetSink([](const char* message) { g_warnings.emplace_back(message); });
        ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        services.m_pScene = vmk::make_unique<RecordingScene>(m_scene);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        MarkCollisionMaps();
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        zun::tidemark::g_gameServerWarnings.SetSink(m_previousSink);
    }

    void Rebuild(bool instanced, const PeerRegionBytes& bytes)
    {
        CheckedPacket payload(bytes.data(), bytes.size());
        m_pClient->RebuildRegion(instanced, payload);
    }

    std::vector<Square> Squares() const
    {
        std::vector<Square> squares;
        for (const Client::MapSquare& square : m_pClient->GetRegionSquares()) {
            squares.emplace_back(square.m_squareX, square.m_squareZ);
        }
        return squares;
    }

    // Marks a tile of every level's collision map; a reset clears it.
    void MarkCollisionMaps()
    {
        for (int32_t level = 0; level < Client::LEVEL_COUNT; ++level) {
            m_pClient->GetCollisionMap(level)->AddFloorDecor(50, 50);
        }
    }
    // Whether every level's map was reset since the last mark; marks them
    // again.
    bool CollisionMapsWereReset()
    {
        bool reset = true;
        for (int32_t level = 0; level < Client::LEVEL_COUNT; ++level) {
            reset = reset && m_pClient->GetCollisionMap(level)->GetFlags(50, 50) == zun::CollisionMap::NOT_LOADED;
        }
        MarkCollisionMaps();
        return reset;
    }

    // A list entry with its own shared record.
    static vmk::shared_ptr<GroundObject> Obj(int32_t id, int32_t count)
    {
        return vmk::make_shared<GroundObject>(id, count);
    }

    SceneLog m_scene;
    std::unique_ptr<Client> m_pClient;
    zun::WarningChannel::Sink m_previousSink = nullptr;
};

// ---- Normal regions ----

struct NormalCase {
    const char* m_name;
    uint16_t m_zoneX;
    uint16_t m_zoneZ;
    bool m_specialArea;
    std::vector<Square> m_squares;
};

class NormalRegionTest : public ClientRegionTest, public testing::WithParamInterface<NormalCase> {};

TEST_P(NormalRegionTest, ListsTheSquaresAroundTheCentreXOuter)
{
    const NormalCase& c = GetParam();
    m_pClient->GetBuildArea().SetSpecialArea(c.m_specialArea);
    Rebuild(false, BuildRebuildRegion(c.m_zoneX, c.m_zoneZ, PeerRegionKeys(c.m_squares.size())));

    EXPECT_TRUE(g_warnings.empty()) << g_warnings.front();
    EXPECT_EQ(Squares(), c.m_squares);
    EXPECT_FALSE(m_pClient->IsRegionInstanced());
    // Keys are stored in the order of the squares, words as sent.
    const auto keys = PeerRegionKeys(c.m_squares.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const Client::MapSquare& square = m_pClient->GetRegionSquares()[i];
        for (int w = 0; w < 4; ++w) {
            EXPECT_EQ(square.m_locationKey[w], keys[i][w]) << "square " << i << " word " << w;
        }
    }
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD);
    EXPECT_EQ(m_pClient->GetMapBaseX(), (c.m_zoneX - 6) * 8);
    EXPECT_EQ(m_pClient->GetMapBaseZ(), (c.m_zoneZ - 6) * 8);
}

INSTANTIATE_TEST_SUITE_P(
    Centres, NormalRegionTest,
    testing::Values(NormalCase{"Centre400", 400, 400, false, {{49, 49}, {49, 50}, {50, 49}, {50, 50}}},
                    // The special area is only left out when the client is set for it.
                    NormalCase{"Centre388Plain",
                               388,
                               388,
                               false,
                               {{47, 47}, {47, 48}, {47, 49}, {48, 47}, {48, 48}, {48, 49}, {49, 47}, {49, 48}, {49, 49}}},
                    NormalCase{"Centre388Special", 388, 388, true, {{47, 47}, {47, 48}, {48, 47}, {48, 48}, {49, 48}}},
                    // Near the origin the lower bound truncates toward zero.
                    NormalCase{"Origin", 2, 3, false, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
                    NormalCase{"ThreeByThree",
                               12,
                               20,
                               false,
                               {{0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}}),
    [](const testing::TestParamInfo<NormalCase>& info) { return std::string(info.param.m_name); });

TEST_F(ClientRegionTest, LooksUpTheThreeGroupsOfEachSquareInTheMapArchive)
{
    zun::testcontent::ArchiveBuilder builder;
    const auto addGroup = [&](int32_t id, const char* name) {
        builder.AddFile(id, 0, zun::testcontent::Bytes{1, 2, 3});
        builder.Group(id).name = name;
    };
    addGroup(3, "m49_49");
    addGroup(4, "l49_49");
    addGroup(5, "e49_49");
    addGroup(7, "m50_50");
    zun::testcontent::MemoryLoader loader;
    loader.AddArchive(Client::MAP_ARCHIVE, builder);
    loader.SetMasterIndexFromIndexes();
    int32_t error = 0;
    vmk::shared_ptr<zun::tidemark::Xr4>* pSlot =
        loader.OpenArchive(Client::MAP_ARCHIVE, false, false, false, &error);
    ASSERT_TRUE(pSlot != nullptr && *pSlot);
    for (int i = 0; i < 3 && !(*pSlot)->HasIndex(); ++i) {
        loader.Update();
    }
    ASSERT_TRUE((*pSlot)->HasIndex());
    m_pClient->SetArchive(Client::MAP_ARCHIVE, *pSlot);

    Rebuild(false, BuildRebuildRegion(400, 400, PeerRegionKeys(4)));
    const auto& squares = m_pClient->GetRegionSquares();
    ASSERT_EQ(squares.size(), 4u);
    const auto groups = [&](size_t i) {
        return std::make_tuple(squares[i].m_terrainGroup, squares[i].m_locationsGroup, squares[i].m_environmentGroup);
    };
    EXPECT_EQ(groups(0), std::make_tuple(3, 4, 5));    // (49, 49)
    EXPECT_EQ(groups(1), std::make_tuple(-1, -1, -1)); // (49, 50)
    EXPECT_EQ(groups(3), std::make_tuple(7, -1, -1));  // (50, 50)
    m_pClient->SetArchive(Client::MAP_ARCHIVE, nullptr);
}

// ---- Refused region messages: nothing changes, a warning names the kind ----

struct RefusedCase {
    const char* m_name;
    bool m_instanced;
    PeerRegionBytes m_bytes;
};

PeerRegionTemplates OneZoneTemplates()
{
    PeerRegionTemplates templates;
    templates.m_zones[0][6][6] = PeerZoneTemplate{400, 400, 0, 0};
    return templates;
}

PeerRegionBytes Cut(PeerRegionBytes bytes, size_t drop)
{
    bytes.resize(bytes.size() - drop);
    return bytes;
}

class RefusedRegionTest : public ClientRegionTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedRegionTest, ChangesNothingAndWarns)
{
    // A region in place, with a ground object that a rebuild would move.
    Rebuild(false, BuildRebuildRegion(400, 400, PeerRegionKeys(4)));
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    m_pClient->GetGroundObjList(0, 50, 50).push_back(Obj(1, 1));
    const std::vector<Square> before = Squares();
    g_warnings.clear();

    const RefusedCase& c = GetParam();
    Rebuild(c.m_instanced, c.m_bytes);

    ASSERT_EQ(g_warnings.size(), 1u);
    const std::string kind = c.m_instanced ? "kind 86" : "kind 68";
    EXPECT_NE(g_warnings[0].find(kind), std::string::npos) << g_warnings[0];
    EXPECT_EQ(Squares(), before);
    EXPECT_FALSE(m_pClient->IsRegionInstanced());
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);
    EXPECT_EQ(m_pClient->GetMapBaseX(), 394 * 8);
    EXPECT_EQ(m_pClient->GetGroundObjList(0, 50, 50).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, RefusedRegionTest,
    testing::Values(RefusedCase{"NormalEmpty", false, {}},
                    RefusedCase{"NormalHeaderCut", false, {0x10, 0x01, 0x10}},
                    RefusedCase{"NormalLastKeyCut", false, Cut(BuildRebuildRegion(400, 404, PeerRegionKeys(6)), 1)},
                    // Fewer keys than squares: the tables would be written past their size.
                    RefusedCase{"NormalTooFewKeys", false, BuildRebuildRegion(400, 404, PeerRegionKeys(2))},
                    RefusedCase{"NormalTooManyKeys", false, BuildRebuildRegion(400, 404, PeerRegionKeys(5))},
                    // A key count far beyond what the payload holds.
                    RefusedCase{"NormalHugeKeyCount", false, {0x10, 0x01, 0x14, 0x01, 0xFF, 0xFF}},
                    RefusedCase{"InstancedHeaderCut", true, {0x90, 0x01, 0x01, 0x90}},
                    RefusedCase{"InstancedTemplatesCut", true,
                                Cut(BuildRebuildRegionInstanced(400, 400, 255, OneZoneTemplates(), {}), 40)},
                    RefusedCase{"InstancedKeyMissing", true,
                                BuildRebuildRegionInstanced(400, 400, 255, OneZoneTemplates(), {})},
                    RefusedCase{"InstancedKeyCut", true,
                                Cut(BuildRebuildRegionInstanced(400, 400, 255, OneZoneTemplates(), PeerRegionKeys(1)),
                                    3)}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.m_name); });

// ---- Instanced regions ----

TEST_F(ClientRegionTest, InstancedRegionListsEachSourceSquareOnceAndKeepsTheTemplates)
{
    PeerRegionTemplates templates;
    templates.m_zones[0][0][0] = PeerZoneTemplate{400, 408, 1, 3};
    templates.m_zones[0][0][1] = PeerZoneTemplate{401, 409, 0, 0}; // the same square (50, 51)
    templates.m_zones[1][12][12] = PeerZoneTemplate{8, 16, 2, 1};  // square (1, 2)
    templates.m_zones[2][5][5] = PeerZoneTemplate{1000, 16, 0, 0}; // source x 1000: empty
    templates.m_zones[3][12][0] = PeerZoneTemplate{799, 2047, 3, 2};
    Rebuild(true, BuildRebuildRegionInstanced(300, 200, 255, templates, PeerRegionKeys(3)));

    EXPECT_TRUE(g_warnings.empty()) << g_warnings.front();
    EXPECT_TRUE(m_pClient->IsRegionInstanced());
    EXPECT_EQ(Squares(), (std::vector<Square>{{50, 51}, {1, 2}, {99, 255}}));
    EXPECT_EQ(m_pClient->GetMapBaseX(), (300 - 6) * 8);
    EXPECT_EQ(m_pClient->GetMapBaseZ(), (200 - 6) * 8);

    const Client::ZoneTemplate& first = m_pClient->GetZoneTemplate(0, 0, 0);
    EXPECT_EQ(std::make_tuple(first.m_sourceZoneX, first.m_sourceZoneZ, first.m_sourceLevel, first.m_rotation),
              std::make_tuple(400, 408, 1, 3));
    const Client::ZoneTemplate& last = m_pClient->GetZoneTemplate(3, 12, 0);
    EXPECT_EQ(std::make_tuple(last.m_sourceZoneX, last.m_sourceZoneZ, last.m_sourceLevel, last.m_rotation),
              std::make_tuple(799, 2047, 3, 2));
    const Client::ZoneTemplate& far = m_pClient->GetZoneTemplate(2, 5, 5);
    EXPECT_TRUE(far.IsEmpty());
    EXPECT_EQ(std::make_tuple(far.m_sourceZoneZ, far.m_sourceLevel, far.m_rotation), std::make_tuple(-1, -1, -1));
    EXPECT_TRUE(m_pClient->GetZoneTemplate(1, 0, 0).IsEmpty());
}

TEST_F(ClientRegionTest, SkipByteDecidesWhetherAnUnchangedCentreRebuilds)
{
    const PeerRegionTemplates templates = OneZoneTemplates();
    Rebuild(true, BuildRebuildRegionInstanced(400, 400, 0, templates, PeerRegionKeys(1)));
    EXPECT_TRUE(CollisionMapsWereReset());

    // The same centre with skip byte 0: no rebuild.
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    Rebuild(true, BuildRebuildRegionInstanced(400, 400, 0, templates, PeerRegionKeys(1)));
    EXPECT_FALSE(CollisionMapsWereReset());
    EXPECT_EQ(m_scene.m_hooks, 1);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);

    // With 255 it rebuilds all the same.
    Rebuild(true, BuildRebuildRegionInstanced(400, 400, 255, templates, PeerRegionKeys(1)));
    EXPECT_TRUE(CollisionMapsWereReset());
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD);

    // A normal rebuild of the same centre always skips; -1 (as after a
    // login) lets it run.
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    Rebuild(false, BuildRebuildRegion(400, 400, PeerRegionKeys(4)));
    EXPECT_FALSE(CollisionMapsWereReset());
    m_pClient->GetBuildArea().ForgetLastRebuild();
    Rebuild(false, BuildRebuildRegion(400, 400, PeerRegionKeys(4)));
    EXPECT_TRUE(CollisionMapsWereReset());
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD);
}

// ---- Collision maps ----

TEST_F(ClientRegionTest, TheClientHoldsOneResetCollisionMapPerLevel)
{
    for (int32_t level = 0; level < Client::LEVEL_COUNT; ++level) {
        SCOPED_TRACE(level);
        const zun::CollisionMap* pMap = m_pClient->GetCollisionMap(level);
        ASSERT_NE(pMap, nullptr);
        EXPECT_EQ(pMap->GetWidth(), 104);
        EXPECT_EQ(pMap->GetHeight(), 104);
        EXPECT_EQ(pMap->GetFlags(0, 0), zun::CollisionMap::BORDER);
        EXPECT_EQ(pMap->GetFlags(98, 1), zun::CollisionMap::NOT_LOADED);
        EXPECT_EQ(pMap->GetFlags(98, 99), zun::CollisionMap::BORDER);
    }
    for (const int32_t level : {-1, 4, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(m_pClient->GetCollisionMap(level), nullptr) << level;
    }
    // Each level has its own.
    m_pClient->GetCollisionMap(2)->AddLoc(10, 10, 2, 2, true);
    EXPECT_EQ(m_pClient->GetCollisionMap(2)->GetFlags(11, 11), zun::CollisionMap::NOT_LOADED | 0x20100);
    EXPECT_EQ(m_pClient->GetCollisionMap(1)->GetFlags(11, 11), zun::CollisionMap::NOT_LOADED);

    // Logout starts them afresh.
    m_pClient->Logout();
    EXPECT_TRUE(CollisionMapsWereReset());
    EXPECT_EQ(m_pClient->GetCollisionMap(2)->GetFlags(11, 11), zun::CollisionMap::NOT_LOADED);
}

// ---- The shift of what the client holds ----

TEST_F(ClientRegionTest, RebuildShiftsEntitiesAndGroundObjectsByTheBaseChange)
{
    Rebuild(false, BuildRebuildRegion(400, 400, PeerRegionKeys(4)));
    ASSERT_EQ(m_pClient->GetMapBaseX(), 3152);

    auto pNpc = vmk::make_shared<zun::NPC>();
    pNpc->m_fineX = 50 * 128 + 64;
    pNpc->m_fineZ = 60 * 128 + 64;
    pNpc->m_routeX[0] = 50;
    pNpc->m_routeZ[0] = 60;
    pNpc->m_routeX[9] = 51;
    m_pClient->GetEntities().SetNpc(32767, pNpc);
    auto pPlayer = vmk::make_shared<zun::Player>();
    pPlayer->m_fineX = 10 * 128;
    pPlayer->m_routeZ[3] = 7;
    m_pClient->GetEntities().SetPlayer(2047, pPlayer);

    // Every level, each corner and a middle tile.
    const vmk::shared_ptr<GroundObject> kept = Obj(10, 1);
    const vmk::shared_ptr<GroundObject> dropped = Obj(11, 1);
    m_pClient->GetGroundObjList(3, 20, 30).push_back(kept);
    m_pClient->GetGroundObjList(3, 20, 30).push_back(Obj(12, 5));
    m_pClient->GetGroundObjList(0, 103, 0).push_back(Obj(13, 1)); // moves to (95, 8)
    m_pClient->GetGroundObjList(1, 0, 0).push_back(dropped);      // leaves the area
    m_pClient->GetGroundObjList(2, 103, 103).push_back(Obj(14, 1));
    // Leaves the area, and its tile takes the empty pile of (11, 42).
    m_pClient->GetGroundObjList(0, 3, 50).push_back(Obj(15, 1));

    // The centre moves one zone east and one zone south: the base moves by
    // (+8, -8).
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    Rebuild(false, BuildRebuildRegion(401, 399, PeerRegionKeys(4)));
    EXPECT_EQ(m_pClient->GetMapBaseX(), 3160);
    EXPECT_EQ(m_pClient->GetMapBaseZ(), 3144);
    // The highlights follow the new area.
    EXPECT_EQ(m_pClient->GetHighlightManager().GetOriginX(), 3160);
    EXPECT_EQ(m_pClient->GetHighlightManager().GetOriginZ(), 3144);

    EXPECT_EQ(pNpc->m_fineX, 42 * 128 + 64);
    EXPECT_EQ(pNpc->m_fineZ, 68 * 128 + 64);
    EXPECT_EQ(pNpc->m_routeX[0], 42);
    EXPECT_EQ(pNpc->m_routeZ[0], 68);
    EXPECT_EQ(pNpc->m_routeX[9], 43);
    EXPECT_EQ(pPlayer->m_fineX, 2 * 128);
    EXPECT_EQ(pPlayer->m_routeZ[3], 15);

    const GroundObjList& moved = m_pClient->GetGroundObjList(3, 12, 38);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].get(), kept.get()); // the same record, not a copy
    EXPECT_EQ(moved[1]->m_id, 12);
    ASSERT_EQ(m_pClient->GetGroundObjList(0, 95, 8).size(), 1u);
    EXPECT_EQ(m_pClient->GetGroundObjList(0, 95, 8)[0]->m_id, 13);
    EXPECT_EQ(m_pClient->GetGroundObjList(2, 95, 103).size(), 0u); // its source z 111 is outside
    EXPECT_EQ(dropped.use_count(), 1);                               // released by the list
    EXPECT_TRUE(m_pClient->GetGroundObjList(0, 3, 50).empty());
    size_t total = 0;
    for (int32_t level = 0; level < 4; ++level) {
        for (int32_t x = 0; x < 104; ++x) {
            for (int32_t z = 0; z < 104; ++z) {
                total += m_pClient->GetGroundObjList(level, x, z).size();
            }
        }
    }
    EXPECT_EQ(total, 3u);
}

// What is anchored to the area's tiles moves with its origin: spot
// animations on tiles (those pushed out go), the map flag (gone when pushed
// out), the camera and its focus; the tile under the pointer is forgotten.
TEST_F(ClientRegionTest, RebuildMovesTheTileAnchoredStateByTheBaseChange)
{
    Rebuild(false, BuildRebuildRegion(400, 400, PeerRegionKeys(4)));
    zun::ClientEntities& entities = m_pClient->GetEntities();
    const auto spotAt = [&](int32_t tileX, int32_t tileZ) {
        auto pSpot = vmk::make_shared<zun::SpotAnimEntity>(1, -1, 0, tileX * 128 + 64, tileZ * 128 + 64, 0, 0, 0);
        entities.AddSpotAnim(pSpot);
        return pSpot;
    };
    const vmk::shared_ptr<zun::SpotAnimEntity> pKept = spotAt(50, 60);
    spotAt(5, 60);   // x 5 - 8 leaves the area
    spotAt(50, 100); // z 100 + 8 leaves it
    const uint8_t flag[] = {20, 30};
    zun::tidemark::CheckedPacket flagMessage(flag, sizeof flag);
    ASSERT_EQ(m_pClient->HandleSetMapFlag(flagMessage), nullptr);
    m_pClient->GetCamera().SetDrawnX(40 * 128);
    m_pClient->GetCamera().SetDrawnZ(41 * 128 + 5);
    m_pClient->GetCamera().SetFocusX(42 * 128 + 64);
    m_pClient->GetCamera().SetFocusZ(43 * 128);
    m_pClient->GetInput().SetHoveredTileLevel(0);

    // The base moves by (+8, -8).
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    Rebuild(false, BuildRebuildRegion(401, 399, PeerRegionKeys(4)));

    ASSERT_EQ(entities.GetSpotAnims().size(), 1u);
    EXPECT_EQ(entities.GetSpotAnims()[0].get(), pKept.get());
    EXPECT_EQ(pKept->m_x, 42 * 128 + 64);
    EXPECT_EQ(pKept->m_z, 68 * 128 + 64);
    EXPECT_EQ(entities.GetMapFlagX(), 12);
    EXPECT_EQ(entities.GetMapFlagZ(), 38);
    EXPECT_EQ(m_pClient->GetCamera().GetDrawnX(), 32 * 128);
    EXPECT_EQ(m_pClient->GetCamera().GetDrawnZ(), 49 * 128 + 5);
    EXPECT_EQ(m_pClient->GetCamera().GetFocusX(), 34 * 128 + 64);
    EXPECT_EQ(m_pClient->GetCamera().GetFocusZ(), 51 * 128);
    EXPECT_EQ(m_pClient->GetInput().GetHoveredTileLevel(), -1);

    // Back by (-8, +8), then far away: the flag leaves the area and goes.
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    Rebuild(false, BuildRebuildRegion(400, 400, PeerRegionKeys(4)));
    EXPECT_EQ(entities.GetMapFlagX(), 20);
    EXPECT_EQ(entities.GetMapFlagZ(), 30);
    EXPECT_EQ(pKept->m_x, 50 * 128 + 64);
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    Rebuild(false, BuildRebuildRegion(408, 400, PeerRegionKeys(4)));
    EXPECT_EQ(entities.GetMapFlagX(), 0);
    EXPECT_EQ(entities.GetMapFlagZ(), 0);
    EXPECT_TRUE(entities.GetSpotAnims().empty());
}

// A camera the server has already put far out stops at the edge of what
// it can hold when the area moves again, instead of wrapping round.
TEST_F(ClientRegionTest, RebuildKeepsAFarCameraAtTheEdgeOfItsRange)
{
    Rebuild(false, BuildRebuildRegion(400, 400, PeerRegionKeys(4)));
    m_pClient->GetCamera().SetDrawnX(INT32_MIN + 100);
    m_pClient->GetCamera().SetDrawnZ(INT32_MAX - 100);
    m_pClient->GetCamera().SetFocusX(INT32_MIN + 100);
    m_pClient->GetCamera().SetFocusZ(INT32_MAX - 100);

    // The base moves by (+8, -8): 1024 fine units each way.
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    Rebuild(false, BuildRebuildRegion(401, 399, PeerRegionKeys(4)));

    EXPECT_EQ(m_pClient->GetCamera().GetDrawnX(), INT32_MIN);
    EXPECT_EQ(m_pClient->GetCamera().GetDrawnZ(), INT32_MAX);
    EXPECT_EQ(m_pClient->GetCamera().GetFocusX(), INT32_MIN);
    EXPECT_EQ(m_pClient->GetCamera().GetFocusZ(), INT32_MAX);
}

TEST_F(ClientRegionTest, ShiftTowardsTheOriginKeepsEveryListThatStaysInside)
{
    // A list on every tile of level 0, each naming its own tile; a shift
    // towards the origin must move each without overwriting one still to be
    // moved.
    Rebuild(false, BuildRebuildRegion(400, 400, PeerRegionKeys(4)));
    for (int32_t x = 0; x < 104; ++x) {
        for (int32_t z = 0; z < 104; ++z) {
            m_pClient->GetGroundObjList(0, x, z).push_back(Obj(x * 1000 + z, 1));
        }
    }
    // The base moves by (-8, -8): from the new base, old tile (x, z) is
    // tile (x + 8, z + 8).
    Rebuild(false, BuildRebuildRegion(399, 399, PeerRegionKeys(4)));
    for (int32_t x = 0; x < 104; ++x) {
        for (int32_t z = 0; z < 104; ++z) {
            const GroundObjList& list = m_pClient->GetGroundObjList(0, x, z);
            if (x < 8 || z < 8) {
                EXPECT_TRUE(list.empty()) << x << "," << z;
            } else {
                ASSERT_EQ(list.size(), 1u) << x << "," << z;
                EXPECT_EQ(list[0]->m_id, (x - 8) * 1000 + (z - 8));
            }
        }
    }
}

// The title screen's assets, loaded until released.
class LoadedTitle final : public zun::TitleScreenService {
public:
    bool AreAssetsLoaded() const override { return m_loaded; }
    void ReleaseAssets() override
    {
        m_loaded = false;
        ++m_releases;
    }
    bool m_loaded = true;
    int32_t m_releases = 0;
};

TEST_F(ClientRegionTest, EnteringTheMapBuildFromTheLoginUnloadsTheTitle)
{
    m_pClient = nullptr;
    ClientServices services;
    services.m_pAudio = vmk::make_unique<zun::AudioService>();
    services.m_pScene = vmk::make_unique<RecordingScene>(m_scene);
    auto pTitle = vmk::make_unique<LoadedTitle>();
    LoadedTitle* pTitleSeen = pTitle.get();
    services.m_pTitleScreen = std::move(pTitle);
    m_pClient = std::make_unique<Client>(nullptr, std::move(services));
    MarkCollisionMaps();

    m_pClient->SetState(Client::CLIENT_STATE_LOGIN);
    Rebuild(false, BuildRebuildRegion(400, 400, PeerRegionKeys(4)));
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD);
    EXPECT_EQ(pTitleSeen->m_releases, 1);
    EXPECT_EQ(m_scene.m_hooks, 1);
    EXPECT_TRUE(CollisionMapsWereReset());
    EXPECT_EQ(m_pClient->GetBuildArea().GetLastRebuildZoneX(), 400);
    EXPECT_EQ(m_pClient->GetBuildArea().GetLastRebuildZoneZ(), 400);

    // A rebuild during the map build stays in it.
    Rebuild(false, BuildRebuildRegion(404, 400, PeerRegionKeys(6)));
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD);
    EXPECT_TRUE(CollisionMapsWereReset());
    EXPECT_EQ(pTitleSeen->m_releases, 1);
}

// ---- Ground-object stacks ----

class GroundObjStackTest : public ClientRegionTest {
protected:
    void SetUp() override
    {
        ClientRegionTest::SetUp();
        m_pClient->GetBuildArea().SetMapBase(3200, 3300);
        m_pClient->SetCurrentLevel(2);
        // Unit values: 1000 for objects 2 to 5; object 1 has no record and
        // the default, 1.
        SetCosts({{2, 1000}, {3, 1000}, {4, 1000}, {5, 1000}});
    }
    void TearDown() override
    {
        zun::tidemark::ObjType::SetProvider(nullptr, nullptr, false, nullptr);
        ClientRegionTest::TearDown();
    }
    // Unit values for the objects of the test.
    void SetCosts(const std::vector<std::pair<int32_t, int32_t>>& costs)
    {
        for (const auto& [id, cost] : costs) {
            zun::testcontent::ObjFields fields;
            fields.cost = cost;
            m_config.Add(zun::tidemark::ConfigGroups::OBJ, id, zun::testcontent::ConfigRecord(fields));
        }
        zun::tidemark::ObjType::SetProvider(m_config.OpenLoaded(), nullptr, false, nullptr);
    }
    const SceneLog::Stack& StackAt(int32_t x, int32_t z)
    {
        const auto found = m_scene.m_stacks.find({2, x, z});
        if (found == m_scene.m_stacks.end()) {
            throw std::runtime_error("no stack");
        }
        return found->second;
    }

    zun::testcontent::ConfigArchive m_config;
};

struct StackCase {
    const char* m_name;
    // (id, count) in list order.
    std::vector<std::pair<int32_t, int32_t>> m_entries;
    int32_t m_top;
    int32_t m_second;
    int32_t m_third;
};

class GroundObjStackOrderTest : public GroundObjStackTest, public testing::WithParamInterface<StackCase> {};

TEST_P(GroundObjStackOrderTest, TopIsTheMostValuableThenTheFirstOtherIds)
{
    GroundObjList& list = m_pClient->GetGroundObjList(2, 7, 9);
    for (const auto& [id, count] : GetParam().m_entries) {
        list.push_back(Obj(id, count));
    }
    m_pClient->UpdateGroundObjStack(7, 9);

    const SceneLog::Stack& stack = StackAt(7, 9);
    EXPECT_EQ(stack.m_top, GetParam().m_top);
    EXPECT_EQ(stack.m_second, GetParam().m_second);
    EXPECT_EQ(stack.m_third, GetParam().m_third);
    EXPECT_EQ(list.back()->m_id, GetParam().m_top);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, GroundObjStackOrderTest,
    testing::Values(StackCase{"One", {{1, 5}}, 1, -1, -1},
                    // Two entries of one id: nothing second or third.
                    StackCase{"SameIdTwice", {{2, 1}, {2, 3}}, 2, -1, -1},
                    StackCase{"ValueBeatsCount", {{2, 1}, {1, 999}}, 2, 1, -1},
                    // Equal values keep their order: the later one is on top.
                    StackCase{"EqualValues", {{3, 2}, {4, 2}}, 4, 3, -1},
                    StackCase{"SecondAndThirdFromTheStart", {{5, 1}, {1, 50}, {5, 2}, {3, 3}, {4, 9}}, 4, 1, 5},
                    // 3 000 000 x 1000 passes 32 bits: 32-bit products would
                    // put the single object 3 on top.
                    StackCase{"HugeCountsNeed64Bits", {{2, 3000000}, {3, 1}}, 2, 3, -1},
                    StackCase{"LargestCounts", {{4, 2147483647}, {5, 2147483646}, {1, 2147483647}}, 4, 1, 5}),
    [](const testing::TestParamInfo<StackCase>& info) { return std::string(info.param.m_name); });

TEST_F(GroundObjStackTest, StackCarriesHeightTypecodeAndTheLowestHighlight)
{
    GroundObjList& list = m_pClient->GetGroundObjList(2, 7, 9);
    list.push_back(Obj(1, 1));
    list.push_back(Obj(2, 2));
    list.push_back(Obj(3, 3));
    list[0]->m_highlight = GroundObjHighlight{5, {}};
    list[2]->m_highlight = GroundObjHighlight{3, {}};
    m_pClient->UpdateGroundObjStack(7, 9);

    const SceneLog::Stack& stack = StackAt(7, 9);
    EXPECT_EQ(stack.m_highlightType, 3);
    EXPECT_EQ(stack.m_height, (7 * 128 + 64) * 100000 + (9 * 128 + 64) * 10 + 2);
    EXPECT_EQ(stack.m_typecode, zun::tidemark::TypeCode::Make(7, 9, 2, zun::tidemark::TypeCode::KIND_OBJECT, false, 0));
    EXPECT_EQ(m_scene.m_triggers, (std::vector<Tile>{{2, 3207, 3309}}));
}

TEST_F(GroundObjStackTest, EmptyListRemovesTheStackAndStillRunsTheTrigger)
{
    m_pClient->GetGroundObjList(2, 103, 0).push_back(Obj(1, 1));
    m_pClient->UpdateGroundObjStack(103, 0);
    ASSERT_EQ(m_scene.m_stacks.size(), 1u);

    m_pClient->GetGroundObjList(2, 103, 0).clear();
    m_pClient->UpdateGroundObjStack(103, 0);
    EXPECT_TRUE(m_scene.m_stacks.empty());
    EXPECT_EQ(m_scene.m_removed, (std::vector<Tile>{{2, 103, 0}}));
    EXPECT_EQ(m_scene.m_triggers.size(), 2u);
}

// ---- Instanced coordinates back to their source ----

struct TemplateCase {
    const char* m_name;
    uint32_t m_rotation;
    // Tile offset in the zone and the expected source offset.
    int32_t m_ox, m_oz, m_sourceOx, m_sourceOz;
};

class TemplateCoordTest : public ClientRegionTest, public testing::WithParamInterface<TemplateCase> {};

TEST_P(TemplateCoordTest, MapsTheTileIntoItsSourceZoneTurnedBack)
{
    const TemplateCase& c = GetParam();
    PeerRegionTemplates templates;
    templates.m_zones[1][2][3] = PeerZoneTemplate{400, 500, 0, c.m_rotation};
    // Centre zone (900, 900): base (7152, 7152), past the instanced limit.
    Rebuild(true, BuildRebuildRegionInstanced(900, 900, 255, templates, PeerRegionKeys(1)));
    ASSERT_TRUE(g_warnings.empty()) << g_warnings.front();

    const Coord in{1, 7152 + 2 * 8 + c.m_ox, 7152 + 3 * 8 + c.m_oz};
    const Coord out = m_pClient->GetTemplateCoord(in);
    EXPECT_EQ(out, (Coord{1, 400 * 8 + c.m_sourceOx, 500 * 8 + c.m_sourceOz}));
}

INSTANTIATE_TEST_SUITE_P(Rotations, TemplateCoordTest,
                         testing::Values(TemplateCase{"None", 0, 1, 2, 1, 2},
                                         // Rotation 1 turns back by three quarter turns.
                                         TemplateCase{"One", 1, 1, 2, 5, 1},
                                         TemplateCase{"Two", 2, 1, 2, 6, 5},
                                         TemplateCase{"Three", 3, 1, 2, 2, 6},
                                         TemplateCase{"ThreeCorner", 3, 7, 0, 0, 0}),
                         [](const testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.m_name); });

TEST_F(ClientRegionTest, TemplateCoordLeavesOtherCoordinatesAlone)
{
    // A normal region: unchanged whatever the coordinate.
    Rebuild(false, BuildRebuildRegion(900, 900, PeerRegionKeys(9)));
    ASSERT_TRUE(g_warnings.empty()) << g_warnings.front();
    EXPECT_EQ(m_pClient->GetTemplateCoord(Coord{0, 7200, 7200}), (Coord{0, 7200, 7200}));

    PeerRegionTemplates templates;
    templates.m_zones[0][0][0] = PeerZoneTemplate{400, 500, 0, 1};
    Rebuild(true, BuildRebuildRegionInstanced(900, 900, 255, templates, PeerRegionKeys(1)));
    const Coord cases[] = {
        {0, 6399, 7152},   // below the instanced limit
        {0, 7152 - 1, 7152}, // left of the area
        {0, 7152, 7152 + 104}, // beyond it
        {0, 7160, 7152},   // an empty zone
        {1, 7152, 7152},   // the zone's template is on level 0 only
        {7, 7152, 7152},   // no such level
    };
    for (const Coord& c : cases) {
        EXPECT_EQ(m_pClient->GetTemplateCoord(c), c) << c.ToString();
    }
    EXPECT_EQ(m_pClient->GetTemplateCoord(Coord{0, 7152, 7152}), (Coord{0, 3207, 4000}));
}

} // namespace
