// The NPC information messages (kinds 6, 92, 95 and 91) and the NPC and
// player tables they keep.
//
// The payload is one bit section (the known NPCs, then the new ones),
// followed from the next whole byte by one update block per NPC that the
// section listed for one. The decoder applies what it reads as it goes, as
// the server's order requires; a message it cannot follow therefore leaves
// the table out of step with the server, so it ends the connection with the
// reason as a warning and the client reconnects.

#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/entities/ClientEntities.h"
#include "projects/etclient/entities/EntitiesHost.h"
#include "projects/etclient/entities/EntityService.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace zun {

namespace {

constexpr uint32_t NPC_LIST_END = 32767;
// A new-NPC entry takes at least this many bits; fewer left are padding.
constexpr int32_t MIN_NEW_NPC_BITS = 27;
constexpr uint32_t NO_ID = 65535;
// The facing of a new NPC by its direction code.
constexpr int32_t NEW_NPC_ORIENTATION[8] = {768, 1024, 1280, 512, 1536, 256, 0, 1792};
// Radians to orientation units (2048 per turn), as the server computes it.
constexpr double RADIANS_TO_UNITS = 325.9490051269531;
constexpr int32_t ORIENTATION_MASK = 2047;

// Hit mark codes.
constexpr uint32_t HITMARK_NONE = 32766;
constexpr uint32_t HITMARK_DOUBLE = 32767;
constexpr uint32_t HEADBAR_REMOVE = 32767;

// Update block flags of the two layouts.
constexpr uint32_t BLOCK_SEQUENCE = 0x01;
constexpr uint32_t BLOCK_TRANSFORM = 0x02;
constexpr uint32_t BLOCK_SPOT_ANIM = 0x04;
constexpr uint32_t BLOCK_FACE_COORD = 0x08;
constexpr uint32_t BLOCK_HITS = 0x10;
constexpr uint32_t BLOCK_STANDARD_FORCE_MOVE = 0x20;
constexpr uint32_t BLOCK_EXTENDED_SECOND_BYTE = 0x20;
constexpr uint32_t BLOCK_OVERHEAD_TEXT = 0x40;
constexpr uint32_t BLOCK_FACE_ENTITY = 0x80;
constexpr uint32_t BLOCK_EXTENDED_FORCE_MOVE = 0x100;
constexpr uint32_t BLOCK_COMBAT_LEVEL = 0x200;
constexpr uint32_t BLOCK_TINT = 0x400;

int32_t IdOrNone(uint32_t value)
{
    return value == NO_ID ? -1 : static_cast<int32_t>(value);
}

// A signed offset of `bits` bits.
int32_t SignedOffset(uint32_t value, int32_t bits)
{
    const uint32_t half = 1u << (bits - 1);
    return value >= half ? static_cast<int32_t>(value) - static_cast<int32_t>(half * 2) : static_cast<int32_t>(value);
}

} // namespace

bool ClientEntities::HandleNpcInfo(int32_t kind, tidemark::CheckedPacket& in)
{
    if (kind == SERVER_KIND_NPC_INFO_SMALL_EXT || kind == SERVER_KIND_NPC_INFO_LARGE_EXT) {
        m_extendedNpcInfo = true;
    }
    const bool largeView = kind == SERVER_KIND_NPC_INFO_LARGE || kind == SERVER_KIND_NPC_INFO_LARGE_EXT;
    return DecodeNpcInfo(in, largeView);
}

bool ClientEntities::DecodeNpcInfo(tidemark::CheckedPacket& in, bool largeView)
{
    m_npcRemovalCount = 0;
    m_npcUpdateCount = 0;
    if (!UpdateKnownNpcs(in) || !AddNewNpcs(in, largeView) || !DecodeNpcUpdateBlocks(in)) {
        in.EndBitAccess();
        return false;
    }
    for (int32_t i = 0; i < m_npcRemovalCount; ++i) {
        const int32_t index = m_npcRemovalList[size_t(i)];
        const NPC* pNpc = m_npc[size_t(index)].get();
        // Listed for removal but named again by this message: it stays.
        if (pNpc != nullptr && pNpc->m_lastUpdateCycle != m_host.GetCycle()) {
            RemoveNpc(index);
        }
    }
    if (in.GetPos() != in.GetSize()) {
        return FailNpcInfo(in, "gnp1 pos : %i psize : %i", static_cast<int32_t>(in.GetPos()),
                           static_cast<int32_t>(in.GetSize()));
    }
    for (int32_t i = 0; i < m_npcCount; ++i) {
        if (m_npc[size_t(m_npcList[size_t(i)])] == nullptr) {
            return FailNpcInfo(in, "gnp2 pos: %i size: %i", i, m_npcCount);
        }
    }
    return true;
}

