#pragma once
// One loopback port for the whole local world, as the client expects of a
// world: the client's first byte picks the service (15 the content
// server, 14 the game server) and the connection is relayed to that
// service's own port, byte for byte both ways, until either side closes.
// Each connection has its own relay thread; destroying the front ends
// them all.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zun::testcontent {

class WorldFront {
public:
    static constexpr uint8_t CONTENT_HELLO = 15;
    static constexpr uint8_t GAME_HELLO = 14;

    // A front on the given loopback port (0: any), or null when the port
    // cannot be had.
    static std::unique_ptr<WorldFront> Listen(uint16_t port, uint16_t contentPort, uint16_t gamePort);
    ~WorldFront();
    WorldFront(const WorldFront&) = delete;
    WorldFront& operator=(const WorldFront&) = delete;

    uint16_t GetPort() const { return m_port; }

private:
    WorldFront(int listener, uint16_t port, uint16_t contentPort, uint16_t gamePort);
    void AcceptLoop();
    void Relay(int client);

    int m_listener;
    uint16_t m_port;
    uint16_t m_contentPort;
    uint16_t m_gamePort;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::thread> m_relays;
    std::thread m_acceptor;
};

} // namespace zun::testcontent
