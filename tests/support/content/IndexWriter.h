#pragma once
// Writers of archive indexes and of the master index.
//
// Index payload (big-endian): protocol (1 byte: 5, 6 or 7); version (4, for
// protocol 6 and 7); flags (1: bit 0 = names present); group count; group
// ids delta-coded; group name hashes (with names); group CRCs; group
// versions; file counts (2 bytes each, in every protocol); per group its file
// ids delta-coded (restarting at 0); file name hashes (with names), per group
// in ascending file id order. Counts and ids take 2 bytes, or for protocol 7
// the 2-or-4-byte number.
//
// Groups and files are written in the order given, so unsorted or repeated
// ids can be written on purpose; a delta below 0 cannot.
//
// Master index: a stored container whose entry i, at offset 5 + 8i, is the
// CRC-32 and version of archive i's index container.

#include "tests/support/content/ContainerWriter.h"
#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zun::testcontent {

struct IndexFile {
    int32_t id = 0;
    int32_t nameHash = 0;
};

struct IndexGroup {
    int32_t id = 0;
    uint32_t crc = 0;
    int32_t version = 1;
    int32_t nameHash = 0;
    std::vector<IndexFile> files;
};

struct IndexDescription {
    uint8_t protocol = 6;
    int32_t version = 0;
    bool names = false;
    // Written in place of the flags byte that `names` gives.
    std::optional<uint8_t> flagsOverride;
    // Written in place of the group count.
    std::optional<uint32_t> groupCountOverride;
    std::vector<IndexGroup> groups;
};

// Group and file ids 0 .. count - 1, files per group as given.
IndexDescription DenseIndex(uint8_t protocol, const std::vector<uint32_t>& filesPerGroup);

Bytes WriteIndexPayload(const IndexDescription& index);
Bytes WriteIndexContainer(const IndexDescription& index, Compression compression = Compression::GZIP);

struct MasterIndexEntry {
    uint32_t crc = 0;
    int32_t version = 0;
};

Bytes WriteMasterIndex(const std::vector<MasterIndexEntry>& entries);

} // namespace zun::testcontent
