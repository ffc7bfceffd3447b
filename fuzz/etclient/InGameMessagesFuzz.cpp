// Any bytes as a stream of server messages applied to a client in the game:
// a region built around a local player, the null services except a scene
// that holds locations on the build area's layers and places and removes
// them (with their blocking), and object and location records served from
// memory. An entry is a kind byte, then, for a kind byte below 0xF0, a
// 16-bit big-endian length and the payload; a kind byte of 0xF0 or more is
// a tick: the location changes' step and the effects' walk. As in the
// client, a tick also follows every 100 messages and ends the input.
//
// The set-up is made once; at the end of every input the build area goes
// back to it (changes, piles, effects, collision maps, the scene, the region
// and the local player's place), the NPCs and players the input made go and
// the rest of the session (chat, friends chat, variables, inventories,
// interfaces) is reset, so the next input meets what the set-up made and a
// saved input reproduces alone. The record caches start full. An input thus
// frees what it allocated: libFuzzer runs an input that keeps more blocks
// than it frees a second time and then scans the whole heap for leaks,
// which cost more than the input itself. A message that starts a region rebuild
// has its map build done before the next one; one that leaves the game
// (a logout, a world switch) is followed by the game again.
//
// The promises: a message reads inside its payload; the pending changes
// stay inside the build area, one per slot, none left ended behind a step
// unless its previous location's models are not loaded, and each applied
// one is what its slot of the scene holds; every pile stays within its cap
// and in ascending value.

#include "fuzz/FuzzCheck.h"
#include "fuzz/etclient/EntityFuzz.h"
#include "fuzz/etclient/FuzzClient.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarPlayerType.h"
#include "libs/tidemark/sv2lib/constants/LocShape.h"
#include "platform/uikit/openurl/SystemURLOpener.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "projects/etclient/state/CollisionMap.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/gamepeer/PeerRegionMessages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

using zun::Client;
using zun::LocSlot;
using zun::fuzz::Check;

constexpr uint16_t CENTRE_ZONE = 400;
constexpr int32_t LOCAL_INDEX = 1;
constexpr int32_t RECORD_COUNT = 8;
constexpr uint8_t TICK_KIND = 0xF0;

int64_t FixedClock()
{
    return 1000000;
}

// A location type's models never load for these ids.
bool ModelsLoad(int32_t locId)
{
    return locId % 11 != 10;
}

// The scene of the build area: a location on some slots of every layer,
// with a shape of the layer, and what the location changes put there since.
class FuzzWorld final : public zun::SceneService {
public:
    struct Tile {
        int32_t m_level, m_x, m_z;
    };

    // A new scene: every slot changed since goes back to what it held.
    void Reset()
    {
        for (const uint32_t key : m_changedKeys) {
            m_changed[key].m_state = SlotState::SET_UP;
        }
        m_changedKeys.clear();
    }
    // Whether a location was placed or removed (and so the collision maps
    // changed) since the last call.
    bool TakeCollisionChanged() { return std::exchange(m_collisionChanged, false); }

