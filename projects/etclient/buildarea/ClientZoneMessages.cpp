// The zone messages: ground objects, location changes, location animations
// and lent locations, spot animations, projectiles and area sounds on one
// tile of the zone whose base the server set (kinds 45, 11 and 81).
//
// Each message is read whole before it acts; a read past the payload
// refuses it (docs/server-messages.md). A tile outside the build area is no
// fault: the message is taken and does nothing.

#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/constants/LocShape.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/entities/Projectile.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "projects/etclient/entities/SpotAnimEntity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zun {

namespace {

// (Names here are the file's own: the library builds in unity batches.)
constexpr int32_t ZONE_OBJECT_ID_MASK = 0x7FFF;
constexpr int32_t ZONE_NO_PROJECTILE = 65535;
// The shapes a location can have (0 to 22).
constexpr int32_t ZONE_SHAPE_COUNT = static_cast<int32_t>(tidemark::LocShapeID::NUM_SHAPES);

constexpr const char* ZONE_CUT_SHORT = "cut short";
constexpr const char* ZONE_BAD_SHAPE = "location shape outside 0-22";

bool ZoneTileInArea(int32_t x, int32_t z, int32_t limit)
{
    return uint32_t(x) <= uint32_t(limit) && uint32_t(z) <= uint32_t(limit);
}

int32_t ZoneFineCentre(int32_t tile)
{
    return tile * ClientEntity::FINE_PER_TILE + ClientEntity::FINE_PER_TILE / 2;
}

} // namespace

int32_t Client::GetZoneMessageNumber(int32_t kind)
{
    using K = ServerMessageKind;
    switch (static_cast<K>(kind)) {
    case K::ZoneAreaSound:
        return 0;
    case K::ZoneObjCount:
        return 1;
    case K::ZoneSpotAnim:
        return 2;
    case K::ZoneObjAdd:
        return 3;
    case K::ZoneLocAnim:
        return 4;
    case K::ZoneObjDel:
        return 5;
    case K::ZoneLocAdd:
        return 6;
    case K::ZoneProjectile:
        return 7;
    case K::ZonePlayerLoc:
        return 8;
    case K::ZoneLocDel:
        return 9;
    default:
        return -1;
    }
}