bool ClientEntities::UpdateKnownNpcs(tidemark::CheckedPacket& in)
{
    in.StartBitAccess();
    const int32_t count = static_cast<int32_t>(in.GetBits(8));
    if (in.HasFailed()) {
        return FailNpcInfo(in, "NPC count cut short");
    }
    if (count > m_npcCount) {
        return FailNpcInfo(in, "Received more npcs (%i) than expected (%i)", count, m_npcCount);
    }
    for (int32_t i = count; i < m_npcCount; ++i) {
        if (!ListNpcForRemoval(in, m_npcList[size_t(i)])) {
            return false;
        }
    }
    m_npcCount = 0;
    // The list is rewritten in place: entry i is read before any later
    // write can reach it.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = m_npcList[size_t(i)];
        NPC* const pNpc = m_npc[size_t(index)].get();
        if (pNpc == nullptr) {
            return FailNpcInfo(in, "known NPC %i has no NPC", index);
        }
        const uint32_t changed = in.GetBits(1);
        const uint32_t movement = changed != 0 ? in.GetBits(2) : 0;
        if (in.HasFailed()) {
            return FailNpcInfo(in, "known NPCs cut short");
        }
        if (changed != 0 && movement == 3) {
            if (!ListNpcForRemoval(in, index)) {
                return false;
            }
            continue;
        }
        m_npcList[size_t(m_npcCount++)] = index;
        pNpc->m_lastUpdateCycle = m_host.GetCycle();
        if (changed == 0) {
            continue;
        }
        if (movement == 0) {
            if (!ListNpcForUpdate(in, index)) {
                return false;
            }
            continue;
        }
        if (movement == 1) {
            const int32_t direction = static_cast<int32_t>(in.GetBits(3));
            if (in.HasFailed()) {
                return FailNpcInfo(in, "known NPCs cut short");
            }
            pNpc->Step(direction, 1);
        } else {
            const uint32_t run = in.GetBits(1);
            const int32_t direction = static_cast<int32_t>(in.GetBits(3));
            const int32_t second = run != 0 ? static_cast<int32_t>(in.GetBits(3)) : 0;
            if (in.HasFailed()) {
                return FailNpcInfo(in, "known NPCs cut short");
            }
            if (run != 0) {
                pNpc->Step(direction, 2);
                pNpc->Step(second, 2);
            } else {
                pNpc->Step(direction, 0);
            }
        }
        const uint32_t update = in.GetBits(1);
        if (in.HasFailed()) {
            return FailNpcInfo(in, "known NPCs cut short");
        }
        if (update != 0 && !ListNpcForUpdate(in, index)) {
            return false;
        }
        RunNpcTrigger(EntityService::TRIGGER_NPC_MOVED, *pNpc);
    }
    return true;
}

