#pragma once
// What an archive asks its loader for: a key (archive, group), and a record
// of the priority word with the CRC-32 and version the group must match.

#include <compare>
#include <cstdint>

namespace zun::tidemark {

// The priority word of a request. Bit 0: the client waits for the group now
// (else it is a prefetch). Bit 8: issued and not finished yet; only the
// request list sets it.
struct Xr4FetchPriority {
    static constexpr uint32_t PREFETCH = 0;
    static constexpr uint32_t URGENT = 1;
    static constexpr uint32_t IN_PROGRESS = 0x100;
};

struct Xr4RequestKey {
    int32_t m_archive = 0;
    int32_t m_group = 0;

    friend auto operator<=>(const Xr4RequestKey&, const Xr4RequestKey&) = default;
};

// CRC 0 with version 0 asks for no CRC comparison.
struct Xr4RequestRecord {
    uint32_t m_priority = Xr4FetchPriority::URGENT;
    uint32_t m_crc = 0;
    int32_t m_version = 0;
};

struct Xr4Request {
    Xr4RequestKey m_key;
    Xr4RequestRecord m_record;
};

} // namespace zun::tidemark