    // The tiles whose piles may hold objects: every object added runs the
    // added trigger, and a rebuild moves the piles with the area.
    const std::vector<Tile>& GetPileTiles()
    {
        FollowBase();
        return m_pileTiles;
    }
    void ForgetPileTiles()
    {
        for (const Tile& tile : m_pileTiles) {
            m_pileTileSeen[TileIndex(tile)] = false;
        }
        m_pileTiles.clear();
    }
    void RunGroundObjTrigger(int32_t trigger, int32_t level, int32_t absoluteX, int32_t absoluteZ,
                             const vmk::shared_ptr<zun::GroundObject>&, int32_t, int32_t) override
    {
        FollowBase();
        const int32_t x = absoluteX - m_pClient->GetMapBaseX();
        const int32_t z = absoluteZ - m_pClient->GetMapBaseZ();
        if (trigger == Client::GROUND_OBJ_ADDED_TRIGGER && uint32_t(x) < uint32_t(Client::BUILD_AREA_SIZE) &&
            uint32_t(z) < uint32_t(Client::BUILD_AREA_SIZE)) {
            NotePileTile(Tile{level, x, z});
        }
    }
    // A rebuild moves the client's piles with its base (dropping those that
    // leave the area); the tiles noted here follow when next looked at. One
    // shift over several rebuilds keeps at least every tile the client kept.
    void FollowBase()
    {
        const int32_t dx = m_pClient->GetMapBaseX() - m_baseX;
        const int32_t dz = m_pClient->GetMapBaseZ() - m_baseZ;
        if (dx == 0 && dz == 0) {
            return;
        }
        m_baseX = m_pClient->GetMapBaseX();
        m_baseZ = m_pClient->GetMapBaseZ();
        std::vector<Tile> tiles = m_pileTiles;
        ForgetPileTiles();
        for (Tile tile : tiles) {
            tile.m_x -= dx;
            tile.m_z -= dz;
            if (uint32_t(tile.m_x) < uint32_t(Client::BUILD_AREA_SIZE) &&
                uint32_t(tile.m_z) < uint32_t(Client::BUILD_AREA_SIZE)) {
                NotePileTile(tile);
            }
        }
    }

    bool GetLocAt(int32_t level, int32_t x, int32_t z, int32_t layer, LocSlot& slot) override
    {
        const uint32_t key = Key(level, x, z, layer);
        if (key < SLOT_KEYS && m_changed[key].m_state != SlotState::SET_UP) {
            if (m_changed[key].m_state == SlotState::REMOVED) {
                return false;
            }
            slot = m_changed[key].m_slot;
            return true;
        }
        if ((x * 3 + z * 5 + layer + level) % 4 != 0) {
            return false;
        }
        static constexpr int32_t FIRST_SHAPE[4] = {0, 4, 10, 22};
        static constexpr int32_t SHAPES[4] = {4, 5, 2, 1};
        slot = LocSlot{(x + z + layer) % RECORD_COUNT, (x ^ z) & 3, FIRST_SHAPE[layer] + (x + z) % SHAPES[layer]};
        return true;
    }
    bool AreLocModelsReady(int32_t locId, int32_t) override { return ModelsLoad(locId); }
    int32_t GetTileFlags(int32_t level, int32_t x, int32_t z) override
    {
        return level == 1 && (x + z) % 9 == 0 ? 2 : 0;
    }
    void RemoveLoc(int32_t level, int32_t x, int32_t z, int32_t layer) override
    {
        Change(Key(level, x, z, layer), SlotState::REMOVED, LocSlot{});
    }
    bool PlaceLoc(int32_t level, int32_t renderLevel, int32_t x, int32_t z, int32_t locId, int32_t rotation,
                  int32_t shape, zun::CollisionMap& collision, zun::LocInfo& placed) override
    {
        Check(renderLevel == level || renderLevel == level + 1);
        const int32_t layer = zun::tidemark::LocShape::GetLayer(shape);
        Change(Key(level, x, z, layer), SlotState::PLACED, LocSlot{locId, rotation, shape});
        // The blocking, as the map build places it.
        const auto pType = zun::tidemark::LocType::Get(locId);
        if (pType->blockWalk != 0 && layer == 2) {
            const bool turned = (rotation & 1) != 0;
            collision.AddLoc(x, z, turned ? pType->sizeZ : pType->sizeX, turned ? pType->sizeX : pType->sizeZ,
                             pType->blockRange);
        } else if (pType->blockWalk != 0 && layer == 0) {
            collision.AddWall(x, z, shape, rotation, pType->blockRange);
        } else if (pType->blockWalk == 1 && layer == 3) {
            collision.AddFloorDecor(x, z);
        }
        placed = zun::LocInfo{level, x, z, layer, pType};
        return true;
    }
    int32_t GetGroundHeight(int32_t fineX, int32_t fineZ, int32_t) override { return -((fineX ^ fineZ) & 1023); }
    vmk::shared_ptr<zun::tidemark::ModelLit> GetLocModel(int32_t locId, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                         int32_t) override
    {
        return (locId & 1) != 0 ? zun::tidemark::ModelLit::Create() : nullptr;
    }
    int32_t GetEffectAnimSeqId(int32_t effectId) override { return effectId % 5 == 4 ? -1 : effectId % 5; }

private:
    enum class SlotState : uint8_t { SET_UP, PLACED, REMOVED };
    struct ChangedSlot {
        SlotState m_state = SlotState::SET_UP;
        LocSlot m_slot;
    };
    // Every slot of the build area: four layers of every tile of every level.
    static constexpr uint32_t SLOT_KEYS = uint32_t(Client::LEVEL_COUNT) * 104 * 104 * 4;

