#include "tests/support/content/ArchiveBuilder.h"

#include "tests/support/content/GroupWriter.h"

#include <algorithm>
#include <stdexcept>

namespace zun::testcontent {

GroupContent& ArchiveBuilder::Group(int32_t id)
{
    GroupContent& group = m_groups[id];
    group.id = id;
    return group;
}

const GroupContent& ArchiveBuilder::Group(int32_t id) const
{
    return m_groups.at(id);
}

ArchiveBuilder& ArchiveBuilder::AddFile(int32_t group, int32_t file, Bytes bytes, std::string name)
{
    std::vector<FileContent>& files = Group(group).files;
    const auto at = std::lower_bound(files.begin(), files.end(), file,
                                     [](const FileContent& entry, int32_t id) { return entry.id < id; });
    if (at != files.end() && at->id == file) {
        at->bytes = std::move(bytes);
        at->name = std::move(name);
    } else {
        files.insert(at, FileContent{file, std::move(bytes), std::move(name)});
    }
    return *this;
}

Bytes ArchiveBuilder::GroupPayload(int32_t id) const
{
    const GroupContent& group = Group(id);
    if (group.files.size() == 1) {
        return group.files.front().bytes;
    }
    std::vector<Bytes> files;
    for (const FileContent& file : group.files) {
        files.push_back(file.bytes);
    }
    return WriteGroupPayload(files, group.chunks);
}

Bytes ArchiveBuilder::GroupContainer(int32_t id) const
{
    const GroupContent& group = Group(id);
    Bytes container = WriteContainer(group.compression, GroupPayload(id));
    if (group.key) {
        XteaEncipherContainer(container, *group.key);
    }
    return container;
}

IndexDescription ArchiveBuilder::Index(uint8_t protocol) const
{
    IndexDescription index;
    index.protocol = protocol;
    for (const auto& [id, group] : m_groups) {
        IndexGroup entry;
        entry.id = id;
        entry.crc = Crc32Of(GroupContainer(id));
        entry.version = group.version;
        entry.nameHash = group.name.empty() ? 0 : NameHash(group.name);
        index.names = index.names || !group.name.empty();
        for (const FileContent& file : group.files) {
            entry.files.push_back(IndexFile{file.id, file.name.empty() ? 0 : NameHash(file.name)});
            index.names = index.names || !file.name.empty();
        }
        index.groups.push_back(entry);
    }
    return index;
}

Bytes ArchiveBuilder::IndexContainer(uint8_t protocol, Compression compression) const
{
    return WriteIndexContainer(Index(protocol), compression);
}

} // namespace zun::testcontent
