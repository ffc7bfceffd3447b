#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"
#include "libs/xr4/Xr4IndexBudget.h"
#include "libs/xr4/Xr4Log.h"
#include "tests/support/HeapPeakMeter.h"
#include "tests/support/content/IndexWriter.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace zun::testcontent;
using zun::CheckedPacket;
using zun::DataStatus;
using zun::tidemark::Xr4;
using zun::tidemark::Xr4Loader;
using zun::tidemark::Xr4Request;

std::vector<std::string> g_indexWarnings;

class Xr4Index : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_indexWarnings.clear();
        m_previous = zun::SetXr4LogSink([](const char* message) { g_indexWarnings.emplace_back(message); });
    }
    void TearDown() override { zun::SetXr4LogSink(m_previous); }

    bool Decode(Xr4& archive, const Bytes& container)
    {
        CheckedPacket packet(container.data(), container.size());
        return Xr4Loader::DecodeIndex(archive, packet);
    }

    std::vector<int32_t> GroupIds(const Xr4& archive)
    {
        vmk::vector<int32_t> ids;
        EXPECT_EQ(archive.GetGroupIds(ids), DataStatus::READY);
        return std::vector<int32_t>(ids.begin(), ids.end());
    }

    std::vector<int32_t> FileIds(const Xr4& archive, int32_t group)
    {
        vmk::vector<int32_t> ids;
        EXPECT_EQ(archive.GetFileIds(ids, group), DataStatus::READY);
        return std::vector<int32_t>(ids.begin(), ids.end());
    }

    MemoryLoader m_loader;
    zun::Xr4LogSink m_previous = nullptr;
};

// Groups 0, 3 and 40003 (a delta of 40000 needs four bytes in protocol 7),
// with holes among the files and names on everything.
IndexDescription SparseIndex(uint8_t protocol)
{
    IndexDescription index;
    index.protocol = protocol;
    index.version = 77;
    index.names = true;
    index.groups = {
        {0, 0xCAFEF00D, 3, NameHash("models"), {{0, NameHash("a")}, {2, NameHash("b")}, {5, NameHash("c")}}},
        {3, 0x01020304, -5, NameHash("Maps"), {{4, NameHash("only")}}},
        {protocol >= 7 ? 40003 : 9, 0xFFFFFFFF, 0, NameHash("last"), {{0, 0}}},
    };
    return index;
}

TEST_F(Xr4Index, ProtocolsFiveSixAndSeven)
{
    for (const uint8_t protocol : {5, 6, 7}) {
        SCOPED_TRACE(int(protocol));
        const Bytes container = WriteIndexContainer(SparseIndex(protocol), Compression::GZIP);
        Xr4 archive(&m_loader, 4, false, false, false);
        ASSERT_TRUE(Decode(archive, container));
        const int32_t last = protocol >= 7 ? 40003 : 9;
        EXPECT_EQ(archive.GetIndexState(), protocol);
        EXPECT_EQ(archive.GetIndexStatus(), DataStatus::READY);
        EXPECT_EQ(archive.GetIndexVersion(), protocol == 5 ? 0 : 77);
        EXPECT_EQ(archive.GetIndexCrc(), Crc32Of(container));
        EXPECT_EQ(archive.GetGroupTableSize(), uint64_t(last) + 1);
        EXPECT_EQ(GroupIds(archive), (std::vector<int32_t>{0, 3, last}));
        EXPECT_EQ(FileIds(archive, 0), (std::vector<int32_t>{0, 2, 5}));
        EXPECT_EQ(FileIds(archive, 3), (std::vector<int32_t>{4}));
        EXPECT_EQ(archive.GetGroupCrc(0), 0xCAFEF00Du);
        EXPECT_EQ(archive.GetGroupCrc(last), 0xFFFFFFFFu);
        EXPECT_EQ(archive.GetGroupVersion(3), -5);
        EXPECT_EQ(archive.GetGroupCrc(1), 0u);
        EXPECT_EQ(archive.GetGroupVersion(2), 0);
        EXPECT_EQ(archive.GetGroupId("MODELS"), 0);
        EXPECT_EQ(archive.GetGroupId("maps"), 3);
        EXPECT_EQ(archive.GetGroupId("last"), last);
        EXPECT_EQ(archive.GetGroupId("nothing"), -1);
        EXPECT_EQ(archive.GetFileId(0, "C"), 5);
        EXPECT_EQ(archive.GetFileId(3, "only"), 4);
        EXPECT_EQ(archive.GetFileId(3, "a"), -1);
        EXPECT_EQ(archive.GetFileId(1, "a"), -1);
        vmk::vector<int32_t> ids;
        EXPECT_EQ(archive.GetFileIds(ids, 2), DataStatus::MISSING);
    }
}