    static uint32_t Key(int32_t level, int32_t x, int32_t z, int32_t layer)
    {
        return ((uint32_t(level) * 104 + uint32_t(x)) * 104 + uint32_t(z)) * 4 + uint32_t(layer);
    }
    // The client places and removes locations on its slots only.
    void Change(uint32_t key, SlotState state, const LocSlot& slot)
    {
        Check(key < SLOT_KEYS);
        if (m_changed[key].m_state == SlotState::SET_UP) {
            m_changedKeys.push_back(key);
        }
        m_changed[key] = ChangedSlot{state, slot};
        m_collisionChanged = true;
    }
    static size_t TileIndex(const Tile& tile) { return Key(tile.m_level, tile.m_x, tile.m_z, 0) / 4; }
    void NotePileTile(const Tile& tile)
    {
        if (!m_pileTileSeen[TileIndex(tile)]) {
            m_pileTileSeen[TileIndex(tile)] = true;
            m_pileTiles.push_back(tile);
        }
    }

public:
    const Client* m_pClient = nullptr;

private:
    // What the location changes put on a slot since the scene was made, by
    // Key (a table rather than a map: an input changes a few dozen slots
    // and each change was a block to allocate and free), and the slots
    // changed.
    std::vector<ChangedSlot> m_changed = std::vector<ChangedSlot>(SLOT_KEYS);
    std::vector<uint32_t> m_changedKeys;
    bool m_collisionChanged = false;
    // The client's base before the next rebuild (a new client's is 0, 0).
    int32_t m_baseX = 0;
    int32_t m_baseZ = 0;
    std::vector<Tile> m_pileTiles;
    std::vector<bool> m_pileTileSeen = std::vector<bool>(size_t(Client::LEVEL_COUNT) * 104 * 104);
};

// Objects 0 to 7 of different unit values and locations 0 to 7 of
// different sizes and blocking, some interactive, some with a map element;
// the entity records of the entity targets; no player variables.
void ServeRecords()
{
    static zun::testcontent::ConfigArchive* s_pConfig = [] {
        zun::fuzz::ServeEntityRecords();
        auto* pConfig = new zun::testcontent::ConfigArchive;
        for (int32_t id = 0; id < RECORD_COUNT; ++id) {
            zun::testcontent::ObjFields obj;
            obj.cost = id * 37 % 11;
            pConfig->Add(zun::tidemark::ConfigGroups::OBJ, id, zun::testcontent::ConfigRecord(obj));
            zun::testcontent::LocFields loc;
            loc.sizeX = static_cast<uint8_t>(1 + id % 3);
            loc.sizeZ = static_cast<uint8_t>(1 + id / 3);
            loc.blocksWalk = id % 2 == 0;
            loc.blocksNothing = id % 4 == 3;
            loc.rangeOpen = id % 3 == 0;
            loc.interactive = static_cast<uint8_t>(id % 2);
            if (id < 4) {
                loc.mapElement = static_cast<uint16_t>(id * 3);
            }
            pConfig->Add(zun::tidemark::ConfigGroups::LOC, id, zun::testcontent::ConfigRecord(loc));
        }
        const auto archive = pConfig->OpenLoaded();
        zun::tidemark::ObjType::SetProvider(archive, nullptr, false, nullptr);
        zun::tidemark::LocType::SetProvider(archive, nullptr, false);
        zun::tidemark::VarPlayerType::SetProvider(archive);
        zun::tidemark::EffectAnimType::SetProvider(archive, nullptr);
        return pConfig;
    }();
    (void)s_pConfig;
}