const char* Client::DecodeZoneMessage(int32_t number, tidemark::CheckedPacket& in)
{
    const int32_t level = GetCurrentLevel();
    SceneService& scene = *m_services.m_pScene;
    const auto tileX = [this](uint32_t position) { return GetZoneX() + int32_t((position >> 4) & 7); };
    const auto tileZ = [this](uint32_t position) { return GetZoneZ() + int32_t(position & 7); };
    switch (number) {
    case 0: {
        // Area sound.
        const uint32_t position = in.GetUInt8Sub();
        const int32_t id = static_cast<int32_t>(in.GetUInt16LEAdd());
        const uint32_t rangeAndLoops = in.GetUInt8Neg();
        const int32_t delay = in.GetUInt8Add();
        if (in.HasFailed()) {
            return ZONE_CUT_SHORT;
        }
        const int32_t x = tileX(position);
        const int32_t z = tileZ(position);
        const int32_t range = int32_t(rangeAndLoops >> 4);
        const int32_t loops = int32_t(rangeAndLoops & 7);
        const Player* pLocal = m_entities.GetLocalPlayer().get();
        if (!ZoneTileInArea(x, z, BUILD_AREA_SIZE - 1) || pLocal == nullptr || loops == 0) {
            return nullptr;
        }
        const int32_t headX = pLocal->m_routeX[0];
        const int32_t headZ = pLocal->m_routeZ[0];
        if (std::abs(headX - x) > range + 1 || std::abs(headZ - z) > range + 1) {
            return nullptr;
        }
        if (m_services.m_pGameOptions->GetValue("AmbientVolume", 50) == 0) {
            return nullptr;
        }
        // A full queue drops it.
        m_sound.GetSoundEffects().Append(id, loops, delay, uint32_t(((x << 16) + (z << 8)) | range));
        return nullptr;
    }
    case 1: {
        // Object count.
        const uint32_t position = in.GetUInt8();
        const int32_t newCount = in.GetLE<uint16_t>();
        const int32_t id = static_cast<int32_t>(in.GetUInt16LEAdd()) & ZONE_OBJECT_ID_MASK;
        const int32_t oldCount = in.GetLE<uint16_t>();
        if (in.HasFailed()) {
            return ZONE_CUT_SHORT;
        }
        const int32_t x = tileX(position);
        const int32_t z = tileZ(position);
        if (!ZoneTileInArea(x, z, BUILD_AREA_SIZE - 1)) {
            return nullptr;
        }
        GroundObjList& list = GetGroundObjList(level, x, z);
        const auto it = std::find_if(list.begin(), list.end(), [id, oldCount](const vmk::shared_ptr<GroundObject>& p) {
            return p != nullptr && p->m_id == id && p->m_count == oldCount;
        });
        if (it != list.end()) {
            const vmk::shared_ptr<GroundObject> pChanged = *it;
            SetGroundObjCount(list, size_t(it - list.begin()), newCount);
            const int32_t category = tidemark::ObjType::Get(id)->groundScriptArg;
            scene.RunGroundObjTrigger(GROUND_OBJ_COUNT_TRIGGER, level, GetMapBaseX() + x, GetMapBaseZ() + z, pChanged,
                                      category, EntityService::TRIGGER_BUDGET);
        }
        UpdateGroundObjStack(x, z);
        return nullptr;
    }
    case 2: {
        // Spot animation on a tile.
        const int32_t delay = static_cast<int32_t>(in.GetUInt16LEAdd());
        const int32_t height = in.GetUInt8Sub();
        const uint32_t position = in.GetUInt8();
        const int32_t id = static_cast<int32_t>(in.GetUInt16Add());
        if (in.HasFailed()) {
            return ZONE_CUT_SHORT;
        }
        const int32_t x = tileX(position);
        const int32_t z = tileZ(position);
        if (!ZoneTileInArea(x, z, BUILD_AREA_SIZE - 1)) {
            return nullptr;
        }
        const int32_t fineX = ZoneFineCentre(x);
        const int32_t fineZ = ZoneFineCentre(z);
        m_entities.AddSpotAnim(vmk::make_shared<SpotAnimEntity>(id, scene.GetEffectAnimSeqId(id), level, fineX, fineZ,
                                                                scene.GetGroundHeight(fineX, fineZ, level) - height,
                                                                delay, m_cycle));
        return nullptr;
    }
    case 3: {
        // Object added.
        const int32_t id = static_cast<int32_t>(in.GetUInt16Add());
        const int32_t count = in.GetLE<uint16_t>();
        const uint32_t position = in.GetUInt8();
        if (in.HasFailed()) {
            return ZONE_CUT_SHORT;
        }
        const int32_t x = tileX(position);
        const int32_t z = tileZ(position);
        if (!ZoneTileInArea(x, z, BUILD_AREA_SIZE - 1)) {
            return nullptr;
        }
        vmk::shared_ptr<GroundObject> pObject = vmk::make_shared<GroundObject>(id, count);
        m_pHighlights->OnObjAdded(pObject, level, x, z);
        const vmk::shared_ptr<GroundObject> pDropped = InsertGroundObject(GetGroundObjList(level, x, z), pObject);
        if (pDropped != nullptr) {
            // The pile was full: the object that came first has left it.
            scene.RunGroundObjTrigger(GROUND_OBJ_REMOVED_TRIGGER, level, GetMapBaseX() + x, GetMapBaseZ() + z, pDropped,
                                      tidemark::ObjType::Get(pDropped->m_id)->groundScriptArg,
                                      EntityService::TRIGGER_BUDGET);
        }
        RefreshGroundObjStack(x, z);
        scene.RunGroundObjTrigger(GROUND_OBJ_ADDED_TRIGGER, level, GetMapBaseX() + x, GetMapBaseZ() + z, pObject,
                                  tidemark::ObjType::Get(id)->groundScriptArg, EntityService::TRIGGER_BUDGET);
        return nullptr;
    }
    case 4: {
        // Location animation.
        const int32_t seqId = in.GetLE<uint16_t>();
        const uint32_t position = in.GetUInt8Neg();
        const uint32_t shapeAndRotation = in.GetUInt8Neg();
        if (in.HasFailed()) {
            return ZONE_CUT_SHORT;
        }
        const int32_t shape = int32_t(shapeAndRotation >> 2);
        if (shape >= ZONE_SHAPE_COUNT) {
            return ZONE_BAD_SHAPE;
        }
        const int32_t x = tileX(position);
        const int32_t z = tileZ(position);
        if (ZoneTileInArea(x, z, BUILD_AREA_SIZE - 2)) {
            AnimateLocAt(x, z, shape, int32_t(shapeAndRotation & 3), seqId);
        }
        return nullptr;
    }
    case 5: {
        // Object removed.
        const uint32_t position = in.GetUInt8();
        const int32_t id = static_cast<int32_t>(in.GetUInt16LEAdd()) & ZONE_OBJECT_ID_MASK;
        if (in.HasFailed()) {
            return ZONE_CUT_SHORT;
        }
        const int32_t x = tileX(position);
        const int32_t z = tileZ(position);
        if (!ZoneTileInArea(x, z, BUILD_AREA_SIZE - 1)) {
            return nullptr;
        }
        GroundObjList& list = GetGroundObjList(level, x, z);
        if (list.empty()) {
            return nullptr;
        }
        const auto it = std::find_if(list.begin(), list.end(), [id](const vmk::shared_ptr<GroundObject>& pObject) {
            return pObject != nullptr && pObject->m_id == id;
        });
        if (it != list.end()) {
            const vmk::shared_ptr<GroundObject> pObject = *it;
            scene.RunGroundObjTrigger(GROUND_OBJ_REMOVED_TRIGGER, level, GetMapBaseX() + x, GetMapBaseZ() + z, pObject,
                                      tidemark::ObjType::Get(id)->groundScriptArg, EntityService::TRIGGER_BUDGET);
            // The script may have changed the list: remove the object where
            // it is now.
            const auto now = std::find(list.begin(), list.end(), pObject);
            if (now != list.end()) {
                list.erase(now);
            }
        }
        UpdateGroundObjStack(x, z);
        return nullptr;
    }
    case 6: {
        // Location added or changed.
        const int32_t id = in.GetLE<uint16_t>();
        const uint32_t shapeAndRotation = in.GetUInt8Sub();
        const uint32_t position = in.GetUInt8Neg();
        if (in.HasFailed()) {
            return ZONE_CUT_SHORT;
        }
        const int32_t shape = int32_t(shapeAndRotation >> 2);
        if (shape >= ZONE_SHAPE_COUNT) {
            return ZONE_BAD_SHAPE;
        }
        const int32_t x = tileX(position);
        const int32_t z = tileZ(position);
        if (ZoneTileInArea(x, z, BUILD_AREA_SIZE - 1)) {
            QueueLocChange(level, x, z, tidemark::LocShape::GetLayer(shape), id, shape, int32_t(shapeAndRotation & 3),
                           0, -1);
        }
        return nullptr;
    }
    case 7: {
        // Projectile.
        const int32_t startHeight = in.GetUInt8Sub() * 4;
        const int32_t slope = in.GetUInt8Neg();
        const int32_t target = in.GetInt16Add();
        const int32_t startDelay = in.GetUInt16();
        const int32_t endDelay = in.GetLE<uint16_t>();
        const int32_t startDistance = in.GetUInt8Add();
        const uint32_t position = in.GetUInt8Add();
        const int32_t offsetX = in.GetInt8Neg();
        const int32_t id = in.GetLE<uint16_t>();
        const int32_t offsetZ = in.GetInt8Neg();
        const int32_t endHeight = in.GetUInt8Neg() * 4;
        if (in.HasFailed()) {
            return ZONE_CUT_SHORT;
        }
        const int32_t x = tileX(position);
        const int32_t z = tileZ(position);
        LaunchProjectile(id, x, z, x + offsetX, z + offsetZ, startHeight, endHeight, startDelay, endDelay, slope,
                         startDistance, target);
        return nullptr;
    }
    case 8: {
        // Location lent to a player.
        const int32_t firstOffsetX = in.GetInt8Add();
        const int32_t id = static_cast<int32_t>(in.GetUInt16LEAdd());
        const int32_t startDelay = in.GetLE<uint16_t>();
        const uint32_t position = in.GetUInt8();
        const int32_t firstOffsetZ = in.GetInt8Sub();
        const int32_t endDelay = static_cast<int32_t>(in.GetUInt16LEAdd());
        const int32_t secondOffsetZ = in.GetInt8Neg();
        const uint32_t shapeAndRotation = in.GetUInt8Neg();
        const int32_t playerIndex = static_cast<int32_t>(in.GetUInt16Add());
        const int32_t secondOffsetX = in.GetInt8Neg();
        if (in.HasFailed()) {
            return ZONE_CUT_SHORT;
        }
        const int32_t shape = int32_t(shapeAndRotation >> 2);
        const int32_t rotation = int32_t(shapeAndRotation & 3);
        if (shape >= ZONE_SHAPE_COUNT) {
            return ZONE_BAD_SHAPE;
        }
        const int32_t x = tileX(position);
        const int32_t z = tileZ(position);
        // Outside the build area the heights cannot be read and the change
        // would never apply; the player table has 2048 slots.
        if (!ZoneTileInArea(x, z, BUILD_AREA_SIZE - 1) || playerIndex >= PLAYER_SLOT_COUNT) {
            return nullptr;
        }
        Player* pPlayer = playerIndex == m_entities.GetLocalPlayerIndex() ? m_entities.GetLocalPlayer().get()
                                                                          : m_entities.GetPlayer(uint32_t(playerIndex));
        if (pPlayer == nullptr) {
            return nullptr;
        }
        const vmk::shared_ptr<tidemark::LocType> pType = tidemark::LocType::Get(id);
        int32_t width = pType != nullptr ? pType->sizeX : 1;
        int32_t length = pType != nullptr ? pType->sizeZ : 1;
        if ((rotation & 1) != 0) {
            std::swap(width, length);
        }
        const int32_t x0 = x + width / 2;
        const int32_t x1 = x + (width + 1) / 2;
        const int32_t z0 = z + length / 2;
        const int32_t z1 = z + (length + 1) / 2;
        // The height map has a corner per tile and one beyond.
        if (x1 > BUILD_AREA_SIZE || z1 > BUILD_AREA_SIZE) {
            return nullptr;
        }
        const int32_t height = (scene.GetTileHeight(level, x0, z0) + scene.GetTileHeight(level, x1, z0) +
                                2 * scene.GetTileHeight(level, x0, z1)) >>
                               2;
        const int32_t fineX = x * ClientEntity::FINE_PER_TILE + width * (ClientEntity::FINE_PER_TILE / 2);
        const int32_t fineZ = z * ClientEntity::FINE_PER_TILE + length * (ClientEntity::FINE_PER_TILE / 2);
        vmk::shared_ptr<tidemark::ModelLit> pModel = scene.GetLocModel(id, shape, rotation, level, fineX, height, fineZ);
        if (pModel == nullptr) {
            return nullptr;
        }
        QueueLocChange(level, x, z, tidemark::LocShape::GetLayer(shape), -1, 0, 0, startDelay + 1, endDelay + 1);
        Player& player = *pPlayer;
        player.m_lentLocStartCycle = m_cycle + startDelay;
        player.m_lentLocEndCycle = m_cycle + endDelay;
        player.m_lentLocModel = std::move(pModel);
        player.m_lentLocX = fineX;
        player.m_lentLocHeight = height;
        player.m_lentLocZ = fineZ;
        player.m_lentLocMinX = x + std::min(firstOffsetX, secondOffsetX);
        player.m_lentLocMaxX = x + std::max(firstOffsetX, secondOffsetX);
        player.m_lentLocMinZ = z + std::min(firstOffsetZ, secondOffsetZ);
        player.m_lentLocMaxZ = z + std::max(firstOffsetZ, secondOffsetZ);
        return nullptr;
    }
    case 9: {
        // Location removed.
        const uint32_t shapeAndRotation = in.GetUInt8();
        const uint32_t position = in.GetUInt8Add();
        if (in.HasFailed()) {
            return ZONE_CUT_SHORT;
        }
        const int32_t shape = int32_t(shapeAndRotation >> 2);
        if (shape >= ZONE_SHAPE_COUNT) {
            return ZONE_BAD_SHAPE;
        }
        const int32_t x = tileX(position);
        const int32_t z = tileZ(position);
        if (ZoneTileInArea(x, z, BUILD_AREA_SIZE - 1)) {
            QueueLocChange(level, x, z, tidemark::LocShape::GetLayer(shape), -1, shape, int32_t(shapeAndRotation & 3),
                           0, -1);
        }
        return nullptr;
    }
    default:
        return "zone message number above 9";
    }
}