// Four groups whose ids span the whole slot allowance: the table keeps an
// entry per listed group and only a number per id, so the decode stays far
// below an entry per slot (which made each such index cost megabytes), and
// every id between them answers as missing.
TEST_F(Xr4Index, SparseGroupIdsKeepAnEntryPerListedGroup)
{
    const int32_t last = int32_t(zun::Xr4IndexBudget::SLOT_ALLOWANCE) + 3;
    IndexDescription index;
    index.protocol = 7;
    index.groups = {{1, 11, 1, 0, {{0, 0}}}, {2, 22, 2, 0, {{0, 0}}}, {last - 1, 33, 3, 0, {{0, 0}}},
                    {last, 44, 4, 0, {{0, 0}}}};
    const Bytes container = WriteIndexContainer(index, Compression::STORED);
    Xr4 archive(&m_loader, 5, false, false, false);
    CheckedPacket packet(container.data(), container.size());
    zun::testing_support::HeapPeakMeter meter;
    ASSERT_TRUE(Xr4Loader::DecodeIndex(archive, packet));
    meter.Stop();
    EXPECT_LT(uint64_t(meter.GetPeakBytes()), uint64_t(last) * sizeof(int32_t) + 64 * 1024);
    EXPECT_EQ(archive.GetGroupTableSize(), uint64_t(last) + 1);
    EXPECT_EQ(GroupIds(archive), (std::vector<int32_t>{1, 2, last - 1, last}));
    EXPECT_EQ(archive.GetGroupCrc(last - 1), 33u);
    EXPECT_EQ(archive.GetGroupVersion(last), 4);
    EXPECT_EQ(archive.FindGroup(0), nullptr);
    EXPECT_EQ(archive.FindGroup(3), nullptr);
    EXPECT_EQ(archive.FindGroup(last - 2), nullptr);
    EXPECT_EQ(archive.FindGroup(last + 1), nullptr);
    ASSERT_NE(archive.FindGroup(2), nullptr);
    EXPECT_EQ(archive.FindGroup(2)->m_id, 2);
    EXPECT_EQ(FileIds(archive, last), (std::vector<int32_t>{0}));
}

TEST_F(Xr4Index, EmptyIndexDecodesAndEveryGroupIsMissing)
{
    Xr4 archive(&m_loader, 1, false, false, false);
    ASSERT_TRUE(Decode(archive, WriteIndexContainer(IndexDescription{}, Compression::STORED)));
    EXPECT_EQ(archive.GetGroupTableSize(), 0u);
    EXPECT_TRUE(GroupIds(archive).empty());
    vmk::shared_ptr<CheckedPacket> file;
    EXPECT_EQ(archive.GetFile(file, 0, 0), DataStatus::MISSING);
    EXPECT_EQ(archive.RequestAllGroups(), DataStatus::MISSING);
}

TEST_F(Xr4Index, GroupWithoutFilesHasOneAbsentSlot)
{
    IndexDescription index = DenseIndex(6, {0, 1});
    Xr4 archive(&m_loader, 1, false, false, false);
    ASSERT_TRUE(Decode(archive, WriteIndexContainer(index)));
    EXPECT_TRUE(FileIds(archive, 0).empty());
    vmk::shared_ptr<CheckedPacket> file;
    EXPECT_EQ(archive.GetFile(file, 0, 0), DataStatus::MISSING);
    EXPECT_EQ(FileIds(archive, 1), (std::vector<int32_t>{0}));
}

TEST_F(Xr4Index, SameNameHashLaterIdWins)
{
    IndexDescription index = DenseIndex(6, {2, 1, 1});
    index.names = true;
    index.groups[0].nameHash = NameHash("twin");
    index.groups[2].nameHash = NameHash("twin");
    index.groups[1].nameHash = int32_t(0x80000000); // sorts as unsigned
    index.groups[0].files[0].nameHash = NameHash("x");
    index.groups[0].files[1].nameHash = NameHash("x");
    Xr4 archive(&m_loader, 1, false, false, false);
    ASSERT_TRUE(Decode(archive, WriteIndexContainer(index)));
    EXPECT_EQ(archive.GetGroupId("twin"), 2);
    EXPECT_EQ(archive.GetFileId(0, "x"), 1);
}

