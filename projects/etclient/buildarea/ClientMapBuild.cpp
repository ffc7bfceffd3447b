// The map build: state 25 waits for the files of the region's squares and the
// models of their locs, then builds the scene, the collision maps, the ground
// object stacks and the minimap elements in one call and enters the game.
//
// A file the archive answers MISSING for (a group absent from the index, a
// group that will not unpack) counts as absent, with a warning: only files
// that are still on their way hold the build, so a broken square cannot keep
// the client in state 25 for ever. Loc models follow the same rule inside
// LocType::AreModelsReady.

#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/text/ClientText.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace zun {

namespace {

// Asks the map archive for file 0 of `group` into `slot`; true when the
// square still waits for it. MISSING drops the group for this region.
bool FetchMapFile(tidemark::Xr4* pMap, int32_t& group, vmk::shared_ptr<CheckedPacket>& slot,
                  const tidemark::Xr4Key* pKey, const Client::MapSquare& square, const char* kind)
{
    if (group == -1 || slot != nullptr) {
        return false;
    }
    if (pMap == nullptr) {
        return true;
    }
    vmk::shared_ptr<CheckedPacket> pData;
    const DataStatus* pStatus = pMap->GetFile(pData, group, 0, pKey, true);
    if (pStatus == DataStatus::READY && pData != nullptr) {
        pData->SetPos(0);
        slot = std::move(pData);
        return false;
    }
    if (pStatus == DataStatus::MISSING) {
        g_mapBuildWarnings.Warn("map square %d,%d: its %s file (group %d) is missing; built without it",
                                            square.m_squareX, square.m_squareZ, kind, group);
        group = -1;
        return false;
    }
    return true;
}

// The squares around a normal region are fetched for the next region the
// player may walk into; once this region is built they must not delay files
// the client waits for, so their waiting requests become prefetches. The
// region's own squares (the core) are left alone.
void DemoteRegionBorderSquares(tidemark::Xr4& map, int32_t centreZoneX, int32_t centreZoneZ)
{
    const int32_t coreFirstX = (centreZoneX - 6) / 8;
    const int32_t coreLastX = (centreZoneX + 6) / 8;
    const int32_t coreFirstZ = (centreZoneZ - 6) / 8;
    const int32_t coreLastZ = (centreZoneZ + 6) / 8;
    for (int32_t x = coreFirstX - 1; x <= coreLastX + 1; ++x) {
        for (int32_t z = coreFirstZ - 1; z <= coreLastZ + 1; ++z) {
            if (x >= coreFirstX && x <= coreLastX && z >= coreFirstZ && z <= coreLastZ) {
                continue;
            }
            for (const char prefix : {'m', 'l'}) {
                char name[32];
                const int length = std::snprintf(name, sizeof(name), "%c%d_%d", prefix, x, z);
                const int32_t group = map.GetGroupId(std::string_view(name, static_cast<size_t>(length)));
                if (group != -1) {
                    tidemark::Xr4Loader::DemoteGroup(map, group);
                }
            }
        }
    }
}

// The packets are shared between the readiness check and the build: each
// read starts at 0 and puts the position back.
struct Rewind {
    explicit Rewind(CheckedPacket& packet) : m_packet(packet) { m_packet.SetPos(0); }
    ~Rewind() { m_packet.SetPos(0); }
    CheckedPacket& m_packet;
};

} // namespace

void Client::SendMapBuildKeepAlive()
{
    if (m_session.IsConnectionLost()) {
        return;
    }
    SendMapLoaded();
}