void Client::AnimateLocAt(int32_t x, int32_t z, int32_t shape, int32_t rotation, int32_t seqId)
{
    SceneService& scene = *m_services.m_pScene;
    const int32_t level = GetCurrentLevel();
    const int32_t layer = tidemark::LocShape::GetLayer(shape);
    LocSlot slot;
    if (!scene.GetLocAt(level, x, z, layer, slot)) {
        return;
    }
    const int32_t id = slot.m_id;
    const auto animate = [&](int32_t part, int32_t partShape, int32_t partRotation) {
        scene.AnimateLoc(level, x, z, layer, part, id, partShape, partRotation, seqId);
    };
    switch (layer) {
    case 0:
        if (shape == 2) {
            animate(0, 2, rotation + 4);
            animate(1, 2, (rotation + 1) & 3);
        } else {
            animate(0, shape, rotation);
        }
        break;
    case 1:
        if (shape == 4 || shape == 5) {
            animate(0, 4, rotation);
        } else if (shape == 6) {
            animate(0, 4, rotation + 4);
        } else if (shape == 7) {
            animate(0, 4, (rotation + 2) | 4);
        } else if (shape == 8) {
            animate(0, 4, rotation + 4);
            animate(1, 4, (rotation + 2) | 4);
        }
        break;
    case 2:
        animate(0, shape == 11 ? 10 : shape, rotation);
        break;
    default:
        animate(0, 22, rotation);
        break;
    }
}