// The record caches full from the start, of ids no message names (above
// 16 bits): a record an input builds then pushes out one the set-up made,
// rather than growing the cache by a block or two that outlive the input
// (which libFuzzer would take for a leak to look for).
void FillRecordCaches()
{
    using zun::tidemark::ConfigGroups;
    constexpr int32_t FIRST_UNNAMED = 0x10000;
    for (int32_t id = FIRST_UNNAMED; id < FIRST_UNNAMED + int32_t(ConfigGroups::LOC_RECORD_CACHE_SIZE); ++id) {
        zun::tidemark::LocType::Get(id);
    }
    for (int32_t id = FIRST_UNNAMED; id < FIRST_UNNAMED + int32_t(ConfigGroups::RECORD_CACHE_SIZE); ++id) {
        zun::tidemark::ObjType::Get(id);
        zun::tidemark::NpcType::Get(id);
        zun::tidemark::SeqType::Get(id);
        zun::tidemark::HitmarkType::Get(id);
        zun::tidemark::HeadbarType::Get(id);
        zun::tidemark::EffectAnimType::Get(id);
    }
}

struct InGame {
    Client* m_pClient = nullptr;
    FuzzWorld* m_pWorld = nullptr;
    int32_t m_baseX = 0;
    int32_t m_baseZ = 0;
};

// What the map build leaves the client: a new scene, the game state and
// the pending changes meeting the new scene.
void FinishMapBuild(InGame& game)
{
    game.m_pWorld->Reset();
    game.m_pClient->SetState(Client::CLIENT_STATE_GAME);
    game.m_pClient->RenewLocChanges();
}

void EnsureLocalPlayer(Client& client)
{
    if (client.GetLocalPlayer() == nullptr ||
        client.GetEntities().GetPlayerRef(LOCAL_INDEX) != client.GetLocalPlayer()) {
        client.GetEntities().SetLocalPlayer(client.CreatePlayer(LOCAL_INDEX));
        client.GetEntities().SetLocalPlayerIndex(LOCAL_INDEX);
        client.GetLocalPlayer()->Teleport(52, 52);
    }
}

void RebuildRegion(InGame& game)
{
    Client& client = *game.m_pClient;
    const zun::test::PeerRegionBytes payload = zun::test::BuildRebuildRegion(CENTRE_ZONE, CENTRE_ZONE,
                                                                            zun::test::PeerRegionKeys(4));
    zun::tidemark::ServerMessage message;
    message.m_kind = zun::test::PEER_KIND_REBUILD_REGION;
    message.p = zun::tidemark::CheckedPacket(payload.data(), payload.size());
    client.SetState(Client::CLIENT_STATE_GAME);
    client.GetBuildArea().ForgetLastRebuild();
    Check(client.ApplyServerMessage(message));
    Check(client.GetState() == Client::CLIENT_STATE_MAP_BUILD);
    FinishMapBuild(game);
}

