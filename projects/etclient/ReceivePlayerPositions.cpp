#include "projects/etclient/ReceivePlayerPositions.h"

#include "projects/etclient/Client.h"
#include "projects/etclient/Player.h"

namespace zun {

bool ReceivePlayerPositions::InitFromLogin(Client& client, tidemark::CheckedPacket& packet)
{
    const int32_t localIndex = client.m_localPlayerIndex;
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
    client.m_localPlayer = pLocal;
    pLocal->m_index = localIndex;
    const int32_t level = static_cast<int32_t>(local >> 28 & 3);
    const int32_t tileX = static_cast<int32_t>(local >> 14 & 0x3FFF) - client.m_mapBaseX;
    const int32_t tileZ = static_cast<int32_t>(local & 0x3FFF) - client.m_mapBaseZ;
    pLocal->m_routeX[0] = tileX;
    pLocal->m_routeZ[0] = tileZ;
    pLocal->m_fineX = tileX * Player::FINE_PER_TILE + pLocal->GetSize() * (Player::FINE_PER_TILE / 2);
    pLocal->m_fineZ = tileZ * Player::FINE_PER_TILE + pLocal->GetSize() * (Player::FINE_PER_TILE / 2);
    pLocal->m_level = level;
    client.SetCurrentLevel(level);
    // A cached appearance is applied by the appearance decoder once it
    // exists; the flag says one is waiting.

    m_highCount = 1;
    m_highList[0] = localIndex;
    m_activity[localIndex] = 0;
    m_addedCount = 0;
    m_added[m_addedCount++] = localIndex;
    m_lowCount = 0;
    for (int32_t index = 1; index < MAX_PLAYERS; ++index) {
        if (index == localIndex) {
            continue;
        }
        const uint32_t value = positions[index];
        // Level in bits 16-17, coarse x in 8-15, coarse z in 0-7, stored at
        // the low-resolution word's places (28-29, 14-21, 0-7).
        m_lowPositions[index] = (value >> 16 & 3) << 28 | (value >> 8 & 0xFF) << 14 | (value & 0xFF);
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
        m_hasAppearance[index] = false;
        m_speeds[index] = 1;
    }
}

} // namespace zun