void Client::LaunchProjectile(int32_t id, int32_t sourceX, int32_t sourceZ, int32_t targetX, int32_t targetZ,
                              int32_t startHeight, int32_t endHeight, int32_t startDelay, int32_t endDelay,
                              int32_t slope, int32_t startDistance, int32_t target)
{
    if (id == ZONE_NO_PROJECTILE || !ZoneTileInArea(sourceX, sourceZ, BUILD_AREA_SIZE - 1) ||
        !ZoneTileInArea(targetX, targetZ, BUILD_AREA_SIZE - 1)) {
        return;
    }
    SceneService& scene = *m_services.m_pScene;
    const int32_t level = GetCurrentLevel();
    const int32_t fineSourceX = ZoneFineCentre(sourceX);
    const int32_t fineSourceZ = ZoneFineCentre(sourceZ);
    const int32_t fineTargetX = ZoneFineCentre(targetX);
    const int32_t fineTargetZ = ZoneFineCentre(targetZ);
    const int32_t startCycle = m_cycle + startDelay;
    vmk::shared_ptr<Projectile> pProjectile = vmk::make_shared<Projectile>(
        id, scene.GetEffectAnimSeqId(id), level, fineSourceX, fineSourceZ,
        scene.GetGroundHeight(fineSourceX, fineSourceZ, level) - startHeight, startCycle, m_cycle + endDelay, slope,
        startDistance, target, endHeight);
    pProjectile->SetTarget(fineTargetX, fineTargetZ, scene.GetGroundHeight(fineTargetX, fineTargetZ, level) - endHeight,
                           startCycle);
    m_entities.AddProjectile(std::move(pProjectile));
}

