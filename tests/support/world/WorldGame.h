#pragma once
// The local world's game server: a game peer (tests/support/gamepeer) that
// serves one session at a time, again and again, over the test world's
// content (TestWorld.h):
//
//   login      handshake, the login message, a proof-of-work challenge;
//              the test account logs in (reply 2), any other name gets
//              UNKNOWN_ACCOUNT_REPLY
//   first      the player positions and the region around the spawn
//   then       the root interface and its inventory tab, the inventory,
//              stats, variables, a song, the welcome game messages and
//              ground objects; every tick (GAME_TICK_MS) the player
//              information (the local player and a few players who walk a
//              loop and chat) and the NPC information (a few NPCs that
//              wander near their homes)
//   answers    a walk (client message 95) sets the local player's route,
//              computed over the map's blocked tiles; public chat (63)
//              comes back as the local player's chat; a logout request
//              (66) or a press on the root's logout button (button message
//              0) gets the logout message and the session ends
//
// A test tool, not part of the product. Tests see what happened through
// GetEvents and the peer's own records.

#include "tests/support/gamepeer/GamePeer.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zun::testcontent {

class WorldGame {
public:
    // The test account (any password).
    static constexpr const char* ACCOUNT_NAME = "localhero";
    // The reply for a name the world does not know (the title screen shows
    // its invalid-login page).
    static constexpr int8_t UNKNOWN_ACCOUNT_REPLY = 3;
    static constexpr uint8_t CHALLENGE_DIFFICULTY = 8;
    static constexpr const char* CHALLENGE_TEXT = "localworld";
    static constexpr int LOCAL_INDEX = 1;
    static constexpr int GAME_TICK_MS = 600;
    static constexpr const char* WELCOME_MESSAGE = "Welcome to the local world.";
    // Client messages the world answers.
    static constexpr int CLIENT_WALK = 95;
    static constexpr int CLIENT_PUBLIC_CHAT = 63;
    static constexpr int CLIENT_LOGOUT_REQUEST = 66;
    static constexpr int CLIENT_MAP_LOADED = 61;
    static constexpr int CLIENT_BUTTON = 0;

    struct Events {
        int m_sessions = 0;
        int m_refusedLogins = 0;
        int m_logins = 0;
        int m_mapLoaded = 0;
        // Absolute tiles the client asked to walk to.
        std::vector<std::pair<int32_t, int32_t>> m_walks;
        std::vector<std::string> m_chats;
        int m_logouts = 0;
        // Game sessions that ended on the client's side without a logout:
        // the connection closed (or a message that does not read).
        int m_closedByClient = 0;
        // Where the local player stands now (absolute tile).
        int32_t m_playerX = 0;
        int32_t m_playerZ = 0;
    };

    WorldGame();
    ~WorldGame();
    WorldGame(const WorldGame&) = delete;
    WorldGame& operator=(const WorldGame&) = delete;

    uint16_t GetPort() const { return m_peer.GetPort(); }
    test::GamePeer& GetPeer() { return m_peer; }
    Events GetEvents() const;

    // Whether the local world's map blocks a tile (water, trees, the fence),
    // the bridge's tiles being open.
    static bool IsBlocked(int32_t x, int32_t z);
    // The tiles a walk from (fromX, fromZ) to (toX, toZ) takes, the first
    // step first, found breadth first over the build area; towards the
    // nearest reachable tile when the target is blocked. Empty when
    // already there.
    static std::vector<std::pair<int32_t, int32_t>> FindRoute(int32_t fromX, int32_t fromZ, int32_t toX,
                                                               int32_t toZ);

private:
    void QueueSession();
    bool ServeSession(test::GamePeerSession& session);
    template <class F>
    void Update(F change)
    {
        std::lock_guard lock(m_mutex);
        change(m_events);
    }

    // Declared first, destroyed last: the peer's thread runs the sessions
    // and must stop before the state they use goes.
    mutable std::mutex m_mutex;
    Events m_events;
    test::GamePeer m_peer;
};

} // namespace zun::testcontent
