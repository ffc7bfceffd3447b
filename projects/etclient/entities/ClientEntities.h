#pragma once
// The client's entities area: the NPC and player tables, the NPCs in the
// server's order with the per-message update and removal lists, the local
// player, the spot animations and projectiles in the world, the target
// marker and the map flag. The NPC information messages and the world's
// entity and effect messages change them; the per-frame walk hands the
// effects to the scene. What lies beyond (the scene, the trigger scripts,
// the overlays, the cycle, the build area's origin, the connection) the
// area reaches through its host.
//
// Owned by the client for its whole life, on the logic thread only: the
// server message dispatch calls the handlers, the player information
// decoder and the login fill the player table, the drawing and the scripts
// read the tables.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"

#include <cstdint>

namespace zun {

class ClientEntity;
class EntitiesHost;
class Projectile;
class SpotAnimEntity;

namespace tidemark {
class NpcType;
}

class ClientEntities {
public:
    static constexpr int32_t NPC_SLOT_COUNT = 32768;
    static constexpr int32_t PLAYER_SLOT_COUNT = 2048;
    static constexpr int32_t NPC_UPDATE_LIST_CAPACITY = 250;
    static constexpr int32_t NPC_REMOVAL_LIST_CAPACITY = 1000;
    static constexpr int32_t SERVER_KIND_NPC_INFO_SMALL = 6;
    static constexpr int32_t SERVER_KIND_NPC_INFO_LARGE = 92;
    static constexpr int32_t SERVER_KIND_NPC_INFO_SMALL_EXT = 95;
    static constexpr int32_t SERVER_KIND_NPC_INFO_LARGE_EXT = 91;
    static constexpr int32_t MAP_FLAG_TRIGGER = 47;
    // A target marker kind: a point of a tile (kinds 2 to 6 are stored so).
    static constexpr int32_t TARGET_MARKER_TILE = 2;

    using NpcTable = vmk::vector<vmk::shared_ptr<NPC>>;
    using PlayerTable = vmk::vector<vmk::shared_ptr<Player>>;
    using SpotAnimList = vmk::vector<vmk::shared_ptr<SpotAnimEntity>>;
    using ProjectileList = vmk::vector<vmk::shared_ptr<Projectile>>;

    // The target marker: kind (0 none, 1 NPC, 2 tile, 10 player), the
    // entity, the tile with its height and the point inside the tile.
    struct TargetMarker {
        int32_t m_kind = 0;
        int32_t m_npc = -1;
        int32_t m_player = -1;
        int32_t m_x = 0;
        int32_t m_z = 0;
        int32_t m_height = 0;
        int32_t m_offsetX = 0;
        int32_t m_offsetZ = 0;
    };

    explicit ClientEntities(EntitiesHost& host);
    ~ClientEntities();
    ClientEntities(const ClientEntities&) = delete;
    ClientEntities& operator=(const ClientEntities&) = delete;

    // ---- NPC information (ClientNpcInfo.cpp) ----
    // Kinds 6, 92, 95 and 91: 91 and 95 switch the client to the extended
    // layout for good; 92 and 91 carry 8-bit offsets.
    bool HandleNpcInfo(int32_t kind, tidemark::CheckedPacket& in);
    // Decodes one NPC information message. A message the client cannot
    // follow is warned about and ends the connection; false then.
    bool DecodeNpcInfo(tidemark::CheckedPacket& in, bool largeView);
    // Starts sequence `id` on a player or NPC after `delay` cycles (-1
    // stops it): the same sequence restarts or keeps by its replay mode,
    // another replaces the running one when its priority is not lower.
    void SetEntitySequence(ClientEntity& entity, int32_t id, int32_t delay);
    // Runs the removal trigger, removes the NPC's overlays and empties the
    // slot; nothing for an empty slot.
    void RemoveNpc(int32_t index);
    // Runs the removal trigger, removes the player's overlays and empties
    // the slot.
    void RemovePlayer(int32_t index);
    // Gives back the overlay slots the entity holds and empties its set.
    void FreeEntityOverlays(ClientEntity& entity);

    // ---- Movement and animation, one step per tick (ClientEntityMovement.cpp);
    // "now" is the host's cycle ----
    // Fine units of the build area an entity may stand in, and the smaller
    // square kept for the local player.
    static constexpr int32_t FINE_AREA_MIN = 128;
    static constexpr int32_t FINE_AREA_MAX = 13183;
    static constexpr int32_t LOCAL_FINE_AREA_MIN = 1536;
    static constexpr int32_t LOCAL_FINE_AREA_MAX = 11775;
    // The movement step of every listed player (`indexes`, in list order):
    // a player whose route length changed becomes the active player of
    // trigger 49.
    void UpdatePlayerMovement(const int32_t* indexes, int32_t count);
    // The same for the NPCs in the server's order, with trigger 50.
    void UpdateNpcs();
    // One entity's step: the glide to a forced move's start, the forced
    // move or the route walk, the bounds reset, then facing and animation.
    void UpdateEntityMovement(ClientEntity& entity);
    void UpdateExactMove(ClientEntity& entity);
    void UpdatePathMove(ClientEntity& entity);
    void UpdateFacing(ClientEntity& entity);
    void UpdateEntityAnimation(ClientEntity& entity);