bool ClientEntities::AddNewNpcs(tidemark::CheckedPacket& in, bool largeView)
{
    const int32_t offsetBits = largeView ? 8 : 5;
    const int32_t size = static_cast<int32_t>(in.GetSize());
    while (in.GetBitsAvailable(size) >= MIN_NEW_NPC_BITS) {
        const uint32_t index = in.GetBits(15);
        if (index == NPC_LIST_END) {
            break;
        }
        uint32_t direction = 0;
        uint32_t spawnFlag = 0;
        uint32_t spawnId = 0;
        uint32_t update = 0;
        uint32_t teleport = 0;
        uint32_t typeId = 0;
        uint32_t dx = 0;
        uint32_t dz = 0;
        if (m_extendedNpcInfo) {
            direction = in.GetBits(3);
            spawnFlag = in.GetBits(1);
            spawnId = spawnFlag != 0 ? in.GetBits(32) : 0;
            update = in.GetBits(1);
            teleport = in.GetBits(1);
            typeId = in.GetBits(14);
            dx = in.GetBits(offsetBits);
            dz = in.GetBits(offsetBits);
        } else {
            dx = in.GetBits(offsetBits);
            teleport = in.GetBits(1);
            update = in.GetBits(1);
            spawnFlag = in.GetBits(1);
            spawnId = spawnFlag != 0 ? in.GetBits(32) : 0;
            typeId = in.GetBits(14);
            dz = in.GetBits(offsetBits);
            direction = in.GetBits(3);
        }
        if (in.HasFailed()) {
            return FailNpcInfo(in, "new NPC %u cut short", index);
        }
        if (m_npcCount >= NPC_SLOT_COUNT) {
            return FailNpcInfo(in, "more than %i NPCs listed", NPC_SLOT_COUNT);
        }
        if (m_localPlayer == nullptr) {
            return FailNpcInfo(in, "new NPC %u without a local player to place it from", index);
        }
        vmk::shared_ptr<tidemark::NpcType> pType = tidemark::NpcType::Get(static_cast<int32_t>(typeId));
        if (pType == nullptr) {
            return FailNpcInfo(in, "new NPC %u of missing NPC type %u", index, typeId);
        }
        vmk::shared_ptr<NPC>& pSlot = m_npc[index];
        const bool created = pSlot == nullptr;
        if (created) {
            pSlot = vmk::make_shared<NPC>(static_cast<int32_t>(index));
            NoteNpcSlot(static_cast<int32_t>(index));
        }
        NPC& npc = *pSlot;
        m_npcList[size_t(m_npcCount++)] = static_cast<int32_t>(index);
        npc.m_lastUpdateCycle = m_host.GetCycle();
        if (update != 0 && !ListNpcForUpdate(in, static_cast<int32_t>(index))) {
            return false;
        }
        npc.m_spawnId = static_cast<int32_t>(spawnId);
        if (created) {
            npc.m_orientation = NEW_NPC_ORIENTATION[direction & 7];
            npc.m_targetOrientation = npc.m_orientation;
        }
        SetNpcType(npc, std::move(pType), true);
        npc.PlaceAt(m_localPlayer->m_routeX[0] + SignedOffset(dx, offsetBits),
                    m_localPlayer->m_routeZ[0] + SignedOffset(dz, offsetBits), teleport != 0);
        if (created) {
            m_host.OnNpcAdded(pSlot);
            RunNpcTrigger(EntityService::TRIGGER_NPC_CREATED, npc);
        }
        RunNpcTrigger(EntityService::TRIGGER_NPC_MOVED, npc);
    }
    in.EndBitAccess();
    return true;
}

