#include "libs/xr4/index/Xr4Index.h"

#include "libs/xr4/Xr4IndexBudget.h"
#include "tests/support/HeapPeakMeter.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/content/ContentBytes.h"

#include <gtest/gtest.h>

// OpenSSL is the oracle for the digest.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/whrlpool.h>

#include <algorithm>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::Xr4Index;
using zun::Xr4IndexBudget;
using zun::testcontent::AppendBig16;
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
    // Absent groups have no file list, nor have ids above the largest.
    EXPECT_FALSE(index.IsFileListContiguous(1));
    EXPECT_FALSE(index.IsFileListContiguous(8));
    index.GetFileIds(1, ids);
    EXPECT_TRUE(ids.empty());
}

TEST(Xr4Index, WithoutHolesNoMapIsKept)
{
    const Xr4Index index = Load(Payload(1, 0, {{0, {0, 1, 2}}, {2, {0}}}));
    EXPECT_FALSE(index.HasMissingFileMaps());
    EXPECT_EQ(index.GetFileIndex(0, 2), 2u);
    EXPECT_TRUE(index.IsFileListContiguous(2));
    // Ids the index does not list answer false without a gap anywhere:
    // one up to the largest group id, and ones above it.
    EXPECT_FALSE(index.IsFileListContiguous(1));
    EXPECT_FALSE(index.IsFileListContiguous(3));
    EXPECT_FALSE(index.IsFileListContiguous(0xFFFFFFFFu));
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
        {"group id far beyond the ids listed", Payload(1, 0, {{0x40000000, {0}}})},
        {"file id far beyond the ids listed", Payload(1, 0, {{0, {0x40000000}}})},
        {"more holes than ordinals", Payload(1, 0, {{0, {70000}}})},
        // Ids 0, 0, 2 would count as the contiguous files 0, 1, 2.
        {"repeated file id", Payload(1, 0, {{0, {0, 0, 2}}})},
        {"repeated file id after a hole", Payload(1, 0, {{0, {1, 1}}})},
        {"holes of two groups past the allowance",
         Payload(1, 0, {{0, {Xr4IndexBudget::SLOT_ALLOWANCE / 2 + 8}}, {1, {Xr4IndexBudget::SLOT_ALLOWANCE / 2 + 8}}})},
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
    EXPECT_EQ(Load(Payload(1, 0, {{0, {Xr4IndexBudget::SLOT_ALLOWANCE / 2}}, {1, {0}}})).GetGroupCount(), 2u);
}

// Index payloads of a given unpacked size, all but empty so that they
// compress to almost nothing; trailing zeros (which the decoder ignores)
// make up the size.
enum class Hostile { MANY_GROUPS, FAR_GROUP, FAR_FILE, MANY_HOLES };

const char* HostileName(Hostile shape)
{
    switch (shape) {
    case Hostile::MANY_GROUPS:
        return "many groups";
    case Hostile::FAR_GROUP:
        return "a far group id";
    case Hostile::FAR_FILE:
        return "a far file id";
    case Hostile::MANY_HOLES:
        return "many groups with holes";
    }
    return "";
}

Bytes HostilePayload(Hostile shape, uint64_t size)
{
    Bytes out = {7};
    AppendBig32(out, 1);
    out.push_back(0);
    // The largest id that payload size may have asked for before: four
    // slots per byte.
    const uint32_t far = uint32_t(std::min<uint64_t>(size * 4, 0x7FFFFFFE));
    switch (shape) {
    case Hostile::MANY_GROUPS: {
        const uint32_t groups = uint32_t((size - 10) / 12);
        AppendSmart2Or4(out, groups);
        out.reserve(size);
        AppendBig16(out, 0);
        for (uint32_t i = 1; i < groups; ++i) {
            AppendBig16(out, 1);
        }
        // CRCs, versions and file counts of 0.
        break;
    }
    case Hostile::FAR_GROUP:
        // Group 0 has a hole, so the hole maps are sized by the table too.
        AppendSmart2Or4(out, 2);
        AppendBig16(out, 0);
        AppendSmart2Or4(out, far);
        out.resize(out.size() + 16, 0); // CRCs and versions
        AppendBig16(out, 1);
        AppendBig16(out, 0);
        AppendBig16(out, 1);
        break;
    case Hostile::FAR_FILE:
        AppendSmart2Or4(out, 1);
        AppendBig16(out, 0);
        out.resize(out.size() + 8, 0);
        AppendBig16(out, 1);
        AppendSmart2Or4(out, far);
        break;
    case Hostile::MANY_HOLES: {
        // Each group's one file is 65535: 65535 holes each.
        const uint32_t groups = uint32_t((size - 10) / 16);
        AppendSmart2Or4(out, groups);
        out.reserve(size);
        AppendBig16(out, 0);
        for (uint32_t i = 1; i < groups; ++i) {
            AppendBig16(out, 1);
        }
        out.resize(out.size() + 8 * uint64_t(groups), 0);
        for (uint32_t i = 0; i < groups; ++i) {
            AppendBig16(out, 1);
        }
        for (uint32_t i = 0; i < groups; ++i) {
            AppendSmart2Or4(out, 65535);
        }
        break;
    }
    }
    out.resize(std::max<uint64_t>(out.size(), size), 0);
    return out;
}