struct BadIndexCase {
    std::string name;
    Bytes container;
    int32_t state;
};

IndexDescription WithGroupCount(IndexDescription index, uint32_t count)
{
    index.groupCountOverride = count;
    return index;
}

std::vector<BadIndexCase> BadIndexCases()
{
    std::vector<BadIndexCase> cases;
    const IndexDescription good = SparseIndex(7);
    const Bytes payload = WriteIndexPayload(good);

    Bytes broken = WriteIndexContainer(good, Compression::GZIP);
    broken[9] = 0; // not a gzip member
    cases.push_back({"container that does not unpack", broken, Xr4::INDEX_STATE_UNPACK_FAILED});
    for (const uint8_t protocol : {0, 4, 8, 255}) {
        Bytes other = payload;
        other[0] = protocol;
        cases.push_back({"protocol " + std::to_string(protocol), WriteContainer(Compression::STORED, other),
                         Xr4::INDEX_STATE_UNKNOWN_PROTOCOL});
    }
    IndexDescription flags = good;
    flags.flagsOverride = 2;
    cases.push_back({"flags 2", WriteIndexContainer(flags), Xr4::INDEX_STATE_BAD_FLAGS});
    cases.push_back({"empty payload", WriteContainer(Compression::STORED, {}), Xr4::INDEX_STATE_MALFORMED});

    // Every shorter payload fails cleanly.
    for (size_t length = 1; length < payload.size(); ++length) {
        cases.push_back({"payload cut to " + std::to_string(length),
                         WriteContainer(Compression::STORED, Bytes(payload.begin(), payload.begin() + long(length))),
                         Xr4::INDEX_STATE_MALFORMED});
    }

    IndexDescription repeatedGroup = DenseIndex(6, {1, 1, 1});
    repeatedGroup.groups[2].id = 1;
    cases.push_back({"repeated group id", WriteIndexContainer(repeatedGroup), Xr4::INDEX_STATE_MALFORMED});
    IndexDescription repeatedFile = DenseIndex(6, {3});
    repeatedFile.groups[0].files[2].id = 1;
    cases.push_back({"repeated file id", WriteIndexContainer(repeatedFile), Xr4::INDEX_STATE_MALFORMED});

    cases.push_back({"count of 65535 without the groups",
                     WriteIndexContainer(WithGroupCount(DenseIndex(6, {1}), 65535)),
                     Xr4::INDEX_STATE_MALFORMED});
    cases.push_back({"count of 2^31 - 1", WriteIndexContainer(WithGroupCount(DenseIndex(7, {1}), 0x7FFFFFFF)),
                     Xr4::INDEX_STATE_MALFORMED});

    // Ids far beyond the ones listed.
    IndexDescription farGroup = DenseIndex(7, {1});
    farGroup.groups[0].id = 0x7FFFFFFF;
    cases.push_back({"group id 2^31 - 1", WriteIndexContainer(farGroup), Xr4::INDEX_STATE_MALFORMED});
    IndexDescription farFile = DenseIndex(7, {1});
    farFile.groups[0].files[0].id = 50000000;
    cases.push_back({"file id of fifty million", WriteIndexContainer(farFile), Xr4::INDEX_STATE_MALFORMED});
    IndexDescription manyHoles = DenseIndex(6, std::vector<uint32_t>(64, 1));
    for (IndexGroup& group : manyHoles.groups) {
        group.files[0].id = 65535; // 64 x 65536 slots from about a kilobyte
    }
    cases.push_back({"holes that add up", WriteIndexContainer(manyHoles), Xr4::INDEX_STATE_MALFORMED});
    IndexDescription pastAllowance = DenseIndex(7, {1, 1});
    pastAllowance.groups[1].id = int32_t(zun::Xr4IndexBudget::SLOT_ALLOWANCE + 12);
    cases.push_back({"holes just past the allowance", WriteIndexContainer(pastAllowance), Xr4::INDEX_STATE_MALFORMED});

    // Deltas whose sum passes 2^31 - 1.
    IndexDescription overflow = DenseIndex(7, {1, 1});
    overflow.groups[0].id = 0x7FFFFFF0;
    overflow.groups[1].id = 0x7FFFFFF0;
    Bytes overflowPayload = WriteIndexPayload(overflow);
    // After protocol, version, flags and count (8 bytes) and the first delta
    // (4), the second delta (0, two bytes) becomes 0x7FFFFFF0 as well.
    EXPECT_EQ(overflowPayload[12], 0);
    overflowPayload.erase(overflowPayload.begin() + 12, overflowPayload.begin() + 14);
    const Bytes secondDelta = {0xFF, 0xFF, 0xFF, 0xF0};
    overflowPayload.insert(overflowPayload.begin() + 12, secondDelta.begin(), secondDelta.end());
    cases.push_back({"ids past 2^31 - 1", WriteContainer(Compression::STORED, overflowPayload),
                     Xr4::INDEX_STATE_MALFORMED});
    return cases;
}

