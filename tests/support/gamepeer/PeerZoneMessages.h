#pragma once
// The test game server's zone messages (ten kinds, alone or batched in kind
// 81) and its world messages at absolute tiles (kinds 45, 11, 28, 53, 56,
// 98 to 103), written from the protocol apart from the client's decoders:
// each field in its own byte transform, in wire order. A builder returns
// the payload; a zone message's payload is also what follows its number in
// a batch.

#include <cstdint>
#include <utility>
#include <vector>

namespace zun::test {

using PeerZoneBytes = std::vector<uint8_t>;

// Message kinds.
constexpr int PEER_KIND_ZONE_PLAYER_LOC = 1;
constexpr int PEER_KIND_ZONE_OBJ_COUNT = 2;
constexpr int PEER_KIND_ZONE_SPOT_ANIM = 8;
constexpr int PEER_KIND_ZONE_CLEAR = 11;
constexpr int PEER_KIND_ZONE_AREA_SOUND = 14;
constexpr int PEER_KIND_ZONE_LOC_DEL = 19;
constexpr int PEER_KIND_RESET_ANIMS = 28;
constexpr int PEER_KIND_ZONE_OBJ_DEL = 30;
constexpr int PEER_KIND_ZONE_LOC_ANIM = 31;
constexpr int PEER_KIND_ZONE_OBJ_ADD = 32;
constexpr int PEER_KIND_ZONE_LOC_ADD = 40;
constexpr int PEER_KIND_ZONE_PROJECTILE = 41;
constexpr int PEER_KIND_SET_ZONE_BASE = 45;
constexpr int PEER_KIND_SET_TARGET_MARKER = 53;
constexpr int PEER_KIND_SET_MAP_FLAG = 56;
constexpr int PEER_KIND_ZONE_BATCH = 81;
constexpr int PEER_KIND_LOC_ANIM_AT = 98;
constexpr int PEER_KIND_NPC_ANIM = 99;
constexpr int PEER_KIND_SPOT_ANIM_AT = 100;
constexpr int PEER_KIND_NPC_SPOT_ANIM = 101;
constexpr int PEER_KIND_PLAYER_SPOT_ANIM = 102;
constexpr int PEER_KIND_PROJECTILE_AT = 103;

// A tile of the zone: offsets 0-7 from the zone base.
struct PeerZoneTile {
    uint8_t dx = 0;
    uint8_t dz = 0;
};

// The ten zone messages; `number` is the message's number in a batch.
struct PeerZoneMessage {
    int number = 0;
    PeerZoneBytes payload;
};

PeerZoneMessage PeerZoneAreaSound(PeerZoneTile tile, uint16_t id, uint8_t range, uint8_t loops, uint8_t delay);
PeerZoneMessage PeerZoneObjCount(PeerZoneTile tile, uint16_t id, uint16_t oldCount, uint16_t newCount);
PeerZoneMessage PeerZoneSpotAnim(PeerZoneTile tile, uint16_t id, uint8_t height, uint16_t delay);
PeerZoneMessage PeerZoneObjAdd(PeerZoneTile tile, uint16_t id, uint16_t count);
PeerZoneMessage PeerZoneLocAnim(PeerZoneTile tile, uint16_t seqId, uint8_t shape, uint8_t rotation);
PeerZoneMessage PeerZoneObjDel(PeerZoneTile tile, uint16_t id);
PeerZoneMessage PeerZoneLocAdd(PeerZoneTile tile, uint16_t id, uint8_t shape, uint8_t rotation);
struct PeerProjectile {
    uint16_t id = 0;
    int8_t targetDx = 0; // destination tile minus source tile
    int8_t targetDz = 0;
    uint8_t startHeight = 0; // quarters: the height is 4 times this
    uint8_t endHeight = 0;
    uint16_t startDelay = 0;
    uint16_t endDelay = 0;
    uint8_t slope = 0;
    uint8_t startDistance = 0;
    int16_t target = 0;
};
PeerZoneMessage PeerZoneProjectile(PeerZoneTile tile, const PeerProjectile& projectile);
struct PeerLentLoc {
    uint16_t id = 0;
    uint8_t shape = 10;
    uint8_t rotation = 0;
    uint16_t player = 0;
    uint16_t startDelay = 0;
    uint16_t endDelay = 0;
    int8_t firstDx = 0, firstDz = 0, secondDx = 0, secondDz = 0;
};
PeerZoneMessage PeerZonePlayerLoc(PeerZoneTile tile, const PeerLentLoc& lent);
PeerZoneMessage PeerZoneLocDel(PeerZoneTile tile, uint8_t shape, uint8_t rotation);
// The kind that carries a zone message alone.
int PeerZoneKind(int number);

// Kinds 45 and 11 (zone base in build-area tiles) and 81.
PeerZoneBytes PeerSetZoneBase(uint8_t zoneX, uint8_t zoneZ);
PeerZoneBytes PeerZoneClear(uint8_t zoneX, uint8_t zoneZ);
PeerZoneBytes PeerZoneBatch(uint8_t zoneX, uint8_t zoneZ, const std::vector<PeerZoneMessage>& messages);

// World messages at absolute build-area tiles.
PeerZoneBytes PeerNpcAnim(uint16_t npc, uint16_t seqId, uint8_t delay);
PeerZoneBytes PeerSpotAnimAt(int tileX, int tileZ, uint16_t id, uint8_t height, uint16_t delay);
PeerZoneBytes PeerNpcSpotAnim(uint16_t npc, uint16_t id, int16_t height, uint16_t delay);
PeerZoneBytes PeerPlayerSpotAnim(uint16_t player, uint16_t id, int16_t height, uint16_t delay);
PeerZoneBytes PeerProjectileAt(int tileX, int tileZ, const PeerProjectile& projectile);
PeerZoneBytes PeerLocAnimAt(int tileX, int tileZ, uint16_t seqId, uint8_t shape, uint8_t rotation);
// Kind 53 always takes 6 bytes; unread bytes are zero.
PeerZoneBytes PeerTargetMarkerEntity(uint8_t kind, uint16_t index);
PeerZoneBytes PeerTargetMarkerTile(uint8_t kind, uint16_t x, uint16_t z, uint8_t height);
PeerZoneBytes PeerSetMapFlag(uint8_t x, uint8_t z);

} // namespace zun::test