// However large the unpacked index, its tables take at most the budget's
// cap: the memory held while a received container is unpacked and decoded
// stays within the payload itself plus the cap, and nothing is fatal.
TEST(Xr4Index, HighRatioPayloadsDecodeWithinTheTableCap)
{
    constexpr uint64_t MIB = 1 << 20;
    const struct {
        Hostile shape;
        uint64_t size;
        bool decodes;
    } cases[] = {
        {Hostile::MANY_GROUPS, 1 * MIB, true},  {Hostile::MANY_GROUPS, 16 * MIB, true},
        {Hostile::MANY_GROUPS, 64 * MIB, false}, {Hostile::FAR_GROUP, 1 * MIB, false},
        {Hostile::FAR_GROUP, 64 * MIB, false},  {Hostile::FAR_FILE, 1 * MIB, false},
        {Hostile::FAR_FILE, 16 * MIB, false},   {Hostile::MANY_HOLES, 1 * MIB, false},
        {Hostile::MANY_HOLES, 16 * MIB, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << HostileName(c.shape) << ", " << c.size / MIB << " MiB");
        Bytes container;
        {
            const Bytes payload = HostilePayload(c.shape, c.size);
            container = WriteContainer(Compression::GZIP, payload);
        }
        // A few bytes per megabyte of index.
        EXPECT_LT(container.size(), c.size / 256);
        const uint32_t crc = Crc32Of(container);
        zun::testing_support::HeapPeakMeter meter;
        const Xr4Index index = Xr4Index::FromContainer(crc, {}, 1, container);
        meter.Stop();
        EXPECT_LE(uint64_t(meter.GetPeakBytes()), c.size + Xr4IndexBudget::MAX_TABLE_BYTES + MIB);
        EXPECT_EQ(index.GetGroupCount() != 0, c.decodes);
        if (!c.decodes) {
            EXPECT_EQ(index.GetMaxGroupId(), -1);
            EXPECT_EQ(index.GetGroupVersion(0), -1);
        }
    }
}

// A few groups listed at ids up to the slot allowance, with digests, names
// and holes: the index keeps an entry per listed group and 4 bytes per id
// below the largest, not a digest, a hole map and a name slot per id.
TEST(Xr4Index, FewGroupsAtHighIdsCostAPositionPerId)
{
    const uint32_t high = uint32_t(Xr4IndexBudget::SLOT_ALLOWANCE);
    const std::vector<Group> groups = {
        {0, {1, 3}, 0x10, 2, 77}, {high / 2, {0}, 0x20, 3, 78}, {high / 2, {2}, 0x30, 4, 79}, {high, {0}, 0x40, 5, 80}};
    const Bytes payload = Payload(9, Xr4Index::FLAG_NAMES | Xr4Index::FLAG_DIGESTS, groups);
    zun::testing_support::HeapPeakMeter meter;
    {
        CheckedPacket packet(payload.data(), payload.size());
        const Xr4Index index(0, {}, packet);
        ASSERT_EQ(index.GetGroupCount(), 4u);
        EXPECT_EQ(index.GetMaxGroupId(), int32_t(high));
        // A repeated id takes its last listing's values.
        EXPECT_EQ(index.GetGroupCrc(high / 2), 0x30u);
        EXPECT_EQ(index.GetGroupVersion(high / 2), 4);
        EXPECT_EQ(index.GetGroupFileCount(high / 2), 3u);
        EXPECT_TRUE(index.HasFile(high / 2, 2));
        EXPECT_FALSE(index.HasFile(high / 2, 0));
        EXPECT_EQ(index.GetFileIndex(0, 3), 1u);
        EXPECT_EQ(index.GetGroupDigest(high).size(), Xr4Index::DIGEST_SIZE);
        EXPECT_EQ(index.GetGroupDigest(high)[1], uint8_t(high + 1));
        EXPECT_TRUE(index.GetGroupDigest(1).empty());
        EXPECT_EQ(index.GetGroupVersion(1), -1);
        EXPECT_EQ(index.GetGroupCrc(1), 0u);
        EXPECT_EQ(index.GetGroupCrc(high + 1), 0xFFFFFFFFu);
        int32_t found = -1;
        EXPECT_EQ(index.FindGroupByNameHash(80, found), DataStatus::READY);
        EXPECT_EQ(found, int32_t(high));
    }
    meter.Stop();
    EXPECT_LE(uint64_t(meter.GetPeakBytes()), (uint64_t(high) + 1) * sizeof(int32_t) + 32 * 1024);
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
