// Region rebuilds and the ground objects of the build area.
//
// A region message is read whole before anything changes: the squares it
// lists are worked out first, and the location keys must match them one for
// one. A message the client cannot follow ends the connection (the client
// then reconnects and is sent the region again), since going on with half a
// region would leave the client out of step with the server.

#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/text/ClientText.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/state/Coord.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace zun {

namespace {

// Bits of a region message, most significant first, from a byte position on;
// a read past the payload's end fails and leaves the value 0.
class RegionBitReader {
public:
    RegionBitReader(const uint8_t* pBytes, uint64_t size, uint64_t startByte)
        : m_pBytes(pBytes), m_endBit(size * 8), m_bit(startByte * 8)
    {
    }
    bool Read(int32_t count, uint32_t& value)
    {
        value = 0;
        if (m_bit + uint64_t(count) > m_endBit) {
            return false;
        }
        for (int32_t i = 0; i < count; ++i, ++m_bit) {
            value = (value << 1) | ((uint32_t(m_pBytes[m_bit >> 3]) >> (7 - (m_bit & 7))) & 1u);
        }
        return true;
    }
    // The byte after the last bit read.
    uint64_t GetEndByte() const { return (m_bit + 7) / 8; }

private:
    const uint8_t* m_pBytes;
    uint64_t m_endBit;
    uint64_t m_bit;
};

constexpr uint64_t REGION_KEY_BYTES = 16;
constexpr uint32_t SKIP_BYTE_ALWAYS = 255;

} // namespace

void Client::RebuildRegion(bool instanced, CheckedPacket& payload)
{
    if (instanced) {
        DecodeInstancedRegion(payload);
    } else {
        DecodeRegion(payload);
    }
}

bool Client::DecodeRegion(CheckedPacket& payload)
{
    const int32_t zoneX = static_cast<int32_t>(payload.GetUInt16LEAdd());
    const int32_t zoneZ = static_cast<int32_t>(payload.GetUInt16LEAdd());
    const int32_t keyCount = payload.GetUInt16();
    if (payload.HasFailed()) {
        FailRegionMessage(SERVER_KIND_REBUILD_REGION, payload, "header cut short");
        return false;
    }

    // Two areas leave a few squares out when the client is set for them.
    const bool special = m_buildArea.IsSpecialArea() && (((zoneX & ~15) == 384 && (zoneZ & ~7) == 384) ||
                                           ((zoneX & ~7) == 384 && (zoneZ & ~7) == 1184));
    vmk::vector<MapSquare> squares;
    squares.reserve(9);
    const int32_t lastX = static_cast<int32_t>(uint32_t(zoneX + 6) >> 3);
    const int32_t lastZ = static_cast<int32_t>(uint32_t(zoneZ + 6) >> 3);
    for (int32_t squareX = (zoneX - 6) / 8; squareX <= lastX; ++squareX) {
        for (int32_t squareZ = (zoneZ - 6) / 8; squareZ <= lastZ; ++squareZ) {
            if (special && (squareX == 50 || squareZ == 49 || squareZ == 147 || squareZ == 149 ||
                            (squareX == 49 && squareZ == 47))) {
                continue;
            }
            MapSquare& square = squares.emplace_back();
            square.m_squareX = squareX;
            square.m_squareZ = squareZ;
        }
    }
    if (!ReadRegionKeys(payload, keyCount, squares)) {
        FailRegionMessage(SERVER_KIND_REBUILD_REGION, payload, "location keys do not match the map squares");
        return false;
    }
    for (MapSquare& square : squares) {
        LookUpSquareGroups(square);
    }
    m_buildArea.SetRegion(squares);
    StartRegionRebuild(zoneX, zoneZ, true);
    return true;
}