    // ---- The world's entity and effect messages (ClientWorldMessages.cpp)
    // Kinds 28, 53, 56, 99, 101 and 102: null, or why the message was
    // dropped (a short payload, an index naming no entity). ----
    void HandleResetAnims();
    const char* HandleNpcAnim(tidemark::CheckedPacket& in);
    const char* HandleSpotAnimAt(tidemark::CheckedPacket& in);
    const char* HandleNpcSpotAnim(tidemark::CheckedPacket& in);
    const char* HandlePlayerSpotAnim(tidemark::CheckedPacket& in);
    const char* HandleSetTargetMarker(tidemark::CheckedPacket& in);
    const char* HandleSetMapFlag(tidemark::CheckedPacket& in);
    // The per-frame walk of the spot animations and projectiles: those on
    // another level or finished leave the list, those not started yet wait,
    // the others advance by `cycles` and go into this frame's scene.
    // A projectile flying at an entity that is still here (and inside the
    // build area) is aimed at it again first.
    void UpdateSpotAnims(int32_t cycles);
    void UpdateProjectiles(int32_t cycles);
    // The local player standing on the map flag's tile clears the flag and
    // runs the map-flag trigger once; a flag of (0, 0) is none.
    void CheckDestinationReached();
    // An effect launched by a zone message.
    void AddSpotAnim(vmk::shared_ptr<SpotAnimEntity> pSpotAnim);
    void AddProjectile(vmk::shared_ptr<Projectile> pProjectile);
    const SpotAnimList& GetSpotAnims() const { return m_spotAnims; }
    const ProjectileList& GetProjectiles() const { return m_projectiles; }
    void ClearSpotAnims();
    void ClearProjectiles();
    const TargetMarker& GetTargetMarker() const { return m_targetMarker; }
    // The map flag's build-area tile.
    int32_t GetMapFlagX() const { return m_mapFlagX; }
    int32_t GetMapFlagZ() const { return m_mapFlagZ; }

    // ---- The tables ----
    // The NPC in slot `index`, or null (an empty slot, an index of 32768 or
    // more).
    NPC* GetNpc(uint32_t index) const { return index < uint32_t(NPC_SLOT_COUNT) ? m_npc[index].get() : nullptr; }
    vmk::shared_ptr<NPC> GetNpcRef(int32_t index) const;
    // The player in slot `index`, or null (an empty slot, an index of 2048
    // or more).
    Player* GetPlayer(uint32_t index) const
    {
        return index < uint32_t(PLAYER_SLOT_COUNT) ? m_players[index].get() : nullptr;
    }
    vmk::shared_ptr<Player> GetPlayerRef(int32_t index) const;
    // Puts an entity in its slot (null empties it), without triggers: the
    // player information decoder and callers that set a scene up.
    void SetNpc(int32_t index, vmk::shared_ptr<NPC> pNpc);
    void SetPlayer(int32_t index, vmk::shared_ptr<Player> pPlayer);
    // Appends an NPC index to the server's list (callers that set a scene
    // up); false when the list is full or the index is no NPC index.
    bool ListNpc(int32_t index);
    // A new `Player` in the table at `index` (the old one released).
    vmk::shared_ptr<Player> CreatePlayer(int32_t index);
    // Every slot of each table, empty ones null.
    const NpcTable& GetNpcs() const { return m_npc; }
    const PlayerTable& GetPlayers() const { return m_players; }
    // The NPCs in the server's order: the count and the index at a position
    // (-1 outside 0 to count - 1).
    int32_t GetNpcCount() const { return m_npcCount; }
    int32_t GetNpcIndexAt(int32_t position) const;
    bool IsNpcInfoExtended() const { return m_extendedNpcInfo; }
    // Every entity moves by whole tiles (the build area's origin moved).
    void MoveEntitiesBy(int32_t dx, int32_t dz);
    // The build area's origin moved by (dx, dz) tiles: the spot animations
    // on tiles and the map flag move by (-dx, -dz); spot animations that
    // leave the area go, and so does a flag that leaves it.
    void RebaseTileEntries(int32_t dx, int32_t dz);
    // The tables empty without removal triggers, the overlay slots given
    // back (nothing else would free them): the players with the local
    // player (a login or a reconnect), the NPCs with their list (a login:
    // the server's first NPC message counts from none).
    void ClearPlayers();
    void ClearNpcs();
    // The player table and the local player dropped as they are (shutdown,
    // when the overlays' seam has gone).
    void ReleasePlayers();