bool ClientEntities::DecodeNpcUpdateBlocks(tidemark::CheckedPacket& in)
{
    for (int32_t i = 0; i < m_npcUpdateCount; ++i) {
        const int32_t index = m_npcUpdateList[size_t(i)];
        NPC* const pNpc = m_npc[size_t(index)].get();
        if (pNpc == nullptr) {
            return FailNpcInfo(in, "m_npc[id] != nullptr (NPC %i)", index);
        }
        NPC& npc = *pNpc;
        uint32_t flags = in.GetUInt8();
        if (m_extendedNpcInfo && (flags & BLOCK_EXTENDED_SECOND_BYTE) != 0) {
            flags |= uint32_t(in.GetUInt8()) << 8;
        }
        const uint32_t forceMoveBit = m_extendedNpcInfo ? BLOCK_EXTENDED_FORCE_MOVE : BLOCK_STANDARD_FORCE_MOVE;
        if ((flags & BLOCK_TRANSFORM) != 0) {
            const int32_t typeId = static_cast<int32_t>(in.GetUInt16LEAdd());
            vmk::shared_ptr<tidemark::NpcType> pType = tidemark::NpcType::Get(typeId);
            if (pType == nullptr) {
                return FailNpcInfo(in, "NPC %i turned into missing NPC type %i", index, typeId);
            }
            SetNpcType(npc, std::move(pType), false);
        }
        if ((flags & BLOCK_FACE_COORD) != 0) {
            const int64_t x = in.GetUInt16();
            const int64_t z = in.GetUInt16();
            if (m_extendedNpcInfo) {
                npc.m_instantTurn = in.GetUInt8() != 0;
            }
            // Half tiles against fine units (64 per half tile).
            const int64_t dx = npc.m_fineX - (x * 64 - int64_t(m_host.GetMapBaseX()) * 128);
            const int64_t dz = npc.m_fineZ - (z * 64 - int64_t(m_host.GetMapBaseZ()) * 128);
            if (dx != 0 || dz != 0) {
                npc.m_faceCoordAngle =
                    static_cast<int32_t>(std::atan2(double(dx), double(dz)) * RADIANS_TO_UNITS) & ORIENTATION_MASK;
            }
        }
        if ((flags & BLOCK_SPOT_ANIM) != 0) {
            const int32_t id = IdOrNone(in.GetLE<uint16_t>());
            const int32_t value = in.GetInt32();
            const int32_t delay = value & 0xFFFF;
            npc.m_spotAnim = id;
            npc.m_spotAnimHeight = value >> 16;
            npc.m_spotAnimStartCycle = m_host.GetCycle() + delay;
            npc.m_spotAnimFrame = delay != 0 ? -1 : 0;
            npc.m_spotAnimFrameCycle = 0;
        }
        if ((flags & forceMoveBit) != 0) {
            npc.m_forceMoveStartX = npc.m_routeX[0] + in.GetInt8Add();
            npc.m_forceMoveStartZ = npc.m_routeZ[0] + in.GetInt8Neg();
            npc.m_forceMoveEndX = npc.m_routeX[0] + in.GetInt8Sub();
            npc.m_forceMoveEndZ = npc.m_routeZ[0] + in.GetInt8Sub();
            npc.m_forceMoveStartCycle = m_host.GetCycle() + in.GetLE<uint16_t>();
            npc.m_forceMoveEndCycle = m_host.GetCycle() + static_cast<int32_t>(in.GetUInt16Add());
            npc.m_forceMoveDirection = in.GetLE<uint16_t>();
            npc.m_routeLength = 1;
            npc.m_seqRouteLength = 0;
            if (in.HasFailed()) {
                return FailNpcInfo(in, "update block of NPC %i cut short", index);
            }
            RunNpcTrigger(EntityService::TRIGGER_NPC_MOVED, npc);
        }
        if ((flags & BLOCK_FACE_ENTITY) != 0) {
            npc.m_faceEntity = IdOrNone(in.GetUInt16());
        }
        if (m_extendedNpcInfo && (flags & BLOCK_COMBAT_LEVEL) != 0) {
            npc.m_combatLevel = in.GetInt32ME();
        }
        if ((flags & BLOCK_SEQUENCE) != 0) {
            const int32_t id = IdOrNone(in.GetUInt16());
            const int32_t delay = in.GetUInt8Neg();
            if (in.HasFailed()) {
                return FailNpcInfo(in, "update block of NPC %i cut short", index);
            }
            SetEntitySequence(npc, id, delay);
        }
        if ((flags & BLOCK_OVERHEAD_TEXT) != 0) {
            in.GetString(npc.m_overheadText);
            npc.m_overheadTextCycles = 100;
        }
        if ((flags & BLOCK_HITS) != 0 && !DecodeNpcHits(in, npc)) {
            return false;
        }
        if (m_extendedNpcInfo && (flags & BLOCK_TINT) != 0) {
            npc.m_tintStartCycle = m_host.GetCycle() + static_cast<int32_t>(in.GetUInt16Add());
            npc.m_tintEndCycle = m_host.GetCycle() + in.GetUInt16();
            npc.m_tintHue = in.GetUInt8Sub();
            npc.m_tintSaturation = in.GetUInt8();
            npc.m_tintLightness = in.GetUInt8();
            npc.m_tintAmount = in.GetUInt8Add();
        }
        if (in.HasFailed()) {
            return FailNpcInfo(in, "update block of NPC %i cut short", index);
        }
    }
    return true;
}