TEST_F(Xr4Index, BadIndexesFailAndLeaveTheTablesAlone)
{
    for (const BadIndexCase& c : BadIndexCases()) {
        SCOPED_TRACE(c.name);
        Xr4 archive(&m_loader, 2, false, false, false);
        g_indexWarnings.clear();
        EXPECT_FALSE(Decode(archive, c.container));
        EXPECT_EQ(archive.GetIndexState(), c.state);
        EXPECT_EQ(archive.GetGroupTableSize(), 0u);
        EXPECT_EQ(g_indexWarnings.size(), 1u);
        // Nothing asks for the index again: every request must end.
        EXPECT_EQ(archive.GetIndexStatus(), DataStatus::MISSING);
        vmk::shared_ptr<CheckedPacket> file;
        EXPECT_EQ(archive.GetFile(file, 0, 0), DataStatus::MISSING);
    }
}

TEST_F(Xr4Index, HolesWithinTheAllowanceDecode)
{
    // Sparse, but the holes of both tables together stay within the
    // allowance. The group table lists 2 ids: 12 slots are free, the rest
    // comes from the allowance, which keeps 3011.
    IndexDescription sparse = DenseIndex(7, {1, 1});
    const int32_t lastGroup = int32_t(zun::Xr4IndexBudget::SLOT_ALLOWANCE) - 3000;
    sparse.groups[1].id = lastGroup;
    // A file table of one file has 8 free slots: ids up to 3018 fit.
    sparse.groups[1].files[0].id = 3018;
    Xr4 archive(&m_loader, 2, false, false, false);
    ASSERT_TRUE(Decode(archive, WriteIndexContainer(sparse)));
    EXPECT_EQ(GroupIds(archive), (std::vector<int32_t>{0, lastGroup}));
    EXPECT_EQ(FileIds(archive, lastGroup), (std::vector<int32_t>{3018}));

    sparse.groups[1].files[0].id = 3019;
    Xr4 over(&m_loader, 2, false, false, false);
    EXPECT_FALSE(Decode(over, WriteIndexContainer(sparse)));
}

// Index payloads of a given unpacked size that list a lot, or very little
// with very large ids, all but empty so that they compress to almost
// nothing. Protocol 7; trailing zeros (which the decoder ignores) make up
// the size.
enum class Hostile { MANY_GROUPS, FAR_GROUP, FAR_FILE, MANY_FILES };

const char* HostileName(Hostile shape)
{
    switch (shape) {
    case Hostile::MANY_GROUPS:
        return "many groups";
    case Hostile::FAR_GROUP:
        return "a far group id";
    case Hostile::FAR_FILE:
        return "a far file id";
    case Hostile::MANY_FILES:
        return "many files";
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
        AppendSmart2Or4(out, 2);
        AppendBig16(out, 0);
        AppendSmart2Or4(out, far);
        break;
    case Hostile::FAR_FILE:
        AppendSmart2Or4(out, 1);
        AppendBig16(out, 0);
        out.resize(out.size() + 8, 0); // CRC and version
        AppendBig16(out, 1);
        AppendSmart2Or4(out, far);
        break;
    case Hostile::MANY_FILES: {
        constexpr uint32_t FILES = 65535;
        const uint32_t groups = uint32_t(size / (12 + 2 * FILES));
        AppendSmart2Or4(out, groups);
        AppendBig16(out, 0);
        for (uint32_t i = 1; i < groups; ++i) {
            AppendBig16(out, 1);
        }
        out.resize(out.size() + 8 * uint64_t(groups), 0);
        for (uint32_t i = 0; i < groups; ++i) {
            AppendBig16(out, FILES);
        }
        out.reserve(size);
        for (uint32_t i = 0; i < groups; ++i) {
            AppendBig16(out, 0);
            for (uint32_t f = 1; f < FILES; ++f) {
                AppendBig16(out, 1);
            }
        }
        break;
    }
    }
    out.resize(std::max<uint64_t>(out.size(), size), 0);
    return out;
}