InGame& GetInGame()
{
    static InGame s_game = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        zun::g_serverMessageWarnings.SetSink([](const char*) {});
        zun::tidemark::g_gameServerWarnings.SetSink([](const char*) {});
        zun::g_collisionWarnings.SetSink([](const char*) {});
        zun::g_webAddressLog.SetSink([](const char*) {});
        Client::SetClock(&FixedClock);
        ServeRecords();
        FillRecordCaches();
        zun::ClientServices services = zun::ClientServices::MakeNull();
        auto pWorld = vmk::make_unique<FuzzWorld>();
        InGame game;
        game.m_pWorld = pWorld.get();
        services.m_pScene = std::move(pWorld);
        // Held for the run: a process has one client.
        game.m_pClient = new Client(nullptr, std::move(services));
        game.m_pWorld->m_pClient = game.m_pClient;
        game.m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
        EnsureLocalPlayer(*game.m_pClient);
        RebuildRegion(game);
        // The session as every input after the first meets it.
        zun::fuzz::ResetSessionState(*game.m_pClient);
        game.m_baseX = game.m_pClient->GetMapBaseX();
        game.m_baseZ = game.m_pClient->GetMapBaseZ();
        return game;
    }();
    return s_game;
}

// Back to the set-up: what the build area holds costs a walk of its tiles.
// `npcInfo`: the input applied an NPC information message, the only one
// that makes NPC records; `playerInfo`: a player information message, the
// only one that fills the player positions.
void ResetBuildArea(InGame& game, bool npcInfo, bool playerInfo)
{
    Client& client = *game.m_pClient;
    // A rebuild in the input moved the area (and the entities with it): the
    // set-up's region comes back the same way.
    if (client.GetMapBaseX() != game.m_baseX || client.GetMapBaseZ() != game.m_baseZ) {
        RebuildRegion(game);
    }
    client.GetBuildArea().GetLocChanges().Clear();
    // The piles' storage goes too: the set-up's piles have none.
    for (const FuzzWorld::Tile& tile : game.m_pWorld->GetPileTiles()) {
        client.GetGroundObjList(tile.m_level, tile.m_x, tile.m_z) = zun::GroundObjList();
    }
    game.m_pWorld->ForgetPileTiles();
    // Every NPC record, listed or not, with the list, as at a logout (a walk
    // of the slots used since the last clear; most inputs make none).
    if (npcInfo) {
        client.GetEntities().ClearNpcs();
    }
    // Every player but the set-up's local one (its overlays go), with the
    // positions' tables (a walk of the slots used since the last clear).
    const vmk::shared_ptr<zun::Player> pLocal = client.GetLocalPlayer();
    client.GetEntities().ClearPlayers();
    if (pLocal != nullptr) {
        client.GetEntities().SetPlayer(LOCAL_INDEX, pLocal);
        client.GetEntities().SetLocalPlayer(pLocal);
    }
    if (playerInfo) {
        zun::fuzz::ResetPlayerPositions(client);
    }
    // Chat, friends chat, variables, inventories, interfaces: as the set-up
    // left them.
    zun::fuzz::ResetSessionState(client);
    client.GetEntities().ClearSpotAnims();
    client.GetEntities().ClearProjectiles();
    client.GetSound().GetSoundEffects().Clear();
    // Only a location placed or removed changes the collision maps (a
    // rebuild resets them itself); resetting all four is a write of their
    // 173 KB.
    if (game.m_pWorld->TakeCollisionChanged()) {
        client.ResetCollisionMaps();
    }
    game.m_pWorld->Reset();
    client.SetCurrentLevel(0);
    client.GetBuildArea().SetZone(0, 0);
    client.SetState(Client::CLIENT_STATE_GAME);
    EnsureLocalPlayer(client);
    client.GetLocalPlayer()->Teleport(52, 52);
}

