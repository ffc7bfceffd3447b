// The proof-of-work exchange: the server's login replies after the login
// message, challenges (reply 69) above all, driving the login exchange as
// its writer thread would, with the searches under a small difficulty bound
// so that every input ends fast.
// Input: one byte whose value modulo 9 is the difficulty bound, one byte
// whose value modulo 5 is the number of challenges an attempt may answer,
// then the server's bytes. Replies are read until one ends the exchange.
// Checked: an answer goes out only for a challenge read just before it,
// within both bounds, as the 11-byte answer message whose n is the smallest
// that meets the challenge's difficulty; the count of answers is the
// attempt's; a failure carries an error; nothing is read past the input.

#include "libs/bytepacking/Packet.h"
#include "libs/crypto/IsaacRandom.h"
#include "projects/etclient/session/LoginExchange.h"
#include "projects/etclient/session/LoginState.h"
#include "projects/etclient/proofofwork/ProofOfWorkSolver.h"
#include "projects/etclient/proofofwork/Sha256ProofOfWorkSolver.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using zun::tidemark::Sha256ProofOfWorkSolver;

class ChallengeChannel final : public zun::tidemark::LoginExchange::Channel {
public:
    ChallengeChannel(const uint8_t* pData, size_t size, int32_t maxDifficulty)
        : m_pData(pData)
        , m_size(size)
        , m_maxDifficulty(maxDifficulty)
    {
    }
    bool Read(void* pDestination, uint32_t length, int* pError) override
    {
        *pError = 0;
        if (length > m_size - m_pos) {
            m_pos = m_size;
            return false;
        }
        if (length != 0) {
            memcpy(pDestination, m_pData + m_pos, length);
        }
        m_lastRead = m_pos;
        m_lastLength = length;
        m_pos += length;
        return true;
    }
    bool Write(const void* pBytes, uint32_t length, int* pError) override
    {
        *pError = 0;
        const auto* pAnswer = static_cast<const uint8_t*>(pBytes);
        if (length != 11 || pAnswer[0] != 19 || pAnswer[1] != 0 || pAnswer[2] != 8) {
            abort();
        }
        uint64_t n = 0;
        for (int i = 3; i < 11; ++i) {
            n = n << 8 | pAnswer[i];
        }
        CheckAnswer(n);
        ++m_answers;
        return true;
    }
    int32_t GetAnswers() const { return m_answers; }

private:
    // The read just before the answer is the challenge's block: its type
    // byte, then the record the search worked from.
    void CheckAnswer(uint64_t n)
    {
        if (m_lastLength == 0 || m_pData[m_lastRead] != zun::tidemark::ProofOfWorkSolver::SHA256_LEADING_ZEROS) {
            abort();
        }
        zun::CheckedPacket block(m_pData + m_lastRead + 1, m_lastLength - 1);
        zun::tidemark::ProofOfWorkChallenge record;
        if (!record.Read(block) || record.m_difficulty > m_maxDifficulty) {
            abort();
        }
        const vmk::string prefix = record.GetPrefix();
        const auto zeros = [&prefix](uint64_t attempt) {
            return Sha256ProofOfWorkSolver::CountLeadingZeroBits(Sha256ProofOfWorkSolver::HashAttempt(prefix, attempt));
        };
        if (zeros(n) < record.m_difficulty) {
            abort();
        }
        for (uint64_t smaller = 0; smaller < n; ++smaller) {
            if (zeros(smaller) >= record.m_difficulty) {
                abort();
            }
        }
    }

    const uint8_t* m_pData;
    size_t m_size;
    int32_t m_maxDifficulty;
    size_t m_pos = 0;
    size_t m_lastRead = 0;
    uint32_t m_lastLength = 0;
    int32_t m_answers = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using namespace zun::tidemark;
    constexpr size_t HEADER_BYTES = 2;
    if (size < HEADER_BYTES) {
        return 0;
    }
    LoginState state;
    state.m_limits.m_maxDifficulty = pData[0] % 9;
    state.m_limits.m_maxChallenges = pData[1] % 5;
    zun::IsaacRandom inbound(state.m_seedWords);
    const std::atomic<bool> cancel{false};
    ChallengeChannel channel(pData + HEADER_BYTES, size - HEADER_BYTES, state.m_limits.m_maxDifficulty);
    LoginExchange exchange(channel, inbound, &cancel);
    LoginStep step = LoginStep::LOGIN_STEP_READ_REPLY;
    while (step == LoginStep::LOGIN_STEP_READ_REPLY) {
        step = exchange.ReadReply(state);
    }
    if (channel.GetAnswers() != state.m_challengesAnswered ||
        state.m_challengesAnswered > state.m_limits.m_maxChallenges) {
        abort();
    }
    if (step == LoginStep::LOGIN_STEP_FAILED && !state.m_error.IsError()) {
        abort();
    }
    return 0;
}
