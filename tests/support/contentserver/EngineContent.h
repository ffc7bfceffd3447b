#pragma once
// Engine-side content for tests and benchmarks, written from the formats
// apart from the client's readers: group containers, the engine index
// (protocol 7, with Whirlpool digests of every group container), the index
// container, and the signed master index (entries of CRC, version, group
// count, second value and digest of each index container), signed with the
// private half of the project's master-index key in tests/fixtures. OpenSSL
// computes the digests and the signature.
//
//   EngineArchiveBuilder archive(3);
//   archive.AddGroup(0, {BytesOf("one file")});
//   archive.AddGroup(4, {SampleContent(300), SampleContent(20)});
//   server.AddArchive(archive);                     // groups and index
//   server.SetMasterIndex(WriteSignedMasterIndex({archive.MasterEntry()}));

#include "tests/support/content/ContainerWriter.h"
#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace zun::testcontent {

constexpr uint32_t WHIRLPOOL_SIZE = 64;

Bytes WhirlpoolOf(std::span<const uint8_t> bytes);

struct EngineMasterEntry {
    uint32_t crc = 0;
    int32_t version = 0;
    int32_t groupCount = 0;
    int32_t secondValue = 0;
    Bytes digest = Bytes(WHIRLPOOL_SIZE, 0);
};

struct EngineGroup {
    std::vector<Bytes> files;
    Compression compression = Compression::GZIP;
    int32_t version = 1;
    uint32_t chunks = 1;
};

class EngineArchiveBuilder {
public:
    explicit EngineArchiveBuilder(int32_t archiveId) : m_archiveId(archiveId) {}

    // Groups of one file hold the file's bytes; more files are written in
    // the server's group layout of `chunks` chunks.
    EngineArchiveBuilder& AddGroup(int32_t group, std::vector<Bytes> files,
                                   Compression compression = Compression::GZIP, int32_t version = 1);
    EngineGroup& Group(int32_t group) { return m_groups.at(group); }
    EngineArchiveBuilder& SetDigests(bool digests)
    {
        m_digests = digests;
        return *this;
    }
    EngineArchiveBuilder& SetIndexVersion(int32_t version)
    {
        m_indexVersion = version;
        return *this;
    }
    EngineArchiveBuilder& SetIndexCompression(Compression compression)
    {
        m_indexCompression = compression;
        return *this;
    }
    // Written into the group's container instead of the real one (the index
    // still lists the real container's CRC and digest).
    EngineArchiveBuilder& OverrideContainer(int32_t group, Bytes container)
    {
        m_overrides[group] = std::move(container);
        return *this;
    }

    int32_t GetArchiveId() const { return m_archiveId; }
    std::vector<int32_t> GetGroupIds() const;
    // The group's bytes as the client keeps them unpacked: the file for one
    // file, else the server layout.
    Bytes GroupPayload(int32_t group) const;
    Bytes GroupContainer(int32_t group) const;
    // The container the index describes (without an override).
    Bytes TrueGroupContainer(int32_t group) const;
    Bytes IndexPayload() const;
    Bytes IndexContainer() const;
    EngineMasterEntry MasterEntry() const;

private:
    int32_t m_archiveId;
    bool m_digests = true;
    int32_t m_indexVersion = 7;
    Compression m_indexCompression = Compression::GZIP;
    std::map<int32_t, EngineGroup> m_groups;
    std::map<int32_t, Bytes> m_overrides;
};

// The received form: a stored container of the entry count, the entries
// and the signature of both. Entry i describes archive i.
Bytes WriteSignedMasterIndex(const std::vector<EngineMasterEntry>& entries);
// Whether the fixture key could be read (tests check it first).
bool HasMasterIndexSigningKey();

} // namespace zun::testcontent
