// The player information stream (kind 49) and the initial positions of the
// login reply.
//
// A message is four bit sections of position records, one per pass over the
// index lists of the previous message (high resolution: the indices walked
// last time first, then the ones skipped as stationary; low resolution: the
// skipped ones first), then from the next whole byte the update blocks of
// the players the passes flagged, in the order they were flagged.

#include "projects/etclient/entities/ReceivePlayerPositions.h"

#include "libs/tidemark/quorl3/core/StringTools.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/sv2lib/constants/ChatCrownType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/ChatSentenceCase.h"

#include <cstdarg>
#include <cstdio>

namespace zun {

namespace {

// The walk table of the position records (x east, z north); the route's
// direction codes run the other way in z.
constexpr int32_t WALK_DX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int32_t WALK_DZ[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int32_t RUN_DX[16] = {-2, -1, 0, 1, 2, -2, 2, -2, 2, -2, 2, -2, -1, 0, 1, 2};
constexpr int32_t RUN_DZ[16] = {-2, -2, -2, -2, -2, -1, -1, 0, 0, 1, 1, 2, 2, 2, 2, 2};

// Movement kinds of a high-resolution record.
constexpr uint32_t MOVE_NONE = 0;
constexpr uint32_t MOVE_WALK = 1;
constexpr uint32_t MOVE_RUN = 2;

// Low-resolution position word: level in bits 28-29, coarse x (absolute
// tile >> 13) in 14-21, coarse z in 0-7.
constexpr int32_t COARSE_SHIFT = 13;
constexpr int32_t COARSE_TILES = 1 << COARSE_SHIFT;
constexpr uint32_t TILE_MASK = 0x3FFF;

uint32_t LowLevel(uint32_t position) { return position >> 28 & 3; }
uint32_t LowX(uint32_t position) { return position >> 14 & 0xFF; }
uint32_t LowZ(uint32_t position) { return position & 0xFF; }
uint32_t LowPosition(uint32_t level, uint32_t x, uint32_t z)
{
    return (level & 3) << 28 | (x & 0xFF) << 14 | (z & 0xFF);
}

// The local player walks only while its fine position lies within these (tiles
// 12 to 91 of the build area); beyond them it is placed.
constexpr int32_t LOCAL_FINE_MIN = 1536;
constexpr int32_t LOCAL_FINE_MAX = 11775;

// Update block bits.
constexpr uint32_t UPDATE_HITS = 0x0001;
constexpr uint32_t UPDATE_SECOND_BYTE = 0x0002;
constexpr uint32_t UPDATE_OVERHEAD_TEXT = 0x0004;
constexpr uint32_t UPDATE_PUBLIC_CHAT = 0x0008;
constexpr uint32_t UPDATE_APPEARANCE = 0x0010;
constexpr uint32_t UPDATE_SEQUENCE = 0x0020;
constexpr uint32_t UPDATE_ORIENTATION = 0x0040;
constexpr uint32_t UPDATE_FACE_ENTITY = 0x0080;
constexpr uint32_t UPDATE_TINT = 0x0100;
constexpr uint32_t UPDATE_SPEED = 0x0200;
constexpr uint32_t UPDATE_MENU_TEXTS = 0x0400;
constexpr uint32_t UPDATE_SPEED_OVERRIDE = 0x0800;
constexpr uint32_t UPDATE_FORCE_MOVE = 0x1000;
constexpr uint32_t UPDATE_SPOT_ANIM = 0x4000;

constexpr uint32_t NO_VALUE = 65535;
constexpr uint32_t HIT_NONE = 32766;
constexpr uint32_t HIT_DOUBLE = 32767;
constexpr uint32_t BAR_REMOVE = 32767;
constexpr int32_t FACING_MASK = 2047;
// Face-entity values from this on name player value - FACE_PLAYER_BASE.
constexpr int32_t FACE_PLAYER_BASE = 32768;
// The pending move's speed override that places instead of moving.
constexpr int32_t SPEED_TELEPORT = 127;
constexpr int32_t NO_SPEED_OVERRIDE = -1;

// Chat message types: public chat (moderator-style crowns), then the
// automatic forms.
constexpr int32_t CHAT_TYPE_MODERATOR = 1;
constexpr int32_t CHAT_TYPE_PUBLIC = 2;
constexpr int32_t CHAT_TYPE_PUBLIC_AUTO = 90;
constexpr int32_t CHAT_TYPE_MODERATOR_AUTO = 91;

int32_t ValueOrNone(uint32_t value)
{
    return value == NO_VALUE ? -1 : static_cast<int32_t>(value);
}

int32_t Signed5(uint32_t value)
{
    return (value & 16) != 0 ? static_cast<int32_t>(value) - 32 : static_cast<int32_t>(value);
}

// Whether `length` message bytes, each less 128 as GetBytesAdd takes them,
// are the kept bytes.
bool SameAfterAdd(const uint8_t* pMessage, const uint8_t* pKept, uint64_t length)
{
    for (uint64_t i = 0; i < length; ++i) {
        if (static_cast<uint8_t>(pMessage[i] - 128) != pKept[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// What one message's steps share.
struct ReceivePlayerPositions::Message {
    Client& m_client;
    tidemark::CheckedPacket& m_packet;
    uint64_t m_start = 0;
    uint64_t m_length = 0;
};

ReceivePlayerPositions::ReceivePlayerPositions() = default;
ReceivePlayerPositions::~ReceivePlayerPositions() = default;

bool ReceivePlayerPositions::InitFromLogin(Client& client, tidemark::CheckedPacket& packet)
{
    const int32_t localIndex = client.GetLocalPlayerIndex();
    if (localIndex < 1 || localIndex >= MAX_PLAYERS) {
        return false;
    }
    // Everything is read before anything changes.
    uint32_t positions[MAX_PLAYERS] = {};
    packet.StartBitAccess();
    const uint32_t local = packet.GetBits(30);
    for (int32_t index = 1; index < MAX_PLAYERS; ++index) {
        if (index != localIndex) {
            positions[index] = packet.GetBits(18);
        }
    }
    packet.EndBitAccess();
    if (packet.HasFailed()) {
        return false;
    }

    const vmk::shared_ptr<Player> pLocal = client.CreatePlayer(localIndex);
    client.GetEntities().SetLocalPlayer(pLocal);
    pLocal->m_index = localIndex;
    const int32_t level = static_cast<int32_t>(local >> 28 & 3);
    const int32_t tileX = static_cast<int32_t>(local >> 14 & TILE_MASK) - client.GetMapBaseX();
    const int32_t tileZ = static_cast<int32_t>(local & TILE_MASK) - client.GetMapBaseZ();
    pLocal->m_routeX[0] = tileX;
    pLocal->m_routeZ[0] = tileZ;
    pLocal->m_fineX = tileX * Player::FINE_PER_TILE + pLocal->GetSize() * (Player::FINE_PER_TILE / 2);
    pLocal->m_fineZ = tileZ * Player::FINE_PER_TILE + pLocal->GetSize() * (Player::FINE_PER_TILE / 2);
    pLocal->m_level = level;
    client.SetCurrentLevel(level);
    CheckedPacket& cached = m_appearances[localIndex];
    if (cached.GetSize() != 0) {
        cached.SetPos(0);
        PlayerAppearance::DecodeContext context = m_appearanceContext;
        context.m_localPlayer = true;
        PlayerAppearance::Decode(*pLocal, cached, context);
    }

    m_highCount = 1;
    m_highList[0] = localIndex;
    m_activity[localIndex] = 0;
    m_addedCount = 0;
    m_added[m_addedCount++] = localIndex;
    m_movedCount = 0;
    m_updateCount = 0;
    m_lowCount = 0;
    for (int32_t index = 1; index < MAX_PLAYERS; ++index) {
        if (index == localIndex) {
            continue;
        }
        const uint32_t value = positions[index];
        // Level in bits 16-17, coarse x in 8-15, coarse z in 0-7.
        m_lowPositions[index] = LowPosition(value >> 16, value >> 8, value);
        m_savedOrientations[index] = 0;
        m_savedFaceEntities[index] = -1;
        m_activity[index] = 0;
        m_lowList[m_lowCount++] = index;
    }
    return true;
}

void ReceivePlayerPositions::Reset()
{
    m_highCount = 0;
    for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
        m_appearances[index] = CheckedPacket();
        m_speeds[index] = 1;
    }
}

bool ReceivePlayerPositions::ReceivePlayerInfo(Client& client, tidemark::CheckedPacket& packet, uint64_t length)
{
    Message message{client, packet, packet.GetPos(), length};
    m_updateCount = 0;
    bool decoded = true;
    for (int32_t pass = 0; pass < 4 && decoded; ++pass) {
        decoded = RunPass(message, pass);
    }
    // Also after a refused message: the lists then name the players the
    // table holds.
    Rebuild(client);
    if (!decoded || !ReadUpdateBlocks(message)) {
        return false;
    }
    if (packet.HasFailed()) {
        return Fail(message, "update blocks cut short");
    }
    const uint64_t consumed = packet.GetPos() - message.m_start;
    if (consumed != length) {
        return Fail(message, "Did not consume the correct number of bytes! %d expected, %d actual",
                    static_cast<int32_t>(length), static_cast<int32_t>(consumed));
    }
    RunTriggers(client);
    return true;
}

bool ReceivePlayerPositions::RunPass(Message& message, int32_t pass)
{
    tidemark::CheckedPacket& packet = message.m_packet;
    const bool high = pass < 2;
    const int32_t* const pList = high ? m_highList : m_lowList;
    const int32_t count = high ? m_highCount : m_lowCount;
    // Passes 1 and 2 take the indices skipped as stationary last time.
    const uint8_t skippedLastTime = (pass == 1 || pass == 2) ? 1 : 0;
    packet.StartBitAccess();
    int32_t stationary = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = pList[i];
        if ((m_activity[index] & 1) != skippedLastTime) {
            continue;
        }
        if (stationary > 0) {
            m_activity[index] |= 2;
            --stationary;
            continue;
        }
        const uint32_t active = packet.GetBits(1);
        if (active != 0) {
            if (high) {
                if (!ReadHighResolution(message, index)) {
                    return false;
                }
            } else {
                bool entered = false;
                if (!ReadLowResolution(message, index, false, entered)) {
                    return false;
                }
                if (entered) {
                    m_activity[index] |= 2;
                }
            }
            continue;
        }
        static constexpr int32_t COUNT_BITS[4] = {0, 5, 8, 11};
        const int32_t bits = COUNT_BITS[packet.GetBits(2)];
        stationary = bits == 0 ? 0 : static_cast<int32_t>(packet.GetBits(bits));
        if (packet.HasFailed()) {
            return Fail(message, "position pass %d cut short", pass);
        }
        m_activity[index] |= 2;
    }
    packet.EndBitAccess();
    if (packet.HasFailed()) {
        return Fail(message, "position pass %d cut short", pass);
    }
    if (stationary != 0) {
        return Fail(message, "numstationary non-zero at %d of getplayerpositions - %i", pass, stationary);
    }
    return true;
}

bool ReceivePlayerPositions::ReadHighResolution(Message& message, int32_t index)
{
    Client& client = message.m_client;
    tidemark::CheckedPacket& packet = message.m_packet;
    Player* const pPlayer = client.GetEntities().GetPlayer(uint32_t(index));
    if (pPlayer == nullptr) {
        return Fail(message, "high resolution index %d has no player", index);
    }
    Player& player = *pPlayer;
    const uint32_t update = packet.GetBits(1);
    const uint32_t kind = packet.GetBits(2);
    if (packet.HasFailed()) {
        return Fail(message, "position of player %d cut short", index);
    }
    if (update != 0 && !ListForUpdate(message, index)) {
        return false;
    }
    const bool local = index == client.GetLocalPlayerIndex();
    if (kind == MOVE_NONE) {
        if (update != 0) {
            player.m_hasPendingMove = false;
            return true;
        }
        if (local) {
            return Fail(message, "Self was moved to low resolution!");
        }
        // Masked: an absolute tile below 0 would spill into the level bits.
        const int32_t absoluteX = client.GetMapBaseX() + player.m_routeX[0];
        const int32_t absoluteZ = client.GetMapBaseZ() + player.m_routeZ[0];
        m_lowPositions[index] = LowPosition(static_cast<uint32_t>(player.m_level),
                                            static_cast<uint32_t>(absoluteX >> COARSE_SHIFT),
                                            static_cast<uint32_t>(absoluteZ >> COARSE_SHIFT));
        m_savedOrientations[index] = player.m_faceCoordAngle != -1 ? player.m_faceCoordAngle : player.m_orientation;
        m_savedFaceEntities[index] = player.m_faceEntity;
        client.RemovePlayer(index);
        const uint32_t more = packet.GetBits(1);
        if (packet.HasFailed()) {
            return Fail(message, "position of player %d cut short", index);
        }
        bool entered = false;
        return more == 0 || ReadLowResolution(message, index, false, entered);
    }

    if (!ListAsMoved(message, index)) {
        return false;
    }
    int32_t newX = player.m_routeX[0];
    int32_t newZ = player.m_routeZ[0];
    int32_t levelDelta = 0;
    if (kind == MOVE_WALK) {
        const uint32_t direction = packet.GetBits(3);
        newX += WALK_DX[direction];
        newZ += WALK_DZ[direction];
    } else if (kind == MOVE_RUN) {
        const uint32_t step = packet.GetBits(4);
        newX += RUN_DX[step];
        newZ += RUN_DZ[step];
    } else if (packet.GetBits(1) != 0) {
        const uint32_t value = packet.GetBits(30);
        levelDelta = static_cast<int32_t>(value >> 28 & 3);
        // The absolute tile wraps within its 14 bits.
        newX = static_cast<int32_t>((uint32_t(newX + client.GetMapBaseX()) + (value >> 14 & TILE_MASK)) & TILE_MASK) -
               client.GetMapBaseX();
        newZ = static_cast<int32_t>((uint32_t(newZ + client.GetMapBaseZ()) + (value & TILE_MASK)) & TILE_MASK) -
               client.GetMapBaseZ();
    } else {
        const uint32_t value = packet.GetBits(12);
        levelDelta = static_cast<int32_t>(value >> 10 & 3);
        newX += Signed5(value >> 5 & 31);
        newZ += Signed5(value & 31);
    }
    if (packet.HasFailed()) {
        return Fail(message, "position of player %d cut short", index);
    }
    if (local && (player.m_fineX < LOCAL_FINE_MIN || player.m_fineX > LOCAL_FINE_MAX ||
                  player.m_fineZ < LOCAL_FINE_MIN || player.m_fineZ > LOCAL_FINE_MAX)) {
        player.Teleport(newX, newZ);
        player.m_hasPendingMove = false;
    } else if (update != 0) {
        player.m_hasPendingMove = true;
        player.m_pendingX = newX;
        player.m_pendingZ = newZ;
    } else {
        player.m_hasPendingMove = false;
        player.MoveTo(newX, newZ, m_speeds[index], *client.GetServices().m_pEntities);
    }
    if (kind != MOVE_WALK && kind != MOVE_RUN) {
        player.m_level = (player.m_level + levelDelta) & 3;
        if (local) {
            client.SetCurrentLevel(player.m_level);
        }
    }
    return true;
}

bool ReceivePlayerPositions::ReadLowResolution(Message& message, int32_t index, bool nested, bool& entered)
{
    Client& client = message.m_client;
    tidemark::CheckedPacket& packet = message.m_packet;
    entered = false;
    const uint32_t kind = packet.GetBits(2);
    if (packet.HasFailed()) {
        return Fail(message, "position of player %d cut short", index);
    }
    uint32_t& position = m_lowPositions[index];
    uint32_t level = LowLevel(position);
    uint32_t coarseX = LowX(position);
    uint32_t coarseZ = LowZ(position);
    if (kind == 1) {
        const uint32_t value = packet.GetBits(2);
        level += value;
    } else if (kind == 2) {
        const uint32_t value = packet.GetBits(5);
        level += value >> 3;
        coarseX += static_cast<uint32_t>(WALK_DX[value & 7]);
        coarseZ += static_cast<uint32_t>(WALK_DZ[value & 7]);
    } else if (kind == 3) {
        const uint32_t value = packet.GetBits(18);
        level += value >> 16;
        coarseX += value >> 8;
        coarseZ += value;
    }
    if (kind != 0) {
        if (packet.HasFailed()) {
            return Fail(message, "position of player %d cut short", index);
        }
        // Each field wraps within its own bits.
        position = LowPosition(level, coarseX, coarseZ);
        return true;
    }

    // The server nests only the level and coarse changes.
    if (nested) {
        return Fail(message, "nested low resolution record of player %d enters high resolution", index);
    }
    if (packet.GetBits(1) != 0) {
        bool nestedEntered = false;
        if (!ReadLowResolution(message, index, true, nestedEntered)) {
            return false;
        }
    }
    const int32_t x = static_cast<int32_t>(packet.GetBits(13));
    const int32_t z = static_cast<int32_t>(packet.GetBits(13));
    const uint32_t update = packet.GetBits(1);
    if (packet.HasFailed()) {
        return Fail(message, "position of player %d cut short", index);
    }
    if (update != 0 && !ListForUpdate(message, index)) {
        return false;
    }
    if (client.GetEntities().GetPlayer(uint32_t(index)) != nullptr) {
        return Fail(message, "high res player when expecting low res");
    }
    if (!ListAsAdded(message, index) || !ListAsMoved(message, index)) {
        return false;
    }
    const uint32_t entry = m_lowPositions[index];
    const vmk::shared_ptr<Player> pPlayer = client.CreatePlayer(index);
    Player& player = *pPlayer;
    player.m_index = index;
    CheckedPacket& cached = m_appearances[index];
    if (cached.GetSize() != 0) {
        cached.SetPos(0);
        PlayerAppearance::Decode(player, cached, m_appearanceContext);
    }
    // A player coming into view shows its name's highlight at once.
    client.GetHighlightManager().OnPlayerAdded(player);
    player.m_orientation = m_savedOrientations[index] & FACING_MASK;
    player.m_faceEntity = m_savedFaceEntities[index];
    player.m_routeSpeed[0] = static_cast<uint8_t>(m_speeds[index]);
    player.m_level = static_cast<int32_t>(LowLevel(entry));
    player.Teleport(static_cast<int32_t>(LowX(entry)) * COARSE_TILES + x - client.GetMapBaseX(),
                    static_cast<int32_t>(LowZ(entry)) * COARSE_TILES + z - client.GetMapBaseZ());
    player.m_hasPendingMove = false;
    entered = true;
    return true;
}

bool ReceivePlayerPositions::ListForUpdate(Message& message, int32_t index)
{
    if (m_updateCount >= MAX_PLAYERS) {
        return Fail(message, "more than %d update blocks", MAX_PLAYERS);
    }
    m_updateList[m_updateCount++] = index;
    return true;
}

bool ReceivePlayerPositions::ListAsAdded(Message& message, int32_t index)
{
    if (m_addedCount >= MAX_PLAYERS) {
        return Fail(message, "more than %d players added", MAX_PLAYERS);
    }
    m_added[m_addedCount++] = index;
    return true;
}

bool ReceivePlayerPositions::ListAsMoved(Message& message, int32_t index)
{
    if (m_movedCount >= MAX_PLAYERS) {
        return Fail(message, "more than %d players moved", MAX_PLAYERS);
    }
    m_moved[m_movedCount++] = index;
    return true;
}

void ReceivePlayerPositions::Rebuild(const Client& client)
{
    m_highCount = 0;
    m_lowCount = 0;
    for (int32_t index = 1; index < MAX_PLAYERS; ++index) {
        m_activity[index] >>= 1;
        if (client.GetEntities().GetPlayer(uint32_t(index)) != nullptr) {
            m_highList[m_highCount++] = index;
        } else {
            m_lowList[m_lowCount++] = index;
        }
    }
}

bool ReceivePlayerPositions::ReadUpdateBlocks(Message& message)
{
    tidemark::CheckedPacket& packet = message.m_packet;
    for (int32_t i = 0; i < m_updateCount; ++i) {
        const int32_t index = m_updateList[i];
        Player* const pPlayer = message.m_client.GetEntities().GetPlayer(uint32_t(index));
        if (pPlayer == nullptr) {
            return Fail(message, "update block of index %d without a player", index);
        }
        uint32_t mask = packet.GetUInt8();
        if ((mask & UPDATE_SECOND_BYTE) != 0) {
            mask |= uint32_t(packet.GetUInt8()) << 8;
        }
        if (packet.HasFailed()) {
            return Fail(message, "update blocks of player %d cut short", index);
        }
        if (!DecodeUpdateBlocks(message, index, *pPlayer, mask)) {
            return false;
        }
    }
    return true;
}

bool ReceivePlayerPositions::DecodeUpdateBlocks(Message& message, int32_t index, Player& player, uint32_t mask)
{
    Client& client = message.m_client;
    tidemark::CheckedPacket& packet = message.m_packet;
    const int32_t cycle = client.GetCycle();
    const bool local = index == client.GetLocalPlayerIndex();
    if ((mask & UPDATE_SPOT_ANIM) != 0) {
        const int32_t id = ValueOrNone(packet.GetLE<uint16_t>());
        const int32_t value = packet.GetInt32IME();
        const int32_t delay = value & 0xFFFF;
        player.m_spotAnim = id;
        player.m_spotAnimHeight = value >> 16;
        player.m_spotAnimStartCycle = cycle + delay;
        player.m_spotAnimFrame = delay != 0 ? -1 : 0;
        player.m_spotAnimFrameCycle = 0;
    }
    if ((mask & UPDATE_PUBLIC_CHAT) != 0 && !DecodePublicChat(message, player, local)) {
        return false;
    }
    if ((mask & UPDATE_HITS) != 0 && !DecodeHits(message, player)) {
        return false;
    }
    if ((mask & UPDATE_ORIENTATION) != 0) {
        // Kept until the route is walked; at rest the player turns at once.
        const int32_t orientation = static_cast<int32_t>(packet.GetUInt16()) & FACING_MASK;
        player.m_faceCoordAngle = orientation;
        if (player.m_routeLength == 0) {
            player.m_orientation = orientation;
            player.m_faceCoordAngle = -1;
        }
    }
    int32_t speedOverride = NO_SPEED_OVERRIDE;
    if ((mask & UPDATE_SPEED_OVERRIDE) != 0) {
        speedOverride = packet.GetInt8Add();
    }
    if ((mask & UPDATE_SPEED) != 0) {
        m_speeds[index] = packet.GetInt8Sub();
    }
    if ((mask & UPDATE_SEQUENCE) != 0) {
        const int32_t id = ValueOrNone(packet.GetUInt16Add());
        const int32_t delay = packet.GetUInt8();
        if (packet.HasFailed()) {
            return Fail(message, "update blocks of player %d cut short", index);
        }
        client.SetEntitySequence(player, id, delay);
    }
    if ((mask & UPDATE_OVERHEAD_TEXT) != 0) {
        packet.GetString(player.m_overheadText);
        if (packet.HasFailed()) {
            return Fail(message, "update blocks of player %d cut short", index);
        }
        // A nameless player's text goes out without a sender.
        const std::string_view sender = player.m_hasName ? std::string_view(player.m_displayName) : std::string_view();
        if (!player.m_overheadText.empty() && player.m_overheadText[0] == '~') {
            player.m_overheadText.erase(0, 1);
            client.AddMessage(CHAT_TYPE_PUBLIC, sender, player.m_overheadText);
        } else if (local) {
            client.AddMessage(CHAT_TYPE_PUBLIC, sender, player.m_overheadText);
        }
        player.m_chatAutoFlag = false;
        player.m_chatEffect = 0;
        player.m_chatColour = 0;
        player.m_overheadTextCycles = CHAT_CYCLES;
    }
    if ((mask & UPDATE_TINT) != 0) {
        player.m_tintStartCycle = cycle + static_cast<int32_t>(packet.GetUInt16Add());
        player.m_tintEndCycle = cycle + static_cast<int32_t>(packet.GetUInt16());
        player.m_tintHue = packet.GetUInt8Sub();
        player.m_tintSaturation = packet.GetUInt8Sub();
        player.m_tintLightness = packet.GetUInt8Add();
        player.m_tintAmount = packet.GetUInt8Sub();
    }
    if ((mask & UPDATE_APPEARANCE) != 0 && !DecodeAppearance(message, index, player)) {
        return false;
    }
    if ((mask & UPDATE_FACE_ENTITY) != 0) {
        const int32_t value = ValueOrNone(packet.GetUInt16LEAdd());
        if (value >= FACE_PLAYER_BASE + MAX_PLAYERS) {
            tidemark::g_gameServerWarnings.Warn("player %d faces player %d, beyond the player table; ignored", index,
                                                value - FACE_PLAYER_BASE);
        } else {
            player.m_faceEntity = value;
        }
    }
    if ((mask & UPDATE_FORCE_MOVE) != 0) {
        const bool fromPending = player.m_hasPendingMove;
        const int32_t baseX = fromPending ? player.m_pendingX : player.m_routeX[0];
        const int32_t baseZ = fromPending ? player.m_pendingZ : player.m_routeZ[0];
        player.m_forceMoveStartX = baseX + packet.GetInt8Neg();
        player.m_forceMoveStartZ = baseZ + packet.GetInt8Sub();
        player.m_forceMoveEndX = baseX + packet.GetInt8Sub();
        player.m_forceMoveEndZ = baseZ + packet.GetInt8();
        player.m_forceMoveStartCycle = cycle + static_cast<int32_t>(packet.GetUInt16());
        player.m_forceMoveEndCycle = cycle + static_cast<int32_t>(packet.GetLE<uint16_t>());
        player.m_forceMoveDirection = static_cast<int32_t>(packet.GetUInt16Add()) & FACING_MASK;
        player.m_routeLength = fromPending ? 0 : 1;
    }
    if ((mask & UPDATE_MENU_TEXTS) != 0) {
        packet.GetString(player.m_namePrefix);
        packet.GetString(player.m_nameSuffix);
        packet.GetString(player.m_menuSuffix);
    }
    if (packet.HasFailed()) {
        return Fail(message, "update blocks of player %d cut short", index);
    }
    if (player.m_hasPendingMove) {
        if (speedOverride == SPEED_TELEPORT) {
            player.Teleport(player.m_pendingX, player.m_pendingZ);
        } else {
            const int32_t speed = speedOverride == NO_SPEED_OVERRIDE ? m_speeds[index] : speedOverride;
            player.MoveTo(player.m_pendingX, player.m_pendingZ, speed, *client.GetServices().m_pEntities);
        }
    }
    return true;
}

bool ReceivePlayerPositions::DecodePublicChat(Message& message, Player& player, bool local)
{
    Client& client = message.m_client;
    tidemark::CheckedPacket& packet = message.m_packet;
    const uint32_t effects = packet.GetUInt16LEAdd();
    const int32_t crownId = packet.GetUInt8Sub();
    const bool automatic = packet.GetUInt8() == 1;
    const uint32_t length = packet.GetUInt8Sub();
    const uint64_t dataStart = packet.GetPos();
    if (packet.HasFailed() || length > packet.GetRemaining()) {
        return Fail(message, "public chat of player %d cut short", player.m_index);
    }
    const tidemark::ChatCrownType* const pCrown = tidemark::ChatCrownType::Find(crownId);
    if (pCrown == nullptr) {
        tidemark::g_gameServerWarnings.Warn("public chat of player %d with crown %d dropped", player.m_index, crownId);
    }
    bool taken = pCrown != nullptr && player.HasNameAndAppearance() && client.GetChat().GetPublicChatSuppression() == 0 &&
                 !player.m_hidden;
    if (taken && pCrown->IsIgnorable()) {
        taken = !client.IsIgnoredName(player.m_displayName);
    }
    if (taken) {
        // A packet of the chat's own bytes: the decoder cannot run on into
        // whatever follows them.
        CheckedPacket data(length);
        packet.GetBytesAdd(std::span<uint8_t>(data.GetData(), length), length);
        vmk::string decoded;
        client.GetHuffman().Decompress(decoded, data);
        const vmk::string text = ToSentenceCase(tidemark::PixFont::EscapeTags(decoded));
        player.m_overheadText = tidemark::TrimString(std::string_view(text));
        player.m_chatColour = static_cast<int32_t>(effects >> 8);
        player.m_chatEffect = static_cast<int32_t>(effects & 0xFF);
        player.m_overheadTextCycles = CHAT_CYCLES;
        player.m_chatAutoFlag = automatic;
        player.m_chatFiltered = false;
        if (!local && pCrown->IsIgnorable() && !client.GetChat().GetChatFilterText().empty()) {
            vmk::string lower(text);
            for (char& c : lower) {
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            }
            player.m_chatFiltered = lower.find(client.GetChat().GetChatFilterText()) == vmk::string::npos;
        }
        const int32_t type = pCrown->IsModeratorStyle() ? (automatic ? CHAT_TYPE_MODERATOR_AUTO : CHAT_TYPE_MODERATOR)
                                                        : (automatic ? CHAT_TYPE_PUBLIC_AUTO : CHAT_TYPE_PUBLIC);
        vmk::string sender = pCrown->GetImageTag();
        sender += player.m_displayName;
        client.AddMessage(type, sender, text);
    }
    packet.SetPos(dataStart + length);
    return true;
}

bool ReceivePlayerPositions::DecodeHits(Message& message, Player& player)
{
    tidemark::CheckedPacket& packet = message.m_packet;
    const int32_t cycle = message.m_client.GetCycle();
    const uint32_t hitmarks = packet.GetUInt8Neg();
    for (uint32_t i = 0; i < hitmarks && !packet.HasFailed(); ++i) {
        const uint32_t code = packet.GetSmart();
        int32_t type = -1;
        int32_t value = -1;
        int32_t type2 = -1;
        int32_t value2 = -1;
        if (code == HIT_DOUBLE) {
            type = static_cast<int32_t>(packet.GetSmart());
            value = static_cast<int32_t>(packet.GetSmart());
            type2 = static_cast<int32_t>(packet.GetSmart());
            value2 = static_cast<int32_t>(packet.GetSmart());
        } else if (code != HIT_NONE) {
            type = static_cast<int32_t>(code);
            value = static_cast<int32_t>(packet.GetSmart());
        }
        const int32_t delay = static_cast<int32_t>(packet.GetSmart());
        if (!packet.HasFailed()) {
            player.AddHitmark(type, value, type2, value2, cycle, delay);
        }
    }
    const uint32_t bars = packet.GetUInt8Sub();
    for (uint32_t i = 0; i < bars && !packet.HasFailed(); ++i) {
        const int32_t id = static_cast<int32_t>(packet.GetSmart());
        const uint32_t time = packet.GetSmart();
        if (time == BAR_REMOVE) {
            if (!packet.HasFailed()) {
                player.RemoveHeadBar(id);
            }
            continue;
        }
        const int32_t delay = static_cast<int32_t>(packet.GetSmart());
        const int32_t startFill = packet.GetUInt8Add();
        const int32_t endFill = time >= 1 ? packet.GetUInt8() : startFill;
        if (!packet.HasFailed()) {
            player.AddHeadBar(id, cycle, static_cast<int32_t>(time), delay, startFill, endFill);
        }
    }
    if (packet.HasFailed()) {
        return Fail(message, "hit marks of player %d cut short", player.m_index);
    }
    return true;
}

bool ReceivePlayerPositions::DecodeAppearance(Message& message, int32_t index, Player& player)
{
    tidemark::CheckedPacket& packet = message.m_packet;
    const uint32_t length = packet.GetUInt8Neg();
    if (packet.HasFailed() || length > packet.GetRemaining()) {
        return Fail(message, "appearance of player %d cut short", index);
    }
    if (length == 0) {
        tidemark::g_gameServerWarnings.Warn("empty appearance block of player %d; the old appearance is kept", index);
        return true;
    }
    PlayerAppearance::DecodeContext context = m_appearanceContext;
    context.m_localPlayer = index == message.m_client.GetLocalPlayerIndex();
    // An appearance sent again unchanged, the usual case, decodes from the
    // copy kept for the player (which decoded before): no copy, no
    // allocation.
    CheckedPacket& kept = m_appearances[index];
    if (kept.GetSize() == length && SameAfterAdd(packet.GetData() + packet.GetPos(), kept.GetData(), length)) {
        packet.Skip(length);
        kept.SetPos(0);
        PlayerAppearance::Decode(player, kept, context);
        kept.SetPos(0);
        return true;
    }
    CheckedPacket block(length);
    packet.GetBytesAdd(std::span<uint8_t>(block.GetData(), length), length);
    // Only a block that decoded comes back when the player re-enters.
    if (PlayerAppearance::Decode(player, block, context)) {
        block.SetPos(0);
        m_appearances[index] = std::move(block);
        // The name may have come or changed with it.
        message.m_client.GetHighlightManager().OnPlayerAdded(player);
    }
    return true;
}

bool Client::HandlePlayerInfo(tidemark::CheckedPacket& in)
{
    if (m_pPlayerPositions->ReceivePlayerInfo(*this, in, in.GetRemaining())) {
        return true;
    }
    if (GetServerConnection() != nullptr) {
        GetServerConnection()->Disconnect();
    }
    return false;
}

void ReceivePlayerPositions::RunTriggers(Client& client)
{
    EntityService& entities = *client.GetServices().m_pEntities;
    for (int32_t i = 0; i < m_addedCount; ++i) {
        entities.RunPlayerTrigger(EntityService::TRIGGER_PLAYER_ADDED, m_added[i], EntityService::TRIGGER_BUDGET);
    }
    m_addedCount = 0;
    for (int32_t i = 0; i < m_movedCount; ++i) {
        entities.RunPlayerTrigger(EntityService::TRIGGER_PLAYER_MOVED, m_moved[i], EntityService::TRIGGER_BUDGET);
    }
    m_movedCount = 0;
}

bool ReceivePlayerPositions::Fail(Message& message, const char* format, ...)
{
    char reason[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof(reason), format, arguments);
    va_end(arguments);
    message.m_packet.EndBitAccess();
    tidemark::g_gameServerWarnings.Warn("player information (%llu bytes) refused: %s",
                                        static_cast<unsigned long long>(message.m_length), reason);
    m_updateCount = 0;
    m_addedCount = 0;
    m_movedCount = 0;
    return false;
}

} // namespace zun
