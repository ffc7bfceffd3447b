#pragma once
// A TCP peer for socket tests: listens on 127.0.0.1 with a port of the
// system's choice and runs a script of steps on its own thread against the
// client that connects. Steps that need a connection accept one first, so a
// Close followed by more steps serves the next client. Every wait of the
// peer ends when the peer is destroyed, so a test that fails half-way never
// hangs on it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace zun::test {

class LoopbackTcpPeer {
public:
    struct Options {
        // SO_RCVBUF of the accepted connections; -1 keeps the system's.
        int m_receiveBufferSize = -1;
        int m_backlog = 8;
    };

    LoopbackTcpPeer() : LoopbackTcpPeer(Options{}) {}
    explicit LoopbackTcpPeer(const Options& options);
    ~LoopbackTcpPeer();
    LoopbackTcpPeer(const LoopbackTcpPeer&) = delete;
    LoopbackTcpPeer& operator=(const LoopbackTcpPeer&) = delete;

    uint16_t GetPort() const { return m_port; }
    // "127.0.0.1:<port>".
    std::string GetAddress() const;

    // Script steps, run in order.
    void Send(std::vector<uint8_t> bytes);
    // Reads exactly `count` bytes (fewer when the client closes first).
    void Receive(size_t count);
    // Reads until the client closes, then closes.
    void ReceiveUntilClosed();
    // Sends back what arrives until the client closes, then closes.
    void Echo();
    // Holds the connection without reading or writing until destroyed.
    void Stall();
    void Close();
    // Runs `step` on the peer's thread with the connection's descriptor.
    void Run(std::function<void(int descriptor)> step);

    // Waits until every step given so far has run.
    bool WaitIdle(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits until at least `count` bytes have been received.
    bool WaitReceived(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30));
    std::vector<uint8_t> GetReceived() const;
    int GetAcceptedCount() const;

    // `count` bytes of a pattern that shows shifts and drops: byte i is
    // (i * 7 + i / 251) & 0xFF.
    static std::vector<uint8_t> Pattern(size_t count, size_t first = 0);

private:
    using Step = std::function<void()>;

    void Add(Step step);
    void ThreadBody();
    bool EnsureConnection();
    // Waits for `events` on the connection in short slices; false once the
    // peer is stopping.
    bool WaitFor(int descriptor, short events);
    // Connection-thread helpers. SendAll: false when the peer went or the
    // wait failed. ReceiveSome: the bytes received, 0 when the peer closed
    // or the receive failed, -1 when the wait failed.
    bool SendAll(const uint8_t* pBytes, size_t length);
    ssize_t ReceiveSome(uint8_t* pBuffer, size_t size);
    void Record(const uint8_t* pBytes, size_t length);
    void CloseConnection();
    bool IsStopping() const;

    int m_listener = -1;
    uint16_t m_port = 0;
    int m_connection = -1;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Step> m_steps;
    bool m_running = false;
    bool m_stop = false;
    std::vector<uint8_t> m_received;
    int m_accepted = 0;
    std::thread m_thread;
};

} // namespace zun::test
