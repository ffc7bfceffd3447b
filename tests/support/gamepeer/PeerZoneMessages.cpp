#include "tests/support/gamepeer/PeerZoneMessages.h"

#include <stdexcept>

namespace zun::test {

namespace {

// One message's bytes, each written in its transform.
class Out {
public:
    Out& B(uint32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Out& Add(uint32_t v) { return B(v + 128); } // read back as byte - 128
    Out& Neg(uint32_t v) { return B(0u - v); }  // read back as -byte
    Out& Sub(uint32_t v) { return B(128 - v); } // read back as 128 - byte
    Out& W(uint32_t v) { return B(v >> 8).B(v); }
    Out& WLE(uint32_t v) { return B(v).B(v >> 8); }
    Out& WAdd(uint32_t v) { return B(v >> 8).Add(v); }
    Out& WLEAdd(uint32_t v) { return Add(v).B(v >> 8); }
    PeerZoneBytes Take() { return std::move(m_bytes); }

private:
    PeerZoneBytes m_bytes;
};

uint8_t Position(PeerZoneTile tile)
{
    if (tile.dx > 7 || tile.dz > 7) {
        throw std::invalid_argument("a zone tile offset is 0-7");
    }
    return static_cast<uint8_t>(tile.dx << 4 | tile.dz);
}

uint8_t ShapeByte(uint8_t shape, uint8_t rotation)
{
    return static_cast<uint8_t>(shape << 2 | (rotation & 3));
}

// An absolute tile as the world messages pack it: the zone's corner in the
// high bytes, the offset inside the zone in the low bits.
uint32_t PackTile(int tileX, int tileZ)
{
    const uint32_t x = static_cast<uint32_t>(tileX);
    const uint32_t z = static_cast<uint32_t>(tileZ);
    return (x & ~7u) << 16 | (z & ~7u) << 8 | (x & 7u) << 4 | (z & 7u);
}

uint32_t SpotAnimInfo(int16_t height, uint16_t delay)
{
    return static_cast<uint32_t>(static_cast<uint16_t>(height)) << 16 | delay;
}

} // namespace

PeerZoneMessage PeerZoneAreaSound(PeerZoneTile tile, uint16_t id, uint8_t range, uint8_t loops, uint8_t delay)
{
    Out out;
    out.Sub(Position(tile)).WLEAdd(id).Neg(static_cast<uint32_t>(range << 4 | loops)).Add(delay);
    return {0, out.Take()};
}

PeerZoneMessage PeerZoneObjCount(PeerZoneTile tile, uint16_t id, uint16_t oldCount, uint16_t newCount)
{
    Out out;
    out.B(Position(tile)).WLE(newCount).WLEAdd(id).WLE(oldCount);
    return {1, out.Take()};
}

PeerZoneMessage PeerZoneSpotAnim(PeerZoneTile tile, uint16_t id, uint8_t height, uint16_t delay)
{
    Out out;
    out.WLEAdd(delay).Sub(height).B(Position(tile)).WAdd(id);
    return {2, out.Take()};
}

PeerZoneMessage PeerZoneObjAdd(PeerZoneTile tile, uint16_t id, uint16_t count)
{
    Out out;
    out.WAdd(id).WLE(count).B(Position(tile));
    return {3, out.Take()};
}

PeerZoneMessage PeerZoneLocAnim(PeerZoneTile tile, uint16_t seqId, uint8_t shape, uint8_t rotation)
{
    Out out;
    out.WLE(seqId).Neg(Position(tile)).Neg(ShapeByte(shape, rotation));
    return {4, out.Take()};
}

PeerZoneMessage PeerZoneObjDel(PeerZoneTile tile, uint16_t id)
{
    Out out;
    out.B(Position(tile)).WLEAdd(id);
    return {5, out.Take()};
}

PeerZoneMessage PeerZoneLocAdd(PeerZoneTile tile, uint16_t id, uint8_t shape, uint8_t rotation)
{
    Out out;
    out.WLE(id).Sub(ShapeByte(shape, rotation)).Neg(Position(tile));
    return {6, out.Take()};
}

PeerZoneMessage PeerZoneProjectile(PeerZoneTile tile, const PeerProjectile& p)
{
    Out out;
    out.Sub(p.startHeight)
        .Neg(p.slope)
        .WAdd(static_cast<uint16_t>(p.target))
        .W(p.startDelay)
        .WLE(p.endDelay)
        .Add(p.startDistance)
        .Add(Position(tile))
        .Neg(static_cast<uint8_t>(p.targetDx))
        .WLE(p.id)
        .Neg(static_cast<uint8_t>(p.targetDz))
        .Neg(p.endHeight);
    return {7, out.Take()};
}

PeerZoneMessage PeerZonePlayerLoc(PeerZoneTile tile, const PeerLentLoc& l)
{
    Out out;
    out.Add(static_cast<uint8_t>(l.firstDx))
        .WLEAdd(l.id)
        .WLE(l.startDelay)
        .B(Position(tile))
        .Sub(static_cast<uint8_t>(l.firstDz))
        .WLEAdd(l.endDelay)
        .Neg(static_cast<uint8_t>(l.secondDz))
        .Neg(ShapeByte(l.shape, l.rotation))
        .WAdd(l.player)
        .Neg(static_cast<uint8_t>(l.secondDx));
    return {8, out.Take()};
}

PeerZoneMessage PeerZoneLocDel(PeerZoneTile tile, uint8_t shape, uint8_t rotation)
{
    Out out;
    out.B(ShapeByte(shape, rotation)).Add(Position(tile));
    return {9, out.Take()};
}

int PeerZoneKind(int number)
{
    static constexpr int KINDS[10] = {PEER_KIND_ZONE_AREA_SOUND, PEER_KIND_ZONE_OBJ_COUNT, PEER_KIND_ZONE_SPOT_ANIM,
                                      PEER_KIND_ZONE_OBJ_ADD,    PEER_KIND_ZONE_LOC_ANIM,  PEER_KIND_ZONE_OBJ_DEL,
                                      PEER_KIND_ZONE_LOC_ADD,    PEER_KIND_ZONE_PROJECTILE, PEER_KIND_ZONE_PLAYER_LOC,
                                      PEER_KIND_ZONE_LOC_DEL};
    if (number < 0 || number > 9) {
        throw std::invalid_argument("zone messages are numbered 0-9");
    }
    return KINDS[number];
}

PeerZoneBytes PeerSetZoneBase(uint8_t zoneX, uint8_t zoneZ)
{
    return Out().Sub(zoneZ).Sub(zoneX).Take();
}

PeerZoneBytes PeerZoneClear(uint8_t zoneX, uint8_t zoneZ)
{
    return Out().Neg(zoneZ).Neg(zoneX).Take();
}

PeerZoneBytes PeerZoneBatch(uint8_t zoneX, uint8_t zoneZ, const std::vector<PeerZoneMessage>& messages)
{
    PeerZoneBytes bytes = PeerSetZoneBase(zoneX, zoneZ);
    for (const PeerZoneMessage& message : messages) {
        bytes.push_back(static_cast<uint8_t>(message.number));
        bytes.insert(bytes.end(), message.payload.begin(), message.payload.end());
    }
    return bytes;
}

PeerZoneBytes PeerNpcAnim(uint16_t npc, uint16_t seqId, uint8_t delay)
{
    return Out().WLEAdd(npc).Neg(delay).WAdd(seqId).Take();
}

PeerZoneBytes PeerSpotAnimAt(int tileX, int tileZ, uint16_t id, uint8_t height, uint16_t delay)
{
    const uint32_t packed = PackTile(tileX, tileZ);
    // Middle byte, high byte, low byte.
    return Out().Sub(height).W(id).WLEAdd(delay).B(packed >> 8).B(packed >> 16).B(packed).Take();
}

PeerZoneBytes PeerNpcSpotAnim(uint16_t npc, uint16_t id, int16_t height, uint16_t delay)
{
    const uint32_t info = SpotAnimInfo(height, delay);
    return Out().B(info).B(info >> 8).B(info >> 16).B(info >> 24).W(id).WLEAdd(npc).Take();
}

PeerZoneBytes PeerPlayerSpotAnim(uint16_t player, uint16_t id, int16_t height, uint16_t delay)
{
    const uint32_t info = SpotAnimInfo(height, delay);
    // Bytes 1, 0, 3, 2.
    return Out().B(info >> 8).B(info).B(info >> 24).B(info >> 16).W(player).WLE(id).Take();
}

PeerZoneBytes PeerProjectileAt(int tileX, int tileZ, const PeerProjectile& p)
{
    const uint32_t packed = PackTile(tileX, tileZ);
    return Out()
        .Add(p.slope)
        .W(p.endDelay)
        .B(static_cast<uint32_t>(p.targetDx + 128))
        .Sub(p.startDistance)
        .B(static_cast<uint32_t>(p.targetDz + 128))
        .WLE(p.startDelay)
        .Add(p.endHeight)
        .Add(p.startHeight)
        .W(static_cast<uint16_t>(p.target))
        // High byte, low byte, middle byte.
        .B(packed >> 16)
        .B(packed)
        .B(packed >> 8)
        .W(p.id)
        .Take();
}

PeerZoneBytes PeerLocAnimAt(int tileX, int tileZ, uint16_t seqId, uint8_t shape, uint8_t rotation)
{
    const uint32_t packed = PackTile(tileX, tileZ);
    return Out().B(packed).B(packed >> 8).B(packed >> 16).WLEAdd(seqId).Neg(ShapeByte(shape, rotation)).Take();
}

PeerZoneBytes PeerTargetMarkerEntity(uint8_t kind, uint16_t index)
{
    return Out().B(kind).W(index).B(0).B(0).B(0).Take();
}

PeerZoneBytes PeerTargetMarkerTile(uint8_t kind, uint16_t x, uint16_t z, uint8_t height)
{
    return Out().B(kind).W(x).W(z).B(height).Take();
}

PeerZoneBytes PeerSetMapFlag(uint8_t x, uint8_t z)
{
    return Out().B(x).B(z).Take();
}

} // namespace zun::test