void Client::BuildMap()
{
    SendMapBuildKeepAlive();

    // Files.
    tidemark::Xr4* const pMap = GetArchive(MAP_ARCHIVE);
    int32_t filesMissing = 0;
    for (MapSquare& square : m_buildArea.GetRegionSquares()) {
        tidemark::Xr4Key key;
        std::copy(std::begin(square.m_locationKey), std::end(square.m_locationKey), key.begin());
        filesMissing += FetchMapFile(pMap, square.m_terrainGroup, square.m_pTerrainData, nullptr, square, "terrain");
        filesMissing += FetchMapFile(pMap, square.m_locationsGroup, square.m_pLocationData, &key, square, "loc");
        filesMissing +=
            FetchMapFile(pMap, square.m_environmentGroup, square.m_pEnvironmentData, nullptr, square, "environment");
    }
    m_loading.SetMapBuildRemaining1(filesMissing);
    if (filesMissing != 0) {
        m_loading.SetMapBuildPhase(1);
        return;
    }

    // Loc models.
    const bool regionMode = IsMapBuildRegionMode();
    const auto offsetX = [&](const MapSquare& square) {
        return regionMode ? 10 : square.m_squareX * 64 - GetMapBaseX();
    };
    const auto offsetZ = [&](const MapSquare& square) {
        return regionMode ? 10 : square.m_squareZ * 64 - GetMapBaseZ();
    };
    ResetMissingModelCount();
    bool locsReady = true;
    for (MapSquare& square : m_buildArea.GetRegionSquares()) {
        if (square.m_pLocationData == nullptr) {
            continue;
        }
        Rewind rewind(*square.m_pLocationData);
        locsReady = ClientBuild::AreLocsReady(*square.m_pLocationData, offsetX(square), offsetZ(square),
                                              GetMapBuildHost()) &&
                    locsReady;
    }
    m_loading.SetMapBuildRemaining2(GetMissingModelCount());
    ResetMissingModelCount();
    if (!locsReady) {
        m_loading.SetMapBuildPhase(2);
        return;
    }

    // Progress box, only after a wait.
    if (m_loading.GetMapBuildPhase() != 0) {
        char percent[32];
        std::snprintf(percent, sizeof(percent), "<br> (%d%%)", 100);
        vmk::string text(tidemark::LoadingPleaseWait);
        text += percent;
        DrawMessageBox(text, true);
    }

    // Reset.
    tidemark::World& world = GetWorld();
    world.Reset();
    ResetCollisionMaps();
    m_drawing.GetEntityOverlays()->Clear();
    ClientBuild::BeginBuild();
    ClearLocSoundEmitters();
    m_minimap.GetIcons().Clear();
    SendMapBuildKeepAlive();

    CollisionMap* const mapArray[LEVEL_COUNT] = {m_buildArea.GetCollisionMap(0), m_buildArea.GetCollisionMap(1),
                                                 m_buildArea.GetCollisionMap(2), m_buildArea.GetCollisionMap(3)};
    const ClientBuild::CollisionMaps maps(mapArray);
    ClientBuildHost& host = GetMapBuildHost();
    const auto placeAll = [&](const vmk::vector<PlacedLoc>& placed) {
        for (const PlacedLoc& loc : placed) {
            LocInfo info;
            info.m_level = loc.level;
            info.m_x = loc.x;
            info.m_z = loc.z;
            info.m_layer = loc.layer;
            info.m_pType = loc.type;
            OnLocAdded(info);
        }
    };

    if (!regionMode) {
        const int32_t centreZoneZ = GetMapBaseZ() / 8 + 6;
        for (MapSquare& square : m_buildArea.GetRegionSquares()) {
            if (square.m_pTerrainData != nullptr) {
                Rewind rewind(*square.m_pTerrainData);
                ClientBuild::LoadTerrainSquare(*square.m_pTerrainData, offsetX(square), offsetZ(square), GetMapBaseX(),
                                               GetMapBaseZ(), maps);
            }
        }
        for (const MapSquare& square : m_buildArea.GetRegionSquares()) {
            if (square.m_pTerrainData == nullptr && centreZoneZ <= 799) {
                ClientBuild::FillMissingHeights(offsetX(square), offsetZ(square), 64, 64);
            }
        }
        SendMapBuildKeepAlive();
        for (MapSquare& square : m_buildArea.GetRegionSquares()) {
            if (square.m_pLocationData != nullptr) {
                Rewind rewind(*square.m_pLocationData);
                placeAll(ClientBuild::LoadLocs(*square.m_pLocationData, offsetX(square), offsetZ(square), world, maps,
                                               host));
            }
        }
    } else {
        const auto sourceSquare = [&](const ZoneTemplate& zone, vmk::shared_ptr<CheckedPacket> MapSquare::*pData) {
            const int32_t squareX = zone.m_sourceZoneX >> 3;
            const int32_t squareZ = zone.m_sourceZoneZ >> 3;
            for (MapSquare& square : m_buildArea.GetRegionSquares()) {
                if (square.m_squareX == squareX && square.m_squareZ == squareZ && square.*pData != nullptr) {
                    return (square.*pData).get();
                }
            }
            return static_cast<CheckedPacket*>(nullptr);
        };
        for (int32_t level = 0; level < LEVEL_COUNT; ++level) {
            for (int32_t zoneX = 0; zoneX < BUILD_AREA_ZONES; ++zoneX) {
                for (int32_t zoneZ = 0; zoneZ < BUILD_AREA_ZONES; ++zoneZ) {
                    const ZoneTemplate& zone = m_buildArea.GetZoneTemplate(level, zoneX, zoneZ);
                    CheckedPacket* pTerrain =
                        zone.IsEmpty() ? nullptr : sourceSquare(zone, &MapSquare::m_pTerrainData);
                    if (pTerrain == nullptr) {
                        ClientBuild::ClearZoneHeights(level, zoneX * 8, zoneZ * 8);
                        continue;
                    }
                    Rewind rewind(*pTerrain);
                    ClientBuild::LoadTerrainZone(*pTerrain, level, zoneX * 8, zoneZ * 8, zone.m_sourceLevel,
                                                 (zone.m_sourceZoneX & 7) * 8, (zone.m_sourceZoneZ & 7) * 8,
                                                 zone.m_rotation, maps);
                }
            }
        }
        for (int32_t zoneX = 0; zoneX < BUILD_AREA_ZONES; ++zoneX) {
            for (int32_t zoneZ = 0; zoneZ < BUILD_AREA_ZONES; ++zoneZ) {
                if (m_buildArea.GetZoneTemplate(0, zoneX, zoneZ).IsEmpty()) {
                    ClientBuild::FillMissingHeights(zoneX * 8, zoneZ * 8, 8, 8);
                }
            }
        }
        SendMapBuildKeepAlive();
        for (int32_t level = 0; level < LEVEL_COUNT; ++level) {
            for (int32_t zoneX = 0; zoneX < BUILD_AREA_ZONES; ++zoneX) {
                for (int32_t zoneZ = 0; zoneZ < BUILD_AREA_ZONES; ++zoneZ) {
                    const ZoneTemplate& zone = m_buildArea.GetZoneTemplate(level, zoneX, zoneZ);
                    CheckedPacket* pLocs = zone.IsEmpty() ? nullptr : sourceSquare(zone, &MapSquare::m_pLocationData);
                    if (pLocs == nullptr) {
                        continue;
                    }
                    Rewind rewind(*pLocs);
                    placeAll(ClientBuild::LoadZoneLocs(*pLocs, level, zoneX * 8, zoneZ * 8, zone.m_sourceLevel,
                                                       (zone.m_sourceZoneX & 7) * 8, (zone.m_sourceZoneZ & 7) * 8,
                                                       zone.m_rotation, world, maps, host));
                }
            }
        }
    }

    // Environment; in region mode the squares are the templates' sources,
    // and their records land where the normal offsets put them (outside the
    // area, where the loader drops them), as the format has no zone copy.
    size_t withoutEnvironment = 0;
    for (MapSquare& square : m_buildArea.GetRegionSquares()) {
        if (square.m_pEnvironmentData == nullptr) {
            ++withoutEnvironment;
            continue;
        }
        Rewind rewind(*square.m_pEnvironmentData);
        ClientBuild::LoadEnvironmentSquare(*square.m_pEnvironmentData, square.m_squareX * 64 - GetMapBaseX(),
                                           square.m_squareZ * 64 - GetMapBaseZ());
    }
    m_buildArea.SetEnvironmentAbsent(withoutEnvironment == m_buildArea.GetRegionSquares().size());

    SendMapBuildKeepAlive();
    ClientBuild::Finish(world, maps, host);
    if (IsMapBuildRegionMode()) {
        // Template highlights reach every zone built from their square.
        m_pHighlights->ReapplyRegion();
    }
    SendMapBuildKeepAlive();
    world.SetMinLevel(IsLowDetail() ? ClientBuild::GetMinLevel(true) : 0);

    for (int32_t x = 0; x < BUILD_AREA_SIZE; ++x) {
        for (int32_t z = 0; z < BUILD_AREA_SIZE; ++z) {
            UpdateGroundObjStack(x, z);
        }
    }

    // The permanent loc changes are renewed by the tick once the state is 30
    // (Client::RenewLocChanges).
    tidemark::LocType::ClearRawModelCache();
    if (GetServerConnection() != nullptr &&
        GetServerConnection()->GetConnectionState() == tidemark::ConnectionState::CONNECTED) {
        tidemark::ClientMessage message =
            tidemark::ClientMessage::Create(CLIENT_MESSAGE_MAP_BUILT, GetServerConnection()->GetOutboundCipher());
        message.p.PutInt32(static_cast<int32_t>(MAP_BUILT_CHECK_VALUE));
        GetServerConnection()->Send(message);
    }
    if (!IsMapBuildRegionMode() && pMap != nullptr) {
        DemoteRegionBorderSquares(*pMap, GetMapBaseX() / 8 + 6, GetMapBaseZ() / 8 + 6);
    }

    if (m_state != CLIENT_STATE_GAME) {
        ResetMapBuildProgress();
        UnloadTitleAssets();
        tidemark::InputHandler* pHandler = m_services.m_pStages->GetGameInputHandler(*this);
        m_inputListener.SetHandler(pHandler != nullptr ? pHandler : &m_touchInput.GetInputHandler(), 1);
        m_state = CLIENT_STATE_GAME;
    }
    ClientBuild::EndBuild();
    if (GetServerConnection() != nullptr &&
        GetServerConnection()->GetConnectionState() == tidemark::ConnectionState::CONNECTED) {
        tidemark::ClientMessage message =
            tidemark::ClientMessage::Create(CLIENT_MESSAGE_MAP_ENTERED, GetServerConnection()->GetOutboundCipher());
        GetServerConnection()->Send(message);
    }
    ResetLoadingPace();
    m_buildArea.SetMapRebuilt(true);
}

} // namespace zun