bool Client::DecodeInstancedRegion(CheckedPacket& payload)
{
    const int32_t zoneZ = payload.GetLE<uint16_t>();
    const int32_t zoneX = payload.GetUInt16();
    const uint32_t skipByte = payload.GetUInt8();
    const int32_t keyCount = payload.GetUInt16();
    if (payload.HasFailed()) {
        FailRegionMessage(SERVER_KIND_REBUILD_REGION_INSTANCED, payload, "header cut short");
        return false;
    }

    ZoneTemplate templates[LEVEL_COUNT][BUILD_AREA_ZONES][BUILD_AREA_ZONES];
    RegionBitReader bits(payload.GetData(), payload.GetSize(), payload.GetPos());
    for (auto& level : templates) {
        for (auto& column : level) {
            for (ZoneTemplate& zone : column) {
                uint32_t present = 0;
                uint32_t value = 0;
                if (!bits.Read(1, present) || (present != 0 && !bits.Read(26, value))) {
                    FailRegionMessage(SERVER_KIND_REBUILD_REGION_INSTANCED, payload, "zone templates cut short");
                    return false;
                }
                const int32_t sourceZoneX = static_cast<int32_t>((value >> 14) & 0x3FF);
                if (present != 0 && sourceZoneX < TEMPLATE_ZONE_X_LIMIT) {
                    zone.m_sourceZoneX = sourceZoneX;
                    zone.m_sourceZoneZ = static_cast<int32_t>((value >> 3) & 0x7FF);
                    zone.m_sourceLevel = static_cast<int32_t>((value >> 24) & 3);
                    zone.m_rotation = static_cast<int32_t>((value >> 1) & 3);
                }
            }
        }
    }
    payload.SetPos(bits.GetEndByte());

    // Each source square once, in the order of the zones that use it.
    vmk::vector<MapSquare> squares;
    for (const auto& level : templates) {
        for (const auto& column : level) {
            for (const ZoneTemplate& zone : column) {
                if (zone.IsEmpty()) {
                    continue;
                }
                const int32_t squareX = zone.m_sourceZoneX >> 3;
                const int32_t squareZ = zone.m_sourceZoneZ >> 3;
                const bool listed = std::any_of(squares.begin(), squares.end(), [&](const MapSquare& s) {
                    return s.m_squareX == squareX && s.m_squareZ == squareZ;
                });
                if (!listed) {
                    MapSquare& square = squares.emplace_back();
                    square.m_squareX = squareX;
                    square.m_squareZ = squareZ;
                }
            }
        }
    }
    if (!ReadRegionKeys(payload, keyCount, squares)) {
        FailRegionMessage(SERVER_KIND_REBUILD_REGION_INSTANCED, payload,
                          "location keys do not match the map squares");
        return false;
    }
    for (MapSquare& square : squares) {
        LookUpSquareGroups(square);
    }
    m_buildArea.SetInstancedRegion(squares, templates);
    StartRegionRebuild(zoneX, zoneZ, skipByte != SKIP_BYTE_ALWAYS);
    return true;
}

bool Client::ReadRegionKeys(CheckedPacket& payload, int32_t keyCount, vmk::vector<MapSquare>& squares) const
{
    // The count is bounded by the bytes present before it is compared, and
    // each listed square takes exactly one key.
    if (uint64_t(keyCount) * REGION_KEY_BYTES > payload.GetRemaining() || size_t(keyCount) != squares.size()) {
        return false;
    }
    for (MapSquare& square : squares) {
        for (uint32_t& word : square.m_locationKey) {
            word = payload.GetUInt32();
        }
    }
    return !payload.HasFailed();
}

void Client::SetArchive(int32_t archiveId, vmk::shared_ptr<tidemark::Xr4> pArchive)
{
    ZUN_ASSERT(archiveId >= 0 && archiveId < ARCHIVE_SLOT_COUNT);
    m_pArchives[archiveId] = std::move(pArchive);
}

void Client::LookUpSquareGroups(MapSquare& square) const
{
    const tidemark::Xr4* pMap = GetArchive(MAP_ARCHIVE);
    const auto groupOf = [&](char prefix) {
        if (pMap == nullptr) {
            return -1;
        }
        char name[32];
        const int length = std::snprintf(name, sizeof(name), "%c%d_%d", prefix, square.m_squareX, square.m_squareZ);
        return pMap->GetGroupId(std::string_view(name, static_cast<size_t>(length)));
    };
    square.m_terrainGroup = groupOf('m');
    square.m_locationsGroup = groupOf('l');
    square.m_environmentGroup = groupOf('e');
}