void Client::QueueLocChange(int32_t level, int32_t x, int32_t z, int32_t layer, int32_t newId, int32_t newShape,
                            int32_t newRotation, int32_t startDelay, int32_t duration)
{
    if (!LocChangeList::IsSlot(level, x, z, layer)) {
        return;
    }
    LocChange* pChange = m_buildArea.GetLocChanges().Find(level, x, z, layer);
    if (pChange == nullptr) {
        const LocSlot previous = GetLocAt(level, x, z, layer);
        pChange = &m_buildArea.GetLocChanges().Append(level, x, z, layer);
        pChange->m_previousId = previous.m_id;
        pChange->m_previousRotation = previous.m_rotation;
        pChange->m_previousShape = previous.m_shape;
    }
    pChange->m_newId = newId;
    pChange->m_newRotation = newRotation;
    pChange->m_newShape = newShape;
    pChange->m_startDelay = startDelay;
    pChange->m_duration = duration;
}

vmk::shared_ptr<GroundObject> Client::FindGroundObject(int32_t level, int32_t x, int32_t z, int32_t id)
{
    if (uint32_t(level) >= uint32_t(LEVEL_COUNT) || !ZoneTileInArea(x, z, BUILD_AREA_SIZE - 1)) {
        return nullptr;
    }
    for (const vmk::shared_ptr<GroundObject>& pObject : GetGroundObjList(level, x, z)) {
        if (pObject != nullptr && pObject->m_id == id) {
            return pObject;
        }
    }
    return nullptr;
}

