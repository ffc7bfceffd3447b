#pragma once
// A link for the TCP queue's tests: the test puts the server's bytes in,
// chooses how many of them a read may see at once, and reads back what the
// queue sent. State is shared with the test through a handle, since the
// queue owns the link.

#include "libs/xr4/network/Xr4NetLink.h"
#include "tests/support/content/ContentBytes.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

namespace xr4nettest {

using zun::testcontent::Bytes;

struct FakeLinkState {
    std::deque<uint8_t> incoming;
    Bytes sent;
    Bytes flushed;
    bool open = true;
    bool failAvailable = false;
    // At most this many bytes are visible per GetAvailable (0: all).
    size_t trickle = 0;
    int flushes = 0;

    void Receive(const Bytes& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
};

class FakeNetLink final : public zun::Xr4NetLink {
public:
    explicit FakeNetLink(std::shared_ptr<FakeLinkState> state) : m_state(std::move(state)) {}

    bool IsOpen() const override { return m_state->open; }
    int64_t GetAvailable() override
    {
        if (m_state->failAvailable) {
            return -1;
        }
        if (!m_state->open) {
            return 0;
        }
        const size_t count = m_state->incoming.size();
        return int64_t(m_state->trickle == 0 ? count : std::min(count, m_state->trickle));
    }
    uint32_t Read(void* pBuffer, uint32_t length) override
    {
        const uint32_t count = uint32_t(std::min<size_t>(length, m_state->incoming.size()));
        std::copy_n(m_state->incoming.begin(), count, static_cast<uint8_t*>(pBuffer));
        m_state->incoming.erase(m_state->incoming.begin(), m_state->incoming.begin() + count);
        return count;
    }
    uint32_t Send(const void* pBytes, uint32_t length) override
    {
        if (!m_state->open) {
            return 0;
        }
        const auto* pFirst = static_cast<const uint8_t*>(pBytes);
        m_state->sent.insert(m_state->sent.end(), pFirst, pFirst + length);
        return length;
    }
    void Flush() override
    {
        ++m_state->flushes;
        m_state->flushed = m_state->sent;
    }
    void Close() override
    {
        m_state->open = false;
        m_state->incoming.clear();
    }

private:
    std::shared_ptr<FakeLinkState> m_state;
};

} // namespace xr4nettest
