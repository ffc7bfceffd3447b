#pragma once
// The type-0 proof of work: find the smallest n (from 0, unsigned 64-bit)
// whose SHA-256 digest of the text "%s%llx" (the challenge's prefix, then n
// in lower-case hexadecimal without leading zeros) starts with at least the
// challenge's difficulty in zero bits. The answer is n, 8 bytes big-endian.
// SHA-256 comes from OpenSSL's libcrypto.

#include "projects/etclient/proofofwork/ProofOfWorkSolver.h"

#include <array>
#include <optional>
#include <string_view>

namespace zun::tidemark {

class Sha256ProofOfWorkSolver final : public ProofOfWorkSolver {
public:
    using Digest = std::array<uint8_t, 32>;

    bool Solve(zun::CheckedPacket& challenge, zun::Packet& answer, int32_t maxDifficulty,
               const std::atomic<bool>* pCancel) override;

    // SHA-256 of the prefix followed by n in lower-case hexadecimal.
    static Digest HashAttempt(std::string_view prefix, uint64_t n);
    // Zero bits from the start: 8 per zero byte, then the leading zeros of
    // the first non-zero byte.
    static int32_t CountLeadingZeroBits(const Digest& digest);
    // The smallest n whose attempt has at least `difficulty` zero bits (0
    // when the difficulty is 0 or less); none once `pCancel` is seen true.
    static std::optional<uint64_t> Search(std::string_view prefix, int32_t difficulty,
                                          const std::atomic<bool>* pCancel);
};

} // namespace zun::tidemark
