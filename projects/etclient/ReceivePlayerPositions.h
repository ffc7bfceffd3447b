#pragma once
// The client's view of all 2048 player indices for the player information
// stream: each index is in high resolution (a `Player` exists and its tile is
// known) or in low resolution (only a coarse position is kept). One
// instance per client, logic thread. The login fills it from the first
// message (InitFromLogin); login completion forgets the cached state
// (Reset). The player information message itself builds on these tables.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"

#include <cstdint>

namespace zun {

class Client;

class ReceivePlayerPositions {
public:
    static constexpr int32_t MAX_PLAYERS = 2048;
    // Bits of the login section: the local player's position, then 18 bits
    // for each other index.
    static constexpr int32_t LOGIN_BITS = 30 + (MAX_PLAYERS - 2) * 18;

    // Reads the initial positions at the packet's position (one bit-access
    // section, ended on a whole byte): creates the local player at the
    // client's local player index and places it, and stores every other
    // index's coarse position. False, with the client's player table as it
    // was, when the section is cut short or the local index is not a player
    // index; the caller ends the session then.
    bool InitFromLogin(Client& client, tidemark::CheckedPacket& packet);
    // Empties the high-resolution count, releases every cached appearance
    // and sets every movement speed to 1.
    void Reset();

    int32_t GetHighResolutionCount() const { return m_highCount; }
    const int32_t* GetHighResolutionList() const { return m_highList; }
    int32_t GetLowResolutionCount() const { return m_lowCount; }
    const int32_t* GetLowResolutionList() const { return m_lowList; }
    uint32_t GetLowResolutionPosition(int32_t index) const { return m_lowPositions[index]; }
    int8_t GetMovementSpeed(int32_t index) const { return m_speeds[index]; }
    int32_t GetSavedOrientation(int32_t index) const { return m_savedOrientations[index]; }
    int32_t GetSavedFaceEntity(int32_t index) const { return m_savedFaceEntities[index]; }
    int32_t GetAddedCount() const { return m_addedCount; }
    const int32_t* GetAddedList() const { return m_added; }
    bool HasCachedAppearance(int32_t index) const { return m_hasAppearance[index]; }

private:
    uint8_t m_activity[MAX_PLAYERS] = {};
    int8_t m_speeds[MAX_PLAYERS] = {};
    // Appearance blocks arrive with the update blocks of the information
    // message; until that decoder exists only their presence is kept.
    bool m_hasAppearance[MAX_PLAYERS] = {};
    int32_t m_highList[MAX_PLAYERS] = {};
    int32_t m_highCount = 0;
    int32_t m_lowList[MAX_PLAYERS] = {};
    int32_t m_lowCount = 0;
    uint32_t m_lowPositions[MAX_PLAYERS] = {};
    int32_t m_savedOrientations[MAX_PLAYERS] = {};
    int32_t m_savedFaceEntities[MAX_PLAYERS] = {};
    int32_t m_added[MAX_PLAYERS] = {};
    int32_t m_addedCount = 0;
};

} // namespace zun