void Client::FailRegionMessage(int32_t kind, const CheckedPacket& payload, const char* reason)
{
    tidemark::g_gameServerWarnings.Warn("region message kind %d (%llu bytes) refused at byte %llu: %s", kind,
                                        static_cast<unsigned long long>(payload.GetSize()),
                                        static_cast<unsigned long long>(payload.GetPos()), reason);
    if (GetServerConnection() != nullptr) {
        GetServerConnection()->Disconnect();
    }
}

void Client::StartRegionRebuild(int32_t zoneX, int32_t zoneZ, bool skipIfUnchanged)
{
    if (skipIfUnchanged && zoneX == m_buildArea.GetLastRebuildZoneX() && zoneZ == m_buildArea.GetLastRebuildZoneZ()) {
        return;
    }
    SceneService& scene = *m_services.m_pScene;
    scene.RunRegionRebuiltHooks(*this);
    m_buildArea.SetLastRebuildZone(zoneX, zoneZ);
    if (m_state != CLIENT_STATE_MAP_BUILD) {
        UnloadTitleAssets();
        tidemark::InputHandler* pHandler = m_services.m_pStages->GetGameInputHandler(*this);
        m_inputListener.SetHandler(pHandler != nullptr ? pHandler : &m_touchInput.GetInputHandler(), 1);
        m_state = CLIENT_STATE_MAP_BUILD;
    }
    DrawMessageBox(tidemark::LoadingPleaseWait, true);

    const int32_t baseX = (zoneX - 6) * 8;
    const int32_t baseZ = (zoneZ - 6) * 8;
    const int32_t dx = baseX - GetMapBaseX();
    const int32_t dz = baseZ - GetMapBaseZ();
    m_buildArea.SetMapBase(baseX, baseZ);
    m_entities.MoveEntitiesBy(-dx, -dz);
    m_buildArea.ShiftGroundObjLists(dx, dz);
    // Pending location changes stay with their tiles; the map build keeps
    // the permanent ones (RenewLocChanges).
    m_buildArea.GetLocChanges().Shift(dx, dz);
    // Tile and location overlays belong to the old area.
    m_drawing.GetEntityOverlays()->Clear();
    RebaseTileEntries(dx, dz);
    ResetCollisionMaps();
    // The new area loads its locations' base models afresh.
    tidemark::LocType::ClearRawModelCache();
    // What changed is saved before the tables follow the new area.
    m_pHighlights->SaveAll();
    m_pHighlights->SetBuildArea(GetMapBaseX(), GetMapBaseZ(), BUILD_AREA_SIZE, BUILD_AREA_SIZE);
}

void Client::RebaseTileEntries(int32_t dx, int32_t dz)
{
    m_entities.RebaseTileEntries(dx, dz);
    if (m_pMinimenu != nullptr) {
        m_pMinimenu->RebaseTileEntries(dx, dz);
    }
    // The camera stays over the same ground. A server that moves the area
    // far and often can push it past what an int holds: it stops at the edge.
    const auto shifted = [](int32_t value, int32_t tiles) {
        const int64_t moved = int64_t(value) - int64_t(tiles) * 128;
        return static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
    };
    m_camera.SetDrawnX(shifted(m_camera.GetDrawnX(), dx));
    m_camera.SetDrawnZ(shifted(m_camera.GetDrawnZ(), dz));
    m_camera.SetFocusX(shifted(m_camera.GetFocusX(), dx));
    m_camera.SetFocusZ(shifted(m_camera.GetFocusZ(), dz));
    // The tile under the pointer belonged to the old area; the next draw
    // finds it again.
    m_input.SetHoveredTileLevel(-1);
}

void Client::UpdateGroundObjStack(int32_t x, int32_t z)
{
    // Ascending value, equal values in list order: the most valuable object
    // is on top. The zone messages keep the pile so; a pile changed from
    // outside is sorted here.
    OrderGroundObjList(GetGroundObjList(GetCurrentLevel(), x, z));
    RefreshGroundObjStack(x, z);
}

