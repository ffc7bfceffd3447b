#include "libs/xr4/index/Xr4Index.h"

#include "tests/support/content/ContainerWriter.h"
#include "tests/support/content/ContentBytes.h"

#include <gtest/gtest.h>

// OpenSSL is the oracle for the digest.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/whrlpool.h>

#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::Xr4Index;
using zun::testcontent::AppendBig32;
using zun::testcontent::AppendSmart2Or4;
using zun::testcontent::Bytes;
using zun::testcontent::Compression;
using zun::testcontent::Crc32Of;
using zun::testcontent::NameHash;
using zun::testcontent::WriteContainer;

struct Group {
    uint32_t id = 0;
    std::vector<uint32_t> files;
    uint32_t crc = 0;
    int32_t version = 1;
    int32_t nameHash = 0;
};

// The index payload, written here from its layout.
Bytes Payload(int32_t version, uint8_t flags, const std::vector<Group>& groups, uint8_t protocol = 7)
{
    Bytes out = {protocol};
    AppendBig32(out, uint32_t(version));
    out.push_back(flags);
    AppendSmart2Or4(out, uint32_t(groups.size()));
    uint32_t previous = 0;
    for (const Group& group : groups) {
        AppendSmart2Or4(out, group.id - previous);
        previous = group.id;
    }
    if (flags & 1) {
        for (const Group& group : groups) {
            AppendBig32(out, uint32_t(group.nameHash));
        }
    }
    for (const Group& group : groups) {
        AppendBig32(out, group.crc);
    }
    if (flags & 8) {
        for (size_t i = 0; i < groups.size(); ++i) {
            AppendBig32(out, 0xDEADBEEF);
        }
    }
    if (flags & 2) {
        for (const Group& group : groups) {
            for (int i = 0; i < 64; ++i) {
                out.push_back(uint8_t(group.id + uint32_t(i)));
            }
        }
    }
    if (flags & 4) {
        for (size_t i = 0; i < groups.size(); ++i) {
            AppendBig32(out, 0x01020304);
            AppendBig32(out, 0x05060708);
        }
    }
    for (const Group& group : groups) {
        AppendBig32(out, uint32_t(group.version));
    }
    for (const Group& group : groups) {
        AppendSmart2Or4(out, uint32_t(group.files.size()));
    }
    for (const Group& group : groups) {
        uint32_t last = 0;
        for (uint32_t file : group.files) {
            AppendSmart2Or4(out, file - last);
            last = file;
        }
    }
    return out;
}

Xr4Index Load(const Bytes& payload)
{
    CheckedPacket packet(payload.data(), payload.size());
    return Xr4Index(0, {}, packet);
}

const std::vector<Group> SAMPLE = {
    {0, {0, 1, 2}, 0x11111111, 4},
    {3, {1, 4}, 0x33333333, 5},
    {7, {}, 0x77777777, 6},
};

TEST(Xr4Index, TablesAreByGroupIdWithHolesForAbsentGroups)
{
    const Xr4Index index = Load(Payload(12, 0, SAMPLE));
    EXPECT_EQ(index.GetVersion(), 12);
    EXPECT_EQ(index.GetGroupCount(), 3u);
    EXPECT_EQ(index.GetGroupIds(), (vmk::vector<uint32_t>{0, 3, 7}));
    EXPECT_EQ(index.GetMaxGroupId(), 7);
    const int32_t versions[] = {4, -1, -1, 5, -1, -1, -1, 6};
    for (uint32_t group = 0; group < 8; ++group) {
        EXPECT_EQ(index.GetGroupVersion(group), versions[group]) << group;
    }
    EXPECT_EQ(index.GetGroupVersion(8), -1);
    EXPECT_EQ(index.GetGroupCrc(3), 0x33333333u);
    EXPECT_EQ(index.GetGroupCrc(8), 0xFFFFFFFFu);
    EXPECT_EQ(index.GetFileCount(3), 2u);
    EXPECT_EQ(index.GetFileCount(8), 0u);
}

TEST(Xr4Index, GroupsWithHolesKeepTheirMissingFiles)
{
    const Xr4Index index = Load(Payload(1, 0, SAMPLE));
    ASSERT_TRUE(index.HasMissingFileMaps());
    // Files 0, 1, 2: contiguous.
    EXPECT_TRUE(index.IsFileListContiguous(0));
    EXPECT_EQ(index.GetGroupFileCount(0), 3u);
    EXPECT_EQ(index.GetFileIndex(0, 2), 2u);
    // Files 1 and 4: holes 0, 2, 3.
    EXPECT_FALSE(index.IsFileListContiguous(3));
    EXPECT_EQ(index.GetGroupFileCount(3), 5u);
    vmk::vector<uint32_t> ids;
    index.GetFileIds(3, ids);
    EXPECT_EQ(ids, (vmk::vector<uint32_t>{1, 4}));
    EXPECT_EQ(index.GetFileIndex(3, 1), 0u);
    EXPECT_EQ(index.GetFileIndex(3, 4), 1u);
    const struct {
        uint32_t group;
        uint32_t file;
        bool has;
    } files[] = {{3, 0, false}, {3, 1, true}, {3, 2, false}, {3, 3, false}, {3, 4, true}, {3, 5, false},
                 {0, 2, true},  {0, 3, false}, {1, 0, false}, {7, 0, false}, {9, 0, false}};
    for (const auto& f : files) {
        EXPECT_EQ(index.HasFile(f.group, f.file), f.has) << f.group << "/" << f.file;
    }
    // Absent groups have no file list.
    EXPECT_FALSE(index.IsFileListContiguous(1));
    index.GetFileIds(1, ids);
    EXPECT_TRUE(ids.empty());
}

