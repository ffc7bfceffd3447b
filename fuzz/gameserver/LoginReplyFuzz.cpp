// Login replies from the game server against the login exchange's decoder.
// Input: one byte of flags (bit 0: the attempt asked for a one-time token,
// bit 1: a reply 23 was already had), 16 bytes that seed the inbound cipher,
// then the server's bytes after the login message. Replies are read until
// one ends the exchange. A failure must carry an error; a success must carry
// a first message of a server kind; nothing may be read past the input.
//
// Proof-of-work searches run cancelled from the start, so a challenge of any
// difficulty but 0 ends at once with its failure: the search itself belongs
// to the solver's tests, the decoding of the challenge to this target.

#include "libs/tidemark/quorl3/shared/prot/ServerProt.h"
#include "projects/etclient/session/LoginExchange.h"
#include "projects/etclient/session/LoginState.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class FuzzChannel final : public zun::tidemark::LoginExchange::Channel {
public:
    FuzzChannel(const uint8_t* pData, size_t size) : m_pData(pData), m_size(size) {}
    bool Read(void* pDestination, uint32_t length, int* pError) override
    {
        *pError = 0;
        if (length > m_size - m_pos) {
            m_pos = m_size;
            return false;
        }
        if (length != 0) { // an empty read may come with no buffer at all
            memcpy(pDestination, m_pData + m_pos, length);
        }
        m_pos += length;
        return true;
    }
    bool Write(const void* pBytes, uint32_t length, int* pError) override
    {
        *pError = 0;
        // The only write is a proof-of-work answer: kind, length 8, nonce.
        const auto* pAnswer = static_cast<const uint8_t*>(pBytes);
        if (length != 11 || pAnswer[0] != 19 || pAnswer[1] != 0 || pAnswer[2] != 8) {
            abort();
        }
        return true;
    }

private:
    const uint8_t* m_pData;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using namespace zun::tidemark;
    constexpr size_t HEADER_BYTES = 17;
    if (size < HEADER_BYTES) {
        return 0;
    }
    LoginState state;
    state.m_oneTimeTokenRequested = (pData[0] & 1) != 0;
    state.m_retried = (pData[0] & 2) != 0;
    memcpy(state.m_seedWords, pData + 1, sizeof state.m_seedWords);
    zun::IsaacRandom inbound(state.m_seedWords);
    const std::atomic<bool> cancelled{true};
    FuzzChannel channel(pData + HEADER_BYTES, size - HEADER_BYTES);
    LoginExchange exchange(channel, inbound, &cancelled);
    LoginStep step = LoginStep::LOGIN_STEP_READ_REPLY;
    while (step == LoginStep::LOGIN_STEP_READ_REPLY) {
        step = exchange.ReadReply(state);
    }
    switch (step) {
    case LoginStep::LOGIN_STEP_FAILED:
        if (!state.m_error.IsError()) {
            abort();
        }
        break;
    case LoginStep::LOGIN_STEP_LOGGED_IN:
    case LoginStep::LOGIN_STEP_RECONNECTED:
        if (state.m_error.IsError() || state.m_firstMessageKind < 0 ||
            state.m_firstMessageKind >= ServerProt::NUM_PROT_IDS ||
            state.m_firstMessagePayload.GetSize() > 0xFFFF) {
            abort();
        }
        break;
    case LoginStep::LOGIN_STEP_RETRY_WAIT:
        if (state.m_waitCount < 180 || state.m_waitCount > 255 * 60 + 180) {
            abort();
        }
        break;
    case LoginStep::LOGIN_STEP_PREPARE:
    case LoginStep::LOGIN_STEP_SERVER_MESSAGE:
    case LoginStep::LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN:
    case LoginStep::LOGIN_STEP_PENDING_TRANSACTIONS:
        if (state.m_error.IsError()) {
            abort();
        }
        break;
    default:
        abort();
    }
    return 0;
}