void Client::RefreshGroundObjStack(int32_t x, int32_t z)
{
    const int32_t level = GetCurrentLevel();
    const GroundObjList& list = GetGroundObjList(level, x, z);
    SceneService& scene = *m_services.m_pScene;
    if (list.empty()) {
        scene.RemoveGroundObjStack(level, x, z);
    } else {
        const vmk::shared_ptr<GroundObject>& pTop = list.back();
        if (!pTop) {
            scene.RemoveGroundObjStack(level, x, z);
        } else {
            // The list's own entries, by address: no count taken per entry.
            static const vmk::shared_ptr<GroundObject> s_none;
            const vmk::shared_ptr<GroundObject>* pSecond = &s_none;
            const vmk::shared_ptr<GroundObject>* pThird = &s_none;
            const GroundObjHighlight* pHighlight = nullptr;
            for (const vmk::shared_ptr<GroundObject>& pEntry : list) {
                if (!pEntry) {
                    continue;
                }
                if (pEntry->m_id != pTop->m_id) {
                    if (!*pSecond) {
                        pSecond = &pEntry;
                    } else if (!*pThird && pEntry->m_id != (*pSecond)->m_id) {
                        pThird = &pEntry;
                    }
                }
                if (pEntry->m_highlight && (pHighlight == nullptr || pEntry->m_highlight->m_type < pHighlight->m_type)) {
                    pHighlight = &*pEntry->m_highlight;
                }
            }
            const int32_t height = scene.GetGroundHeight(x * 128 + 64, z * 128 + 64, level);
            const uint64_t typecode = tidemark::TypeCode::Make(x, z, level, tidemark::TypeCode::KIND_OBJECT, false, 0);
            scene.SetGroundObjStack(level, x, z, height, pTop, typecode, *pSecond, *pThird, pHighlight);
        }
    }
    scene.RunStackChangedTrigger(level, GetMapBaseX() + x, GetMapBaseZ() + z);
}

game::Coord Client::GetTemplateCoord(const game::Coord& coord) const
{
    if (!m_buildArea.IsRegionInstanced() || coord.x < 6400) {
        return coord;
    }
    const int32_t column = coord.x / 8 - GetMapBaseX() / 8;
    const int32_t row = coord.z / 8 - GetMapBaseZ() / 8;
    if (uint32_t(column) >= uint32_t(BUILD_AREA_ZONES) || uint32_t(row) >= uint32_t(BUILD_AREA_ZONES) ||
        uint32_t(coord.level) >= uint32_t(LEVEL_COUNT)) {
        return coord;
    }
    const ZoneTemplate& zone = m_buildArea.GetZoneTemplate(coord.level, column, row);
    if (zone.m_sourceZoneX == -1 || zone.m_sourceZoneZ == -1 || zone.m_sourceLevel == -1 || zone.m_rotation == -1) {
        return coord;
    }
    // The tile's offset in its zone, turned back by the zone's rotation.
    const int32_t ox = coord.x & 7;
    const int32_t oz = coord.z & 7;
    const int32_t turn = (-zone.m_rotation) & 3;
    game::Coord source = coord;
    source.x = (((zone.m_sourceZoneX << 3) | ox) & 0x3FFF & ~7) | RotateZoneTileX(ox, oz, turn);
    source.z = (((zone.m_sourceZoneZ << 3) | oz) & 0x3FFF & ~7) | RotateZoneTileZ(ox, oz, turn);
    return source;
}

void Client::SendMapLoaded()
{
    if (m_session.IsLoggingOut() || GetServerConnection() == nullptr) {
        return;
    }
    const tidemark::ConnectionState state = GetServerConnection()->GetConnectionState();
    if (state == tidemark::ConnectionState::DISCONNECTED) {
        return;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(CLIENT_MESSAGE_MAP_LOADED, GetServerConnection()->GetOutboundCipher());
    if (state == tidemark::ConnectionState::CONNECTED) {
        GetServerConnection()->Send(message);
    }
}

void Client::SendFocusPosition(int32_t x, int32_t z, int32_t level, int32_t flags)
{
    if (GetServerConnection() == nullptr ||
        GetServerConnection()->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(CLIENT_MESSAGE_FOCUS_POSITION, GetServerConnection()->GetOutboundCipher());
    message.p.PutInt32((flags & 1) != 0 ? m_buildArea.GetFocusPositionValue() : 0);
    message.p.PutUInt16LE(static_cast<uint32_t>(z));
    message.p.PutUInt16(static_cast<uint16_t>(x));
    message.p.PutUInt8(static_cast<uint8_t>(level + 128));
    GetServerConnection()->Send(message);
}

} // namespace zun