TEST(Xr4Index, WithoutHolesNoMapIsKept)
{
    const Xr4Index index = Load(Payload(1, 0, {{0, {0, 1, 2}}, {2, {0}}}));
    EXPECT_FALSE(index.HasMissingFileMaps());
    EXPECT_EQ(index.GetFileIndex(0, 2), 2u);
    EXPECT_TRUE(index.IsFileListContiguous(2));
    // A repeated file id adds no hole.
    const Xr4Index repeated = Load(Payload(1, 0, {{0, {0, 0, 1}}}));
    EXPECT_TRUE(repeated.IsFileListContiguous(0));
    EXPECT_EQ(repeated.GetGroupFileCount(0), 3u);
}

TEST(Xr4Index, OptionalSectionsShiftWhatFollows)
{
    std::vector<Group> groups = SAMPLE;
    groups[1].nameHash = NameHash("main");
    for (const uint8_t flags : {0, 1, 2, 4, 8, 15}) {
        SCOPED_TRACE(int(flags));
        const Xr4Index index = Load(Payload(3, flags, groups));
        EXPECT_EQ(index.GetGroupCrc(7), 0x77777777u);
        EXPECT_EQ(index.GetGroupVersion(3), 5);
        EXPECT_TRUE(index.HasFile(3, 4));
        EXPECT_EQ(index.GetGroupDigest(3).size(), (flags & 2) != 0 ? 64u : 0u);
        if (flags & 2) {
            EXPECT_EQ(index.GetGroupDigest(3)[1], 4);
        }
        int32_t found = -1;
        EXPECT_EQ(index.FindGroupByNameHash(NameHash("main"), found),
                  (flags & 1) != 0 ? DataStatus::READY : DataStatus::MISSING);
        EXPECT_EQ(found, (flags & 1) != 0 ? 3 : -1);
    }
}

TEST(Xr4Index, NameLookupsTakeTheLastOfEqualHashes)
{
    const std::vector<Group> groups = {
        {2, {0}, 1, 1, 77}, {5, {0}, 1, 1, -9}, {6, {0}, 1, 1, 77}, {9, {0}, 1, 1, NameHash("main")}};
    const Xr4Index index = Load(Payload(1, 1, groups));
    EXPECT_EQ(index.GetNamedGroupId(), 9);
    int32_t group = -1;
    EXPECT_EQ(index.FindGroupByNameHash(77, group), DataStatus::READY);
    EXPECT_EQ(group, 6);
    EXPECT_EQ(index.FindGroupByNameHash(-9, group), DataStatus::READY);
    EXPECT_EQ(group, 5);
    EXPECT_EQ(index.FindGroupByNameHash(Xr4Index::CACHED_GROUP_NAME_HASH, group), DataStatus::READY);
    EXPECT_EQ(group, 9);
    group = -5;
    EXPECT_EQ(index.FindGroupByNameHash(78, group), DataStatus::MISSING);
    EXPECT_EQ(group, -5);
}

TEST(Xr4Index, TwoOrFourByteNumbers)
{
    // 0x7FFF in two bytes; 0x8000 needs four (80 00 80 00).
    const Xr4Index index = Load(Payload(1, 0, {{32767, {0}}, {32767 + 32768, {0}}}));
    EXPECT_EQ(index.GetGroupIds(), (vmk::vector<uint32_t>{32767, 65535}));
    const Bytes payload = Payload(1, 0, {{0, {0}}, {32768, {0}}});
    // protocol, version, flags, count (2), first delta (2), second delta
    EXPECT_EQ(Bytes(payload.begin() + 10, payload.begin() + 14), (Bytes{0x80, 0x00, 0x80, 0x00}));
}

