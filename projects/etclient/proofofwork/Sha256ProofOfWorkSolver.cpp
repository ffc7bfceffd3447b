#include "projects/etclient/proofofwork/Sha256ProofOfWorkSolver.h"

#include "libs/vmk/Assert.h"

#include <openssl/evp.h>

#include <bit>
#include <cstring>

namespace zun::tidemark {

namespace {

// Prefixes longer than this are hashed from a heap copy; the challenge text
// comes in a login reply of at most 65535 bytes.
constexpr size_t INLINE_ATTEMPT_SIZE = 256;

// One SHA-256 context for a whole search: the digest is fetched once and the
// context re-initialised per attempt, which costs far less than a one-shot
// call that looks the algorithm up every time.
class AttemptHasher {
public:
    AttemptHasher()
        : m_pDigest(EVP_MD_fetch(nullptr, "SHA256", nullptr))
        , m_pContext(EVP_MD_CTX_new())
    {
        ZUN_ASSERT_MSG(m_pDigest != nullptr && m_pContext != nullptr, "OpenSSL has no SHA-256");
    }
    ~AttemptHasher()
    {
        EVP_MD_CTX_free(m_pContext);
        EVP_MD_free(m_pDigest);
    }
    AttemptHasher(const AttemptHasher&) = delete;
    AttemptHasher& operator=(const AttemptHasher&) = delete;

    void Hash(const uint8_t* pText, size_t length, Sha256ProofOfWorkSolver::Digest& digest)
    {
        unsigned int size = 0;
        const bool done = EVP_DigestInit_ex2(m_pContext, m_pDigest, nullptr) == 1 &&
                          EVP_DigestUpdate(m_pContext, pText, length) == 1 &&
                          EVP_DigestFinal_ex(m_pContext, digest.data(), &size) == 1;
        ZUN_ASSERT_MSG(done && size == digest.size(), "SHA-256 failed");
    }

private:
    EVP_MD* m_pDigest;
    EVP_MD_CTX* m_pContext;
};

// The text of one attempt: the prefix, then n in lower-case hexadecimal
// without leading zeros, rewritten in place for every n.
class AttemptText {
public:
    explicit AttemptText(std::string_view prefix)
    {
        const size_t size = prefix.size() + 16;
        m_pText = size <= INLINE_ATTEMPT_SIZE ? m_inline : (m_heap = std::make_unique<uint8_t[]>(size)).get();
        memcpy(m_pText, prefix.data(), prefix.size());
        m_prefixLength = prefix.size();
    }

    // The whole text for n; its length.
    size_t Set(uint64_t n)
    {
        static constexpr char HEX_DIGITS[] = "0123456789abcdef";
        const int digits = n == 0 ? 1 : (64 - std::countl_zero(n) + 3) / 4;
        uint8_t* pOut = m_pText + m_prefixLength;
        for (int i = digits - 1; i >= 0; --i) {
            pOut[i] = static_cast<uint8_t>(HEX_DIGITS[n & 0xF]);
            n >>= 4;
        }
        return m_prefixLength + static_cast<size_t>(digits);
    }

    const uint8_t* GetData() const { return m_pText; }

private:
    uint8_t m_inline[INLINE_ATTEMPT_SIZE];
    std::unique_ptr<uint8_t[]> m_heap;
    uint8_t* m_pText = nullptr;
    size_t m_prefixLength = 0;
};

} // namespace

Sha256ProofOfWorkSolver::Digest Sha256ProofOfWorkSolver::HashAttempt(std::string_view prefix, uint64_t n)
{
    AttemptText text(prefix);
    const size_t length = text.Set(n);
    Digest digest;
    AttemptHasher().Hash(text.GetData(), length, digest);
    return digest;
}

int32_t Sha256ProofOfWorkSolver::CountLeadingZeroBits(const Digest& digest)
{
    int32_t count = 0;
    for (const uint8_t byte : digest) {
        if (byte != 0) {
            return count + std::countl_zero(byte);
        }
        count += 8;
    }
    return count;
}

std::optional<uint64_t> Sha256ProofOfWorkSolver::Search(std::string_view prefix, int32_t difficulty,
                                                        const std::atomic<bool>* pCancel)
{
    if (difficulty <= 0) {
        return 0;
    }
    AttemptText text(prefix);
    AttemptHasher hasher;
    Digest digest;
    for (uint64_t n = 0;; ++n) {
        if (pCancel != nullptr && pCancel->load(std::memory_order_relaxed)) [[unlikely]] {
            return std::nullopt;
        }
        hasher.Hash(text.GetData(), text.Set(n), digest);
        if (CountLeadingZeroBits(digest) >= difficulty) {
            return n;
        }
    }
}

bool Sha256ProofOfWorkSolver::Solve(zun::CheckedPacket& challenge, zun::Packet& answer, int32_t maxDifficulty,
                                    const std::atomic<bool>* pCancel)
{
    ProofOfWorkChallenge record;
    if (!record.Read(challenge) || record.m_difficulty > maxDifficulty) {
        return false;
    }
    const vmk::string prefix = record.GetPrefix();
    const std::optional<uint64_t> n = Search(prefix, record.m_difficulty, pCancel);
    if (!n) {
        return false;
    }
    answer.Put<uint64_t>(*n);
    return true;
}

} // namespace zun::tidemark
