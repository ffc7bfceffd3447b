#pragma once
// How long the client heard nothing from the server before a connection was
// found lost, and how long each connection attempt took until the game took
// it, reported to the server (client message 13) once per accepted attempt.
// The dispatcher marks each server message, the connection-loss handler
// stops the idle clock and starts a reconnection attempt, the title screen
// and the server's reconnect order start attempts, the login state machine
// finishes them, and the in-game cycle sends the report. Logic thread.

#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"

#include <cstdint>
#include <optional>

namespace zun {

constexpr int32_t CLIENT_MESSAGE_CONNECTION_TIMING = 13;

class ConnectionTimingReport {
public:
    // Why an attempt started.
    static constexpr int32_t REASON_TITLE_LOGIN = 20;
    static constexpr int32_t REASON_RECONNECT = 40;
    static constexpr int32_t REASON_SERVER_ORDER = 45;
    // Seven 16-bit numbers.
    static constexpr int32_t PAYLOAD_SIZE = 14;

    using NowMsFunction = int64_t (*)();
    // `nowMs`: the client's millisecond clock unless a test gives its own.
    explicit ConnectionTimingReport(NowMsFunction nowMs = nullptr);

    // A server message was taken: the idle clock runs from now.
    void MarkServerMessage() { m_lastMessageTime = m_nowMs(); }
    void Start(int32_t reason);
    void Finish();
    void StopIdleTimer();
    // The seven numbers of the payload.
    void Write(Packet& packet) const;
    void ClearPending();

    bool IsPending() const { return m_pending; }
    int32_t GetAttempts() const { return m_attempts; }

    // The in-game cycle's part: when a report is pending, the message (size
    // byte and payload, kind enciphered with `pCipher`), and the report is
    // no longer pending, whether or not the caller can send it.
    std::optional<tidemark::ClientMessage> TakeMessage(IsaacRandom* pCipher);

private:
    NowMsFunction m_nowMs;
    bool m_pending = false;
    int64_t m_lastMessageTime = -1;
    int64_t m_attemptStart = -1;
    int64_t m_attemptDuration = 0;
    int64_t m_silenceDuration = 0;
    int64_t m_thirdDuration = 0;
    int32_t m_reason = 0;
    int32_t m_sentCounter = 0;
    int32_t m_attempts = 0;
    int32_t m_lastField = 0;
};

} // namespace zun
