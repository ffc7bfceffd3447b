#pragma once
// The client's view of all 2048 player indices for the player information
// stream: each index is in high resolution (a `Player` exists and its tile is
// known) or in low resolution (only a coarse position is kept). One
// instance per client, logic thread. The login fills it from the first
// message (InitFromLogin); login completion forgets the cached state
// (Reset); every player information message (kind 49) moves players, lets
// them enter and leave high resolution and applies their update blocks
// (ReceivePlayerInfo).
//
// A message is applied as it is read, as the server's order requires: one
// the client cannot follow leaves the players out of step with the server,
// so ReceivePlayerInfo warns with the reason and answers false, and the
// caller ends the connection (the client reconnects and is sent the state
// afresh). Its trigger lists are emptied then, so that no stale trigger
// runs after the next message.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "projects/etclient/entities/PlayerAppearance.h"

#include <cstdint>
#include <string_view>

namespace zun {

class Client;
class Player;

class ReceivePlayerPositions {
public:
    static constexpr int32_t MAX_PLAYERS = 2048;
    // Bits of the login section: the local player's position, then 18 bits
    // for each other index.
    static constexpr int32_t LOGIN_BITS = 30 + (MAX_PLAYERS - 2) * 18;
    // The chat data of one public chat fits in this scratch.
    static constexpr uint64_t CHAT_SCRATCH_SIZE = 5000;
    // Cycles a chat or overhead text stays shown.
    static constexpr int32_t CHAT_CYCLES = 150;

    ReceivePlayerPositions();
    ~ReceivePlayerPositions();
    ReceivePlayerPositions(const ReceivePlayerPositions&) = delete;
    ReceivePlayerPositions& operator=(const ReceivePlayerPositions&) = delete;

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
    // Decodes one player information message of `length` bytes from the
    // packet's position: four position passes, the list rebuild, the update
    // blocks, the byte check, then the triggers (41 for each player added,
    // then 49 for each player moved or added). False, warned about, when the
    // message cannot be followed.
    bool ReceivePlayerInfo(Client& client, tidemark::CheckedPacket& packet, uint64_t length);

    // What the appearance blocks are decoded with (the colour tables'
    // sizes, whether hidden players show).
    void SetAppearanceContext(const PlayerAppearance::DecodeContext& context) { m_appearanceContext = context; }
    const PlayerAppearance::DecodeContext& GetAppearanceContext() const { return m_appearanceContext; }

    int32_t GetHighResolutionCount() const { return m_highCount; }
    // Appends a player index to the high-resolution list (callers that set
    // a scene up); false when it is full or the index is no player index.
    bool ListHighResolution(int32_t index)
    {
        if (index < 0 || index >= MAX_PLAYERS || m_highCount >= MAX_PLAYERS) {
            return false;
        }
        m_highList[m_highCount++] = index;
        return true;
    }
    const int32_t* GetHighResolutionList() const { return m_highList; }
    int32_t GetLowResolutionCount() const { return m_lowCount; }
    const int32_t* GetLowResolutionList() const { return m_lowList; }
    uint32_t GetLowResolutionPosition(int32_t index) const { return m_lowPositions[index]; }
    int8_t GetMovementSpeed(int32_t index) const { return m_speeds[index]; }
    int32_t GetSavedOrientation(int32_t index) const { return m_savedOrientations[index]; }
    int32_t GetSavedFaceEntity(int32_t index) const { return m_savedFaceEntities[index]; }
    int32_t GetAddedCount() const { return m_addedCount; }
    const int32_t* GetAddedList() const { return m_added; }
    int32_t GetMovedCount() const { return m_movedCount; }
    int32_t GetUpdateCount() const { return m_updateCount; }
    bool HasCachedAppearance(int32_t index) const { return m_appearances[index].GetSize() != 0; }

private:
    struct Message;

    bool RunPass(Message& message, int32_t pass);
    bool ReadHighResolution(Message& message, int32_t index);
    // Answers through `entered` whether the player entered high resolution;
    // a nested record (`nested`) may not enter.
    bool ReadLowResolution(Message& message, int32_t index, bool nested, bool& entered);
    bool ListForUpdate(Message& message, int32_t index);
    bool ListAsAdded(Message& message, int32_t index);
    bool ListAsMoved(Message& message, int32_t index);
    void Rebuild(const Client& client);
    bool ReadUpdateBlocks(Message& message);
    bool DecodeUpdateBlocks(Message& message, int32_t index, Player& player, uint32_t mask);
    bool DecodePublicChat(Message& message, Player& player, bool local);
    bool DecodeHits(Message& message, Player& player);
    bool DecodeAppearance(Message& message, int32_t index, Player& player);
    void RunTriggers(Client& client);
    // Warns with the reason and empties the per-message lists; false.
    bool Fail(Message& message, const char* format, ...) __attribute__((format(printf, 3, 4)));

    uint8_t m_activity[MAX_PLAYERS] = {};
    int8_t m_speeds[MAX_PLAYERS] = {};
    // The last appearance block that decoded for each index (bytes already
    // restored); empty for none.
    CheckedPacket m_appearances[MAX_PLAYERS];
    PlayerAppearance::DecodeContext m_appearanceContext;
    int32_t m_highList[MAX_PLAYERS] = {};
    int32_t m_highCount = 0;
    int32_t m_lowList[MAX_PLAYERS] = {};
    int32_t m_lowCount = 0;
    uint32_t m_lowPositions[MAX_PLAYERS] = {};
    int32_t m_savedOrientations[MAX_PLAYERS] = {};
    int32_t m_savedFaceEntities[MAX_PLAYERS] = {};
    int32_t m_updateList[MAX_PLAYERS] = {};
    int32_t m_updateCount = 0;
    int32_t m_added[MAX_PLAYERS] = {};
    int32_t m_addedCount = 0;
    int32_t m_moved[MAX_PLAYERS] = {};
    int32_t m_movedCount = 0;
    // Receives the chat data of public chat; its bytes past the current
    // chat hold older ones.
    CheckedPacket m_chatScratch;
};

} // namespace zun