const char* Client::HandleSetZoneBase(tidemark::CheckedPacket& in)
{
    const int32_t zoneZ = in.GetUInt8Sub();
    const int32_t zoneX = in.GetUInt8Sub();
    if (in.HasFailed()) {
        return ZONE_CUT_SHORT;
    }
    m_buildArea.SetZone(zoneX, zoneZ);
    return nullptr;
}

const char* Client::HandleZoneClear(tidemark::CheckedPacket& in)
{
    const int32_t zoneZ = in.GetUInt8Neg();
    const int32_t zoneX = in.GetUInt8Neg();
    if (in.HasFailed()) {
        return ZONE_CUT_SHORT;
    }
    m_buildArea.SetZone(zoneX, zoneZ);
    // A base above 96 would reach past the build area: the part inside it
    // is cleared.
    const int32_t level = GetCurrentLevel();
    const int32_t endX = std::min(zoneX + ZONE_SIZE, BUILD_AREA_SIZE);
    const int32_t endZ = std::min(zoneZ + ZONE_SIZE, BUILD_AREA_SIZE);
    for (int32_t x = zoneX; x < endX; ++x) {
        for (int32_t z = zoneZ; z < endZ; ++z) {
            GroundObjList& list = GetGroundObjList(level, x, z);
            if (!list.empty()) {
                list.clear();
                UpdateGroundObjStack(x, z);
            }
        }
    }
    // The zone's changes end: the next step puts back what was there. Each
    // slot of the zone is looked up, whatever the number of changes.
    for (int32_t x = zoneX; x < endX; ++x) {
        for (int32_t z = zoneZ; z < endZ; ++z) {
            for (int32_t layer = 0; layer < LocChangeList::LAYER_COUNT; ++layer) {
                if (LocChange* pChange = m_buildArea.GetLocChanges().Find(level, x, z, layer)) {
                    pChange->m_duration = 0;
                }
            }
        }
    }
    return nullptr;
}

void Client::HandleZoneBatch(tidemark::CheckedPacket& in)
{
    const int32_t kind = static_cast<int32_t>(ServerMessageKind::ZoneBatch);
    if (const char* pReason = HandleSetZoneBase(in)) {
        WarnBadServerMessage(kind, in, pReason);
        return;
    }
    while (in.GetRemaining() > 0) {
        const int32_t number = in.GetUInt8();
        if (number >= ZONE_MESSAGE_COUNT) {
            // Its length is unknown: nothing after it can be read.
            WarnBadServerMessage(kind, in, "zone message number above 9");
            return;
        }
        if (const char* pReason = DecodeZoneMessage(number, in)) {
            char text[96];
            snprintf(text, sizeof(text), "zone message %d: %s", number, pReason);
            WarnBadServerMessage(kind, in, text);
            return;
        }
    }
}

} // namespace zun
