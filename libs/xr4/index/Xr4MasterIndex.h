#pragma once
// The engine side's table of every archive's index: per archive id the
// CRC-32, version and Whirlpool digest of the archive's index container,
// the archive's group count and a second per-archive value. It is the first
// thing a provider fetches (group 255 of archive 255) and it protects
// itself: its trailing signature block, opened with the RSA public key,
// must yield a 65-byte block whose bytes 1 to 64 are the Whirlpool digest of
// the entry count and the entries.
//
// Received form (a stored container, big-endian):
//   0       container type, must be 0
//   1       L: payload bytes from offset 5 on (4 bytes)
//   5       entry count N (1 byte)
//   6 + 80i entry i: CRC, version, group count, second value (4 bytes
//           each), then the 64-byte digest
//   6 + 80N signature block: L - (1 + 80N) bytes, an unsigned big-endian
//           number s with s < modulus
// The signed bytes are [5, 6 + 80N): the count and the entries.
//
// The received bytes come from the network. Anything that does not add up
// fails the decode with a reason; a master index that fails is never kept,
// and without a key none is accepted (whoever could compute a digest could
// forge one otherwise).
//
// A value object: decoded once, then only read.

#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>
#include <span>

namespace zun {

class Xr4MasterIndexKey;

class Xr4MasterIndex {
public:
    static constexpr uint32_t HEADER_SIZE = 6;
    static constexpr uint32_t ENTRY_SIZE = 80;
    static constexpr uint32_t DIGEST_SIZE = 64;
    // The opened signature block: one byte that is not examined, then the
    // digest.
    static constexpr uint32_t DIGEST_BLOCK_SIZE = 65;

    enum class DecodeResult : uint8_t {
        OK,
        NO_KEY,
        NOT_STORED,        // container type other than 0
        TRUNCATED,         // fewer bytes than the header or the entries need
        LENGTH_MISMATCH,   // L runs past the bytes, or is shorter than the entries
        SIGNATURE_TOO_BIG, // s is not below the modulus
        DIGEST_LENGTH,     // the opened block is not 65 bytes long
        DIGEST_MISMATCH,
    };

    struct Entry {
        uint32_t m_crc = 0;
        int32_t m_version = 0;
        std::array<uint8_t, DIGEST_SIZE> m_digest{};
        int32_t m_groupCount = 0;
        int32_t m_secondValue = 0;
    };

    // No entries (maximum archive id -1).
    Xr4MasterIndex() = default;

    // Decodes `received`, checked with `pKey` (null: no key, refused). `out`
    // is replaced only on OK; every failure is logged with its reason.
    static DecodeResult Decode(const Xr4MasterIndexKey* pKey, std::span<const uint8_t> received,
                               Xr4MasterIndex& out);
    static const char* GetDecodeResultText(DecodeResult result);

    // Entry count - 1.
    int32_t GetMaximumArchiveId() const { return int32_t(m_entries.size()) - 1; }
    // Entry `archiveId`, which must be 0 .. GetMaximumArchiveId().
    const Entry& GetEntry(int32_t archiveId) const;
    uint32_t GetCrc(int32_t archiveId) const { return GetEntry(archiveId).m_crc; }
    int32_t GetVersion(int32_t archiveId) const { return GetEntry(archiveId).m_version; }
    const std::array<uint8_t, DIGEST_SIZE>& GetDigest(int32_t archiveId) const
    {
        return GetEntry(archiveId).m_digest;
    }
    int32_t GetGroupCount(int32_t archiveId) const { return GetEntry(archiveId).m_groupCount; }
    int32_t GetSecondValue(int32_t archiveId) const { return GetEntry(archiveId).m_secondValue; }

private:
    vmk::vector<Entry> m_entries;
};

} // namespace zun
