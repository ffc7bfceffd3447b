#include "projects/etclient/state/ConnectionTimingReport.h"

#include "libs/tidemark/quorl3/core/Utils.h"

namespace zun {

namespace {

// Durations go in units of 10 ms, every number cut to 16 bits.
uint16_t Field(int64_t value)
{
    return static_cast<uint16_t>(static_cast<uint64_t>(value));
}

} // namespace

ConnectionTimingReport::ConnectionTimingReport(NowMsFunction nowMs)
    : m_nowMs(nowMs != nullptr ? nowMs : &tidemark::GetCurrentTimeMs)
{
}

void ConnectionTimingReport::Start(int32_t reason)
{
    m_attemptStart = m_nowMs();
    m_reason = reason;
}

void ConnectionTimingReport::Finish()
{
    if (m_attemptStart != -1) {
        m_attemptDuration = m_nowMs() - m_attemptStart;
        m_attemptStart = -1;
    }
    ++m_attempts;
    m_pending = true;
}

void ConnectionTimingReport::StopIdleTimer()
{
    if (m_lastMessageTime != -1) {
        m_silenceDuration = m_nowMs() - m_lastMessageTime;
        m_lastMessageTime = -1;
    }
}

void ConnectionTimingReport::Write(Packet& packet) const
{
    packet.PutUInt16(Field(m_silenceDuration / 10));
    packet.PutUInt16(Field(m_attemptDuration / 10));
    packet.PutUInt16(Field(m_thirdDuration / 10));
    packet.PutUInt16(Field(m_reason));
    packet.PutUInt16(Field(m_sentCounter));
    packet.PutUInt16(Field(m_attempts));
    packet.PutUInt16(Field(m_lastField));
}

void ConnectionTimingReport::ClearPending()
{
    m_pending = false;
    m_sentCounter = 0;
}

std::optional<tidemark::ClientMessage> ConnectionTimingReport::TakeMessage(IsaacRandom* pCipher)
{
    if (!m_pending) {
        return std::nullopt;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(CLIENT_MESSAGE_CONNECTION_TIMING, pCipher);
    message.p.PutUInt8(0);
    const uint64_t start = message.p.GetPos();
    Write(message.p);
    message.p.GetData()[start - 1] = static_cast<uint8_t>(message.p.GetPos() - start);
    ClearPending();
    return message;
}

} // namespace zun