// However large the unpacked index, its tables take at most the budget's
// cap: the memory held during the decode stays within the payload itself
// plus the cap, and nothing is fatal. Small enough indexes decode whole.
TEST_F(Xr4Index, HighRatioPayloadsDecodeWithinTheTableCap)
{
    constexpr uint64_t MIB = 1 << 20;
    const struct {
        Hostile shape;
        uint64_t size;
        bool decodes;
    } cases[] = {
        {Hostile::MANY_GROUPS, 1 * MIB, true},  {Hostile::MANY_GROUPS, 4 * MIB, true},
        {Hostile::MANY_GROUPS, 64 * MIB, false}, {Hostile::FAR_GROUP, 1 * MIB, false},
        {Hostile::FAR_GROUP, 64 * MIB, false},  {Hostile::FAR_FILE, 1 * MIB, false},
        {Hostile::FAR_FILE, 16 * MIB, false},   {Hostile::MANY_FILES, 1 * MIB, true},
        {Hostile::MANY_FILES, 16 * MIB, false},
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
        Xr4 archive(&m_loader, 2, false, false, false);
        g_indexWarnings.clear();
        CheckedPacket packet(container.data(), container.size());
        zun::testing_support::HeapPeakMeter meter;
        const bool decoded = Xr4Loader::DecodeIndex(archive, packet);
        meter.Stop();
        EXPECT_EQ(decoded, c.decodes);
        EXPECT_LE(uint64_t(meter.GetPeakBytes()), c.size + zun::Xr4IndexBudget::MAX_TABLE_BYTES + MIB);
        if (decoded) {
            EXPECT_EQ(archive.GetIndexStatus(), DataStatus::READY);
            EXPECT_TRUE(g_indexWarnings.empty());
        } else {
            EXPECT_EQ(archive.GetIndexState(), Xr4::INDEX_STATE_MALFORMED);
            EXPECT_EQ(archive.GetGroupTableSize(), 0u);
            EXPECT_EQ(g_indexWarnings.size(), 1u);
        }
    }
}

class MasterIndex : public Xr4Index {};

std::vector<Xr4Request> Requests(const Xr4Loader& loader)
{
    return std::vector<Xr4Request>(loader.GetRequests().begin(), loader.GetRequests().end());
}

TEST_F(MasterIndex, QueuesTheIndexOfEveryOpenedArchive)
{
    m_loader.SetImmediate(false);
    m_loader.Open(0);
    m_loader.Open(2);
    ASSERT_EQ(Requests(m_loader).size(), 1u); // the master index itself, unchecked
    EXPECT_EQ(Requests(m_loader)[0].m_key, (zun::tidemark::Xr4RequestKey{255, 255}));
    EXPECT_EQ(Requests(m_loader)[0].m_record.m_crc, 0u);

    const Bytes master = WriteMasterIndex({{0x11111111, 1}, {0x22222222, 2}, {0x33333333, 3}});
    CheckedPacket packet(master.data(), master.size());
    m_loader.DecodeMasterIndex(packet);
    EXPECT_TRUE(m_loader.HasMasterIndex());
    const std::vector<Xr4Request> requests = Requests(m_loader);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].m_key, (zun::tidemark::Xr4RequestKey{255, 2}));
    EXPECT_EQ(requests[0].m_record.m_crc, 0x33333333u);
    EXPECT_EQ(requests[0].m_record.m_version, 3);
    EXPECT_EQ(requests[0].m_record.m_priority, zun::tidemark::Xr4FetchPriority::URGENT);
    EXPECT_EQ(requests[1].m_key, (zun::tidemark::Xr4RequestKey{255, 0}));
    EXPECT_EQ(requests[1].m_record.m_crc, 0x11111111u);
}

