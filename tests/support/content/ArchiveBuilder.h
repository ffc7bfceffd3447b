#pragma once
// Builds the content of one archive: its groups of files, each group's
// container as the content server sends it (compressed with the group's
// compression, enciphered with its key), and the index that lists them with
// their CRC-32s.
//
//   ArchiveBuilder archive;
//   archive.AddFile(0, 0, BytesOf("hello"), "greeting");
//   archive.Group(0).compression = Compression::LZMA;
//   Bytes group0 = archive.GroupContainer(0);
//   Bytes index = archive.IndexContainer(7);

#include "tests/support/content/ContainerWriter.h"
#include "tests/support/content/ContentBytes.h"
#include "tests/support/content/IndexWriter.h"
#include "tests/support/content/XteaEncipher.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zun::testcontent {

struct FileContent {
    int32_t id = 0;
    Bytes bytes;
    std::string name; // empty: no name (hash 0)
};

struct GroupContent {
    int32_t id = 0;
    std::vector<FileContent> files; // ascending ids
    Compression compression = Compression::GZIP;
    uint32_t chunks = 1;            // for groups of several files
    std::optional<XteaKey> key;
    std::string name;
    int32_t version = 1;
};

class ArchiveBuilder {
public:
    // The group, made empty when it does not exist yet.
    GroupContent& Group(int32_t id);
    const GroupContent& Group(int32_t id) const;
    // Adds (or replaces) a file; files stay in ascending id order.
    ArchiveBuilder& AddFile(int32_t group, int32_t file, Bytes bytes, std::string name = {});
    const std::map<int32_t, GroupContent>& Groups() const { return m_groups; }

    // The group's unpacked bytes: its only file, or the multi-file layout.
    Bytes GroupPayload(int32_t id) const;
    // The container as sent: compressed, then enciphered when keyed.
    Bytes GroupContainer(int32_t id) const;
    // The index with every group's CRC and version; names are written when
    // any group or file has one.
    IndexDescription Index(uint8_t protocol = 6) const;
    Bytes IndexContainer(uint8_t protocol = 6, Compression compression = Compression::GZIP) const;

private:
    std::map<int32_t, GroupContent> m_groups;
};

} // namespace zun::testcontent