// Payloads that must leave the index empty (every group absent), never stop.
TEST(Xr4Index, RefusedPayloadsLeaveItEmpty)
{
    const Bytes good = Payload(1, 1, SAMPLE);
    std::vector<std::pair<const char*, Bytes>> cases = {
        {"protocol 6", Payload(1, 0, SAMPLE, 6)},
        {"empty", {}},
        {"file count 65536", Payload(1, 0, {{0, std::vector<uint32_t>(65536)}})},
        {"group id beyond what the payload describes", Payload(1, 0, {{0x40000000, {0}}})},
        {"file id beyond what the payload describes", Payload(1, 0, {{0, {0x40000000}}})},
        {"more holes than ordinals", Payload(1, 0, {{0, {70000}}})},
    };
    for (size_t cut = 0; cut < good.size(); ++cut) {
        cases.emplace_back("cut short", Bytes(good.begin(), good.begin() + int64_t(cut)));
    }
    for (const auto& [name, payload] : cases) {
        SCOPED_TRACE(testing::Message() << name << " (" << payload.size() << " bytes)");
        const Xr4Index index = Load(payload);
        EXPECT_EQ(index.GetGroupCount(), 0u);
        EXPECT_EQ(index.GetMaxGroupId(), -1);
        for (uint32_t group : {0u, 3u, 7u}) {
            EXPECT_EQ(index.GetGroupFileCount(group), 0u);
            EXPECT_FALSE(index.HasFile(group, 0));
            EXPECT_EQ(index.GetGroupVersion(group), -1);
        }
    }
    EXPECT_EQ(Load(good).GetGroupCount(), 3u);
}

TEST(Xr4Index, CheckModeNeedsMatchingCrcDigestAndVersion)
{
    const Bytes payload = Payload(12, 0, SAMPLE);
    const Xr4Index::Digest digest(64, 7);
    const Xr4Index::Digest other(64, 8);
    const struct {
        const char* name;
        uint32_t expectedCrc, actualCrc;
        Xr4Index::Digest expectedDigest, actualDigest;
        int32_t version;
        bool decodes;
    } cases[] = {
        {"all agree", 5, 5, digest, digest, 12, true},
        {"no actual digest", 5, 5, digest, {}, 12, true},
        {"CRCs differ", 5, 6, digest, digest, 12, false},
        {"digests differ", 5, 5, digest, other, 12, false},
        {"version 13 expected", 5, 5, {}, {}, 13, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedPacket packet(payload.data(), payload.size());
        const Xr4Index index(c.expectedCrc, c.actualCrc, c.expectedDigest, c.actualDigest, c.version, packet);
        EXPECT_EQ(index.GetGroupCount(), c.decodes ? 3u : 0u);
        EXPECT_EQ(index.GetCrc(), c.actualCrc);
        EXPECT_EQ(index.GetDigest(), c.actualDigest);
        EXPECT_EQ(index.GetVersion(), c.version);
    }
}

// What the master index says about an index container is compared with the
// container's own CRC-32 and Whirlpool digest, computed from its bytes.
TEST(Xr4Index, ReceivedContainersAreCheckedAgainstTheirOwnBytes)
{
    const Bytes container = WriteContainer(Compression::GZIP, Payload(12, 0, SAMPLE));
    Xr4Index::Digest digest(WHIRLPOOL_DIGEST_LENGTH);
    WHIRLPOOL(container.data(), container.size(), digest.data());
    const uint32_t crc = Crc32Of(container);
    Bytes damaged = container;
    damaged[20] ^= 1;
    Xr4Index::Digest wrongDigest = digest;
    wrongDigest[0] ^= 1;

    EXPECT_EQ(Xr4Index::FromContainer(crc, digest, 12, container).GetGroupCount(), 3u);
    EXPECT_EQ(Xr4Index::FromContainer(crc, {}, 12, container).GetGroupCount(), 3u);
    EXPECT_EQ(Xr4Index::FromContainer(crc ^ 1, digest, 12, container).GetGroupCount(), 0u);
    EXPECT_EQ(Xr4Index::FromContainer(crc, wrongDigest, 12, container).GetGroupCount(), 0u);
    EXPECT_EQ(Xr4Index::FromContainer(crc, digest, 12, damaged).GetGroupCount(), 0u);
    EXPECT_EQ(Xr4Index::FromContainer(crc, {}, 12, damaged).GetGroupCount(), 0u);
    EXPECT_EQ(Xr4Index::FromContainer(crc, {}, 12, damaged).GetCrc(), Crc32Of(damaged));
}

TEST(Xr4Index, SingleEntryAnswersItsOwnValues)
{
    const Xr4Index index = Xr4Index::SingleEntry(5, 9);
    EXPECT_TRUE(index.IsSingleEntry());
    for (uint32_t group : {0u, 17u}) {
        EXPECT_EQ(index.GetGroupCrc(group), 5u);
        EXPECT_EQ(index.GetGroupVersion(group), 9);
        EXPECT_EQ(index.GetFileCount(group), 1u);
        EXPECT_FALSE(index.HasFile(group, 0));
        EXPECT_EQ(index.GetGroupFileCount(group), 0u);
        EXPECT_FALSE(index.IsFileListContiguous(group));
    }
}

TEST(Xr4IndexDeathTest, CallersMustAskForFileListsTheRightWay)
{
    const Xr4Index index = Load(Payload(1, 0, SAMPLE));
    vmk::vector<uint32_t> ids;
    EXPECT_DEATH(index.GetFileIds(0, ids), "Fix caller to first check IsFileListContiguous");
    EXPECT_DEATH(index.GetFileIndex(1, 0), "");
    EXPECT_DEATH(index.GetFileIndex(3, 2), "missingFiles.find");
}

} // namespace