TEST_F(MasterIndex, AnArchiveWithoutAnEntryIsMissing)
{
    m_loader.SetImmediate(false);
    Xr4* pFirst = m_loader.Open(0);
    Xr4* pSecond = m_loader.Open(1);
    Xr4* pFar = m_loader.Open(20);
    // Entry 0 whole, entry 1 cut after four bytes: only archive 0 is listed.
    Bytes master = WriteMasterIndex({{0x11111111, 1}, {0x22222222, 2}});
    master.resize(master.size() - 4);
    CheckedPacket packet(master.data(), master.size());
    m_loader.DecodeMasterIndex(packet);
    EXPECT_EQ(pFirst->GetIndexStatus(), DataStatus::NOTLOADED);
    EXPECT_EQ(pSecond->GetIndexState(), Xr4::INDEX_STATE_NOT_LISTED);
    EXPECT_EQ(pFar->GetIndexState(), Xr4::INDEX_STATE_NOT_LISTED);
    vmk::shared_ptr<CheckedPacket> file;
    EXPECT_EQ(pSecond->GetFile(file, 0, 0), DataStatus::MISSING);
    EXPECT_EQ(g_indexWarnings.size(), 2u);
    const std::vector<Xr4Request> requests = Requests(m_loader);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].m_key, (zun::tidemark::Xr4RequestKey{255, 0}));

    // A master index too short for any entry, even for its header.
    MemoryLoader other;
    other.SetImmediate(false);
    Xr4* pOnly = other.Open(0);
    const Bytes tiny = {0, 0};
    other.DecodeMasterIndex(CheckedPacket(tiny.data(), tiny.size()));
    EXPECT_EQ(pOnly->GetIndexStatus(), DataStatus::MISSING);
}

TEST_F(MasterIndex, OpenedArchivesLoadTheirIndexesThroughTheLoader)
{
    ArchiveBuilder first;
    first.AddFile(0, 0, BytesOf("alpha"));
    ArchiveBuilder second;
    second.AddFile(5, 1, BytesOf("beta"));
    m_loader.SetImmediate(false);
    m_loader.AddArchive(0, first, 5);
    m_loader.AddArchive(3, second, 7);
    m_loader.SetMasterIndexFromIndexes();
    Xr4* pFirst = m_loader.Open(0);
    Xr4* pSecond = m_loader.Open(3);
    Xr4* pUnlisted = m_loader.Open(4);
    m_loader.Update(); // master index
    m_loader.Update(); // indexes
    EXPECT_EQ(pFirst->GetIndexState(), 5);
    EXPECT_EQ(pSecond->GetIndexState(), 7);
    EXPECT_EQ(pUnlisted->GetIndexState(), Xr4::INDEX_STATE_NOT_LISTED);
    // A master index arrived: no more archives open.
    int32_t error = 0;
    m_loader.OpenArchive(6, false, false, false, &error);
    EXPECT_EQ(error, 22);
    EXPECT_EQ(m_loader.GetArchive(6), nullptr);

    vmk::shared_ptr<CheckedPacket> file;
    EXPECT_EQ(pSecond->GetFile(file, 5, 1), DataStatus::NOTLOADED);
    m_loader.Update();
    ASSERT_EQ(pSecond->GetFile(file, 5, 1), DataStatus::READY);
    EXPECT_EQ(std::string(file->GetData(), file->GetData() + file->GetSize()), "beta");
}

TEST_F(MasterIndex, IndexWhoseCrcDoesNotMatchIsNotDelivered)
{
    ArchiveBuilder archive;
    archive.AddFile(0, 0, BytesOf("x"));
    m_loader.AddArchive(1, archive);
    m_loader.SetMasterIndexFromIndexes();
    m_loader.SetContainer(255, 1, archive.IndexContainer(6, Compression::STORED));
    Xr4* pArchive = m_loader.Open(1);
    m_loader.Update();
    EXPECT_EQ(pArchive->GetIndexStatus(), DataStatus::NOTLOADED);
    EXPECT_EQ(m_loader.GetCrcMismatches(255, 1), 1);
}

TEST_F(MasterIndex, PrefetchAllQueuesEveryGroupOnceTheIndexArrives)
{
    ArchiveBuilder archive;
    archive.AddFile(2, 0, BytesOf("two")).AddFile(9, 0, BytesOf("nine"));
    m_loader.AddArchive(1, archive);
    m_loader.SetMasterIndexFromIndexes();
    m_loader.SetImmediate(false);
    m_loader.Open(1, false, false, true);
    m_loader.Update();
    m_loader.Update();
    const std::vector<Xr4Request> requests = Requests(m_loader);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].m_key, (zun::tidemark::Xr4RequestKey{1, 2}));
    EXPECT_EQ(requests[0].m_record.m_priority, zun::tidemark::Xr4FetchPriority::PREFETCH);
    EXPECT_EQ(requests[0].m_record.m_crc, archive.Index().groups[0].crc);
    EXPECT_EQ(requests[1].m_key, (zun::tidemark::Xr4RequestKey{1, 9}));
}

} // namespace