    // ---- The local player and the priority player ----
    const vmk::shared_ptr<Player>& GetLocalPlayer() const { return m_localPlayer; }
    void SetLocalPlayer(vmk::shared_ptr<Player> pPlayer) { m_localPlayer = std::move(pPlayer); }
    // The local player's index from the login, -1 before.
    int32_t GetLocalPlayerIndex() const { return m_localPlayerIndex; }
    void SetLocalPlayerIndex(int32_t index) { m_localPlayerIndex = index; }
    // The player whose minimenu entries come last, -1 none.
    int32_t GetPriorityPlayerIndex() const { return m_priorityPlayerIndex; }
    void SetPriorityPlayerIndex(int32_t index) { m_priorityPlayerIndex = index; }

    // Everything back to its state at construction, the overlay slots given
    // back (a harness that reuses one client between inputs).
    void Reset();

private:
    void AimProjectile(Projectile& projectile, int32_t cycle);
    // The steps of an NPC message, in order; false when it was refused.
    bool UpdateKnownNpcs(tidemark::CheckedPacket& in);
    bool AddNewNpcs(tidemark::CheckedPacket& in, bool largeView);
    bool DecodeNpcUpdateBlocks(tidemark::CheckedPacket& in);
    bool DecodeNpcHits(tidemark::CheckedPacket& in, NPC& npc);
    // Size, turn speed and base animations from the type; from the new-NPC
    // list a turn speed of 0 also resets the facing.
    void SetNpcType(NPC& npc, vmk::shared_ptr<tidemark::NpcType> pType, bool fromNewList);
    bool ListNpcForUpdate(tidemark::CheckedPacket& in, int32_t index);
    bool ListNpcForRemoval(tidemark::CheckedPacket& in, int32_t index);
    void RunNpcTrigger(int32_t trigger, const NPC& npc);
    // Warns with the reason and ends the connection; always false.
    bool FailNpcInfo(const tidemark::CheckedPacket& in, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A slot takes a record: it joins the slots a walk over the NPCs visits.
    void NoteNpcSlot(int32_t index)
    {
        if (m_npcSlotNoted[size_t(index)] == 0) {
            m_npcSlotNoted[size_t(index)] = 1;
            m_npcSlotsUsed.push_back(index);
        }
    }
    // The same for the player slots.
    void NotePlayerSlot(int32_t index)
    {
        if (m_playerSlotNoted[size_t(index)] == 0) {
            m_playerSlotNoted[size_t(index)] = 1;
            m_playerSlotsUsed.push_back(index);
        }
    }

    EntitiesHost& m_host;
    // The entity tables, by NPC index and by player index; empty slots null.
    NpcTable m_npc = NpcTable(NPC_SLOT_COUNT);
    // The NPC slots that took a record since the last clear, each once (a
    // slot emptied since stays): the walks over every NPC (a clear, a move
    // of the area, a reset of the update counts) visit these rather than
    // all 32,768 slots, of which a session fills a few hundred.
    vmk::vector<int32_t> m_npcSlotsUsed;
    vmk::vector<uint8_t> m_npcSlotNoted = vmk::vector<uint8_t>(NPC_SLOT_COUNT);
    PlayerTable m_players = PlayerTable(PLAYER_SLOT_COUNT);
    // The player slots that took a record since the last clear, each once:
    // the clear and the walks over every player visit these rather than
    // all 2,048 slots.
    vmk::vector<int32_t> m_playerSlotsUsed;
    vmk::vector<uint8_t> m_playerSlotNoted = vmk::vector<uint8_t>(PLAYER_SLOT_COUNT);
    // The NPCs known, in the server's order, and the per-message lists of
    // update blocks and removal candidates, each at its fixed capacity.
    vmk::vector<int32_t> m_npcList = vmk::vector<int32_t>(NPC_SLOT_COUNT);
    int32_t m_npcCount = 0;
    vmk::vector<int32_t> m_npcUpdateList = vmk::vector<int32_t>(NPC_UPDATE_LIST_CAPACITY);
    int32_t m_npcUpdateCount = 0;
    vmk::vector<int32_t> m_npcRemovalList = vmk::vector<int32_t>(NPC_REMOVAL_LIST_CAPACITY);
    int32_t m_npcRemovalCount = 0;
    // Set by the first kind 91 or 95; never cleared (but by Reset).
    bool m_extendedNpcInfo = false;
    // New NPCs are placed from the local player's route head.
    vmk::shared_ptr<Player> m_localPlayer;
    int32_t m_localPlayerIndex = -1;
    int32_t m_priorityPlayerIndex = -1;
    SpotAnimList m_spotAnims;
    ProjectileList m_projectiles;
    TargetMarker m_targetMarker;
    int32_t m_mapFlagX = 0;
    int32_t m_mapFlagZ = 0;
};

} // namespace zun