void CheckLocChanges(Client& client)
{
    Check(client.GetBuildArea().GetLocChanges().size() <= zun::LocChangeList::SLOT_COUNT);
    for (size_t i = 0; i < client.GetBuildArea().GetLocChanges().size(); ++i) {
        const zun::LocChange& change = client.GetBuildArea().GetLocChanges()[i];
        Check(zun::LocChangeList::IsSlot(change.m_level, change.m_x, change.m_z, change.m_layer));
        Check(client.GetBuildArea().GetLocChanges().Find(change.m_level, change.m_x, change.m_z, change.m_layer) ==
              &client.GetBuildArea().GetLocChanges().At(i));
        // An ended change leaves at the step, unless it waits for models.
        Check(change.m_duration != 0 || (change.m_previousId != -1 && !ModelsLoad(change.m_previousId)));
        const bool inside = change.m_x >= 1 && change.m_x <= 102 && change.m_z >= 1 && change.m_z <= 102;
        if (change.m_startDelay == -1 && inside) {
            const LocSlot slot = client.GetLocAt(change.m_level, change.m_x, change.m_z, change.m_layer);
            Check(slot.m_id == change.m_newId);
            if (change.m_newId != -1) {
                Check(slot.m_rotation == change.m_newRotation && slot.m_shape == change.m_newShape);
            }
        }
    }
}

void Tick(Client& client)
{
    if (client.GetState() != Client::CLIENT_STATE_GAME) {
        return;
    }
    client.UpdateLocChanges();
    CheckLocChanges(client);
    client.SetCycle(client.GetCycle() + (1));
    client.UpdateProjectiles(1);
    client.UpdateSpotAnims(1);
}

void CheckPiles(InGame& game)
{
    for (const FuzzWorld::Tile& tile : game.m_pWorld->GetPileTiles()) {
        const zun::GroundObjList& list = game.m_pClient->GetGroundObjList(tile.m_level, tile.m_x, tile.m_z);
        Check(list.size() <= Client::GROUND_OBJ_PILE_CAP);
        int64_t previous = INT64_MIN;
        for (const auto& pObject : list) {
            Check(pObject != nullptr);
            const int64_t value = int64_t(pObject->m_count) * zun::tidemark::ObjType::Get(pObject->m_id)->cost;
            Check(value >= previous);
            previous = value;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    InGame& game = GetInGame();
    Client& client = *game.m_pClient;
    size_t pos = 0;
    int32_t messages = 0;
    bool npcInfo = false;
    bool playerInfo = false;
    while (pos < size) {
        const uint8_t kindByte = pData[pos++];
        if (kindByte >= TICK_KIND) {
            Tick(client);
            messages = 0;
            continue;
        }
        if (size - pos < 2) {
            break;
        }
        const size_t length = std::min<size_t>(size_t(pData[pos]) << 8 | pData[pos + 1], size - pos - 2);
        pos += 2;
        zun::tidemark::ServerMessage message;
        message.m_kind = kindByte % 104;
        npcInfo = npcInfo || message.m_kind == Client::SERVER_KIND_NPC_INFO_SMALL ||
                  message.m_kind == Client::SERVER_KIND_NPC_INFO_LARGE ||
                  message.m_kind == Client::SERVER_KIND_NPC_INFO_SMALL_EXT ||
                  message.m_kind == Client::SERVER_KIND_NPC_INFO_LARGE_EXT;
        playerInfo = playerInfo || message.m_kind == static_cast<int32_t>(zun::ServerMessageKind::PlayerInfo);
        if (length != 0) {
            message.p = zun::tidemark::CheckedPacket(pData + pos, length);
        }
        pos += length;
        if (client.GetState() == Client::CLIENT_STATE_MAP_BUILD) {
            FinishMapBuild(game);
        } else if (client.GetState() != Client::CLIENT_STATE_GAME) {
            client.SetState(Client::CLIENT_STATE_GAME);
        }
        EnsureLocalPlayer(client);
        client.GetSession().SetLastLogicPassMs(FixedClock());
        client.ApplyServerMessage(message);
        Check(message.p.GetPos() <= message.p.GetSize());
        if (++messages == Client::MAX_SERVER_MESSAGES_PER_TICK) {
            Tick(client);
            messages = 0;
        }
    }
    Tick(client);
    CheckPiles(game);
    zun::platform::TakeOpenedURLs();
    ResetBuildArea(game, npcInfo, playerInfo);
    return 0;
}