bool ClientEntities::DecodeNpcHits(tidemark::CheckedPacket& in, NPC& npc)
{
    const uint32_t hitmarks = in.GetUInt8();
    for (uint32_t i = 0; i < hitmarks && !in.HasFailed(); ++i) {
        const uint32_t code = in.GetSmart();
        int32_t type = -1;
        int32_t value = -1;
        int32_t type2 = -1;
        int32_t value2 = -1;
        if (code == HITMARK_DOUBLE) {
            type = static_cast<int32_t>(in.GetSmart());
            value = static_cast<int32_t>(in.GetSmart());
            type2 = static_cast<int32_t>(in.GetSmart());
            value2 = static_cast<int32_t>(in.GetSmart());
        } else if (code != HITMARK_NONE) {
            type = static_cast<int32_t>(code);
            value = static_cast<int32_t>(in.GetSmart());
        }
        const int32_t delay = static_cast<int32_t>(in.GetSmart());
        if (!in.HasFailed()) {
            npc.AddHitmark(type, value, type2, value2, m_host.GetCycle(), delay);
        }
    }
    const uint32_t bars = in.GetUInt8Sub();
    for (uint32_t i = 0; i < bars && !in.HasFailed(); ++i) {
        const int32_t id = static_cast<int32_t>(in.GetSmart());
        const int32_t duration = static_cast<int32_t>(in.GetSmart());
        if (uint32_t(duration) == HEADBAR_REMOVE) {
            if (!in.HasFailed()) {
                npc.RemoveHeadBar(id);
            }
            continue;
        }
        const int32_t delay = static_cast<int32_t>(in.GetSmart());
        const int32_t startFill = in.GetUInt8Add();
        const int32_t endFill = duration >= 1 ? in.GetUInt8() : startFill;
        if (!in.HasFailed()) {
            npc.AddHeadBar(id, m_host.GetCycle(), duration, delay, startFill, endFill);
        }
    }
    if (in.HasFailed()) {
        return FailNpcInfo(in, "hit marks of NPC %i cut short", npc.m_index);
    }
    return true;
}

void ClientEntities::SetEntitySequence(ClientEntity& entity, int32_t id, int32_t delay)
{
    // The record types answer every id (a missing record keeps its
    // defaults), so no lookup here can fail.
    bool start = false;
    if (id != -1 && id == entity.m_seq) {
        const int32_t replayMode = tidemark::SeqType::Get(id)->replayMode;
        if (replayMode == 1) {
            entity.m_seqFrame = 0;
            entity.m_seqFrameCycle = 0;
            entity.m_seqLoops = 0;
            entity.m_seqDelay = delay;
        } else if (replayMode == 2) {
            entity.m_seqLoops = 0;
        }
    } else if (id == -1 || entity.m_seq == -1) {
        start = true;
    } else {
        start = tidemark::SeqType::Get(id)->priority >= tidemark::SeqType::Get(entity.m_seq)->priority;
    }
    if (start) {
        entity.m_seq = id;
        entity.m_seqFrame = 0;
        entity.m_seqFrameCycle = 0;
        entity.m_seqDelay = delay;
        entity.m_seqLoops = 0;
        entity.m_seqRouteLength = entity.m_routeLength;
    }
}

void ClientEntities::SetNpcType(NPC& npc, vmk::shared_ptr<tidemark::NpcType> pType, bool fromNewList)
{
    const tidemark::NpcType& type = *pType;
    npc.m_size = type.size;
    npc.m_turnSpeed = type.turnSpeed;
    if (fromNewList && type.turnSpeed == 0) {
        npc.m_orientation = 0;
    }
    npc.m_readyAnim = type.readyAnim;
    npc.m_turnLeftAnim = type.turnNegAnim;
    npc.m_turnRightAnim = type.turnPosAnim;
    npc.m_walkAnim = type.walkAnim;
    npc.m_walkBackAnim = type.walkBackAnim;
    npc.m_walkLeftAnim = type.walkSideNegAnim;
    npc.m_walkRightAnim = type.walkSidePosAnim;
    npc.m_type = std::move(pType);
}

