#include "tests/support/content/IndexWriter.h"

#include <stdexcept>

namespace zun::testcontent {

namespace {

void AppendNumber(Bytes& out, uint8_t protocol, uint32_t value)
{
    if (protocol >= 7) {
        AppendSmart2Or4(out, value);
    } else {
        AppendBig16(out, value);
    }
}

uint32_t Delta(int32_t id, int32_t previous)
{
    if (id < previous) {
        throw std::invalid_argument("ids must not descend");
    }
    return uint32_t(id - previous);
}

} // namespace

IndexDescription DenseIndex(uint8_t protocol, const std::vector<uint32_t>& filesPerGroup)
{
    IndexDescription index;
    index.protocol = protocol;
    for (size_t group = 0; group < filesPerGroup.size(); ++group) {
        IndexGroup entry;
        entry.id = int32_t(group);
        for (uint32_t file = 0; file < filesPerGroup[group]; ++file) {
            entry.files.push_back(IndexFile{int32_t(file), 0});
        }
        index.groups.push_back(entry);
    }
    return index;
}

Bytes WriteIndexPayload(const IndexDescription& index)
{
    Bytes out;
    const uint8_t protocol = index.protocol;
    out.push_back(protocol);
    if (protocol >= 6) {
        AppendBig32(out, uint32_t(index.version));
    }
    out.push_back(index.flagsOverride.value_or(index.names ? 1 : 0));
    AppendNumber(out, protocol, index.groupCountOverride.value_or(uint32_t(index.groups.size())));
    int32_t previous = 0;
    for (const IndexGroup& group : index.groups) {
        AppendNumber(out, protocol, Delta(group.id, previous));
        previous = group.id;
    }
    if (index.names) {
        for (const IndexGroup& group : index.groups) {
            AppendBig32(out, uint32_t(group.nameHash));
        }
    }
    for (const IndexGroup& group : index.groups) {
        AppendBig32(out, group.crc);
    }
    for (const IndexGroup& group : index.groups) {
        AppendBig32(out, uint32_t(group.version));
    }
    for (const IndexGroup& group : index.groups) {
        AppendBig16(out, uint32_t(group.files.size()));
    }
    for (const IndexGroup& group : index.groups) {
        int32_t previousFile = 0;
        for (const IndexFile& file : group.files) {
            AppendNumber(out, protocol, Delta(file.id, previousFile));
            previousFile = file.id;
        }
    }
    if (index.names) {
        for (const IndexGroup& group : index.groups) {
            for (const IndexFile& file : group.files) {
                AppendBig32(out, uint32_t(file.nameHash));
            }
        }
    }
    return out;
}

Bytes WriteIndexContainer(const IndexDescription& index, Compression compression)
{
    return WriteContainer(compression, WriteIndexPayload(index));
}

Bytes WriteMasterIndex(const std::vector<MasterIndexEntry>& entries)
{
    Bytes payload;
    for (const MasterIndexEntry& entry : entries) {
        AppendBig32(payload, entry.crc);
        AppendBig32(payload, uint32_t(entry.version));
    }
    return WriteContainer(Compression::STORED, payload);
}

} // namespace zun::testcontent