bool ClientEntities::ListNpcForUpdate(tidemark::CheckedPacket& in, int32_t index)
{
    if (m_npcUpdateCount >= NPC_UPDATE_LIST_CAPACITY) {
        return FailNpcInfo(in, "more than %i NPC update blocks", NPC_UPDATE_LIST_CAPACITY);
    }
    m_npcUpdateList[size_t(m_npcUpdateCount++)] = index;
    return true;
}

bool ClientEntities::ListNpcForRemoval(tidemark::CheckedPacket& in, int32_t index)
{
    if (m_npcRemovalCount >= NPC_REMOVAL_LIST_CAPACITY) {
        return FailNpcInfo(in, "more than %i NPC removals", NPC_REMOVAL_LIST_CAPACITY);
    }
    m_npcRemovalList[size_t(m_npcRemovalCount++)] = index;
    return true;
}

void ClientEntities::RunNpcTrigger(int32_t trigger, const NPC& npc)
{
    const int32_t typeId = npc.m_type != nullptr ? npc.m_type->id : -1;
    const int32_t category = npc.m_type != nullptr ? npc.m_type->category : -1;
    m_host.GetEntityService().RunNpcTrigger(trigger, npc.m_index, typeId, category, EntityService::TRIGGER_BUDGET);
}

bool ClientEntities::FailNpcInfo(const tidemark::CheckedPacket& in, const char* format, ...)
{
    char reason[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof(reason), format, arguments);
    va_end(arguments);
    tidemark::g_gameServerWarnings.Warn("NPC information (%llu bytes) refused: %s",
                                        static_cast<unsigned long long>(in.GetSize()), reason);
    m_host.DropConnection();
    return false;
}

void ClientEntities::RemoveNpc(int32_t index)
{
    if (uint32_t(index) >= uint32_t(NPC_SLOT_COUNT)) {
        return;
    }
    vmk::shared_ptr<NPC>& pSlot = m_npc[size_t(index)];
    // A slot emptied earlier has nothing left to remove.
    if (pSlot == nullptr) {
        return;
    }
    RunNpcTrigger(EntityService::TRIGGER_NPC_REMOVED, *pSlot);
    FreeEntityOverlays(*pSlot);
    pSlot->m_type = nullptr;
    pSlot = nullptr;
}

vmk::shared_ptr<NPC> ClientEntities::GetNpcRef(int32_t index) const
{
    if (uint32_t(index) >= uint32_t(NPC_SLOT_COUNT)) {
        return nullptr;
    }
    return m_npc[size_t(index)];
}

int32_t ClientEntities::GetNpcIndexAt(int32_t position) const
{
    // Entries past the count are left over from earlier messages.
    if (position < 0 || position >= m_npcCount) {
        return -1;
    }
    return m_npcList[size_t(position)];
}

void ClientEntities::RemovePlayer(int32_t index)
{
    if (uint32_t(index) >= uint32_t(PLAYER_SLOT_COUNT) || m_players[size_t(index)] == nullptr) {
        return;
    }
    vmk::shared_ptr<Player>& pSlot = m_players[size_t(index)];
    m_host.GetEntityService().RunPlayerTrigger(EntityService::TRIGGER_PLAYER_REMOVED, index,
                                             EntityService::TRIGGER_BUDGET);
    FreeEntityOverlays(*pSlot);
    pSlot = nullptr;
}

void ClientEntities::FreeEntityOverlays(ClientEntity& entity)
{
    // Taken out first: what lies beyond may look at the entity meanwhile.
    const vmk::set<int32_t> overlays = std::move(entity.m_overlays);
    entity.m_overlays.clear();
    entity.m_overlayKeys.clear();
    for (const int32_t overlayId : overlays) {
        m_host.GetEntityOverlays().Remove(overlayId);
        m_host.GetEntityService().RemoveEntityOverlay(overlayId);
    }
}

} // namespace zun
