#include "libs/tidemark/quorl3/xr4/Xr4LocalCache.h"

#include "libs/bytepacking/SharedPacket.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/content/ContentBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::DataStatus;
using zun::testcontent::Bytes;
using zun::testcontent::FileBytes;
using zun::testcontent::PutFileBytes;
using zun::testcontent::Crc32Of;
using zun::testcontent::SampleContent;
using zun::testing_support::TemporaryDirectory;

// A sector as the cache files hold it, written here from the layout.
Bytes Sector(uint32_t group, uint32_t part, uint32_t next, uint32_t archive, const Bytes& data)
{
    Bytes sector = {uint8_t(group >> 8), uint8_t(group),      uint8_t(part >> 8), uint8_t(part),
                    uint8_t(next >> 16), uint8_t(next >> 8), uint8_t(next),      uint8_t(archive)};
    sector.insert(sector.end(), data.begin(), data.end());
    sector.resize(520, 0);
    return sector;
}

Bytes IndexEntry(uint32_t length, uint32_t sector)
{
    return {uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length),
            uint8_t(sector >> 16), uint8_t(sector >> 8), uint8_t(sector)};
}

// A cache over one folder, with the loader's side of it: writes as the net
// thread hands them over, reads as the loader asks for them.
class CacheHarness {
public:
    explicit CacheHarness(std::string folder) : m_folder(std::move(folder)) {}
    ~CacheHarness() { Close(); }

    void Open()
    {
        m_pCache = std::make_unique<Xr4LocalCache>(&m_done);
        ASSERT_EQ(m_pCache->Init(m_folder.c_str()), 0);
        for (int32_t archive : {0, 2, 3}) {
            ASSERT_EQ(m_pCache->OpenIndexFile(archive), 0);
        }
    }
    void Close()
    {
        if (m_pCache) {
            m_pCache->Stop();
            m_pCache.reset();
        }
        while (m_done.TakeAll() != nullptr) {
        }
    }
    std::string DataPath() const { return m_folder + "/main_file_cache.dat2"; }
    std::string IndexPath(int archive) const { return m_folder + "/main_file_cache.idx" + std::to_string(archive); }

    std::unique_ptr<Xr4RequestData> MakeRecord(uint32_t archive, int32_t group, uint32_t priority,
                                               uint32_t crc = 0)
    {
        auto pRecord = std::make_unique<Xr4RequestData>();
        pRecord->ResetForIssue(archive, group, Xr4RequestRecord{priority, crc, crc != 0 ? 1 : 0});
        return pRecord;
    }

    // Hands the group to the cache as the net thread would and waits until
    // its index entry is stored. `keepEntry` passes on what a failed lookup
    // left in the record (the old chain), as the loader does for a refetch.
    bool Write(uint32_t archive, int32_t group, const Bytes& bytes, const Xr4RequestData* pLookup = nullptr)
    {
        auto pRecord = MakeRecord(archive, group, Xr4FetchPriority::PREFETCH);
        if (pLookup != nullptr) {
            pRecord->m_block = pLookup->m_block;
            pRecord->m_length = pLookup->m_length;
            pRecord->m_wasInIndex = pLookup->m_wasInIndex;
        }
        pRecord->m_origin = Xr4RequestData::ORIGIN_NETWORK;
        pRecord->m_result = Xr4RequestData::RESULT_OK;
        pRecord->m_pData = zun::MakeSharedPacket(CheckedPacket(bytes.data(), bytes.size()));
        m_pCache->QueueWrite(pRecord.get());
        if (!WaitDone(pRecord.get())) {
            ADD_FAILURE() << "write did not finish";
            return false;
        }
        return pRecord->m_written;
    }

    bool WaitDone(Xr4RequestData* pWanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            m_pCache->CompleteWrites();
            bool found = false;
            for (Xr4RequestData* p = m_done.TakeAll(); p != nullptr; p = p->m_pNext) {
                found = found || p == pWanted;
            }
            if (found) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // An urgent read on this thread; the bytes when READY.
    std::optional<Bytes> ReadNow(uint32_t archive, int32_t group, uint32_t crc,
                                 std::unique_ptr<Xr4RequestData>* pKeep = nullptr)
    {
        auto pRecord = MakeRecord(archive, group, Xr4FetchPriority::URGENT, crc);
        const DataStatus* pStatus = m_pCache->ReadNow(pRecord.get());
        std::optional<Bytes> result;
        if (pStatus == DataStatus::READY) {
            const CheckedPacket& data = *pRecord->m_pData;
            result = Bytes(data.GetData(), data.GetData() + data.GetSize());
        }
        if (pKeep != nullptr) {
            *pKeep = std::move(pRecord);
        }
        return result;
    }

    // A prefetch read on the cache thread.
    std::optional<Bytes> ReadQueued(uint32_t archive, int32_t group, uint32_t crc)
    {
        auto pRecord = MakeRecord(archive, group, Xr4FetchPriority::PREFETCH, crc);
        if (m_pCache->QueueRead(pRecord.get()) == DataStatus::MISSING) {
            return std::nullopt;
        }
        if (!WaitDone(pRecord.get())) {
            ADD_FAILURE() << "queued read did not finish";
            return std::nullopt;
        }
        if (pRecord->m_result != Xr4RequestData::RESULT_OK) {
            EXPECT_EQ(pRecord->m_result, Xr4RequestData::RESULT_CACHE_READ_FAILED);
            return std::nullopt;
        }
        const CheckedPacket& data = *pRecord->m_pData;
        return Bytes(data.GetData(), data.GetData() + data.GetSize());
    }

    std::string m_folder;
    Xr4RequestStack m_done;
    std::unique_ptr<Xr4LocalCache> m_pCache;
};

// Made before the harness, which takes its path.
struct DirectoryHolder {
    TemporaryDirectory m_directory;
};

class CacheFixture : public ::testing::Test, protected DirectoryHolder, public CacheHarness {
protected:
    CacheFixture() : CacheHarness(m_directory.Path()) {}
    void SetUp() override
    {
        ASSERT_TRUE(m_directory.IsValid());
        Open();
    }
    void TearDown() override { Close(); }
};

TEST_F(CacheFixture, FilesHoldGroupsOfZeroAnd512And513BytesExactly)
{
    const Bytes full = SampleContent(512, 3);
    const Bytes over = SampleContent(513, 4);
    ASSERT_TRUE(Write(2, 3, {}));
    ASSERT_TRUE(Write(2, 4, full));
    ASSERT_TRUE(Write(2, 5, over));
    Close();

    Bytes expectedData(520, 0); // sector 0, never used
    const Bytes none;
    for (const Bytes& sector : {Sector(3, 0, 0, 2, none), Sector(4, 0, 0, 2, full),
                                Sector(5, 0, 4, 2, Bytes(over.begin(), over.begin() + 512)),
                                Sector(5, 1, 0, 2, Bytes(over.begin() + 512, over.end()))}) {
        expectedData.insert(expectedData.end(), sector.begin(), sector.end());
    }
    EXPECT_EQ(FileBytes(DataPath()), expectedData);

    Bytes expectedIndex(18, 0); // groups 0 to 2 were never written
    for (const Bytes& entry : {IndexEntry(0, 1), IndexEntry(512, 2), IndexEntry(513, 3)}) {
        expectedIndex.insert(expectedIndex.end(), entry.begin(), entry.end());
    }
    EXPECT_EQ(FileBytes(IndexPath(2)), expectedIndex);
}

TEST_F(CacheFixture, GroupsReadBackAtOnceAndOnTheThreadCheckedByCrc)
{
    const std::vector<Bytes> groups = {{}, SampleContent(1, 1), SampleContent(511, 2), SampleContent(512, 3),
                                       SampleContent(70000, 4), SampleContent(3 << 20, 5)};
    for (size_t i = 0; i < groups.size(); ++i) {
        ASSERT_TRUE(Write(3, int32_t(i), groups[i]));
    }
    // After a restart too.
    Close();
    Open();
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "group " << i);
        const uint32_t crc = Crc32Of(groups[i]);
        EXPECT_EQ(ReadNow(3, int32_t(i), crc), groups[i]);
        EXPECT_EQ(ReadQueued(3, int32_t(i), crc), groups[i]);
        // No expectation (CRC 0, version 0): read unchecked.
        EXPECT_EQ(ReadNow(3, int32_t(i), 0), groups[i]);
        EXPECT_FALSE(ReadNow(3, int32_t(i), crc ^ 1).has_value());
        EXPECT_FALSE(ReadQueued(3, int32_t(i), crc ^ 1).has_value());
    }
    EXPECT_FALSE(ReadNow(3, 99, 0).has_value());
    EXPECT_FALSE(ReadNow(3, -1, 0).has_value());
    EXPECT_FALSE(ReadNow(7, 0, 0).has_value()) << "archive whose index file is not open";
}

TEST_F(CacheFixture, GroupZeroOfArchiveZeroIsCachedLikeAnyOther)
{
    const Bytes bytes = SampleContent(900, 8);
    ASSERT_TRUE(Write(0, 0, bytes));
    EXPECT_EQ(ReadNow(0, 0, Crc32Of(bytes)), bytes);
}

TEST_F(CacheFixture, GroupIdsBeyondTheSectorHeaderAreRefused)
{
    const Bytes bytes = SampleContent(600, 9);
    for (int32_t group : {65535, 65536, 70000}) {
        SCOPED_TRACE(group);
        EXPECT_FALSE(Write(3, group, bytes));
        EXPECT_FALSE(ReadNow(3, group, 0).has_value());
    }
    // Nothing was written: no sector, no entry.
    Close();
    EXPECT_EQ(FileBytes(DataPath()).size(), 520u);
    EXPECT_EQ(FileBytes(IndexPath(3)).size(), 0u);
}

TEST_F(CacheFixture, RewritesFollowTheOldChainGrowingOrShrinking)
{
    const Bytes first = SampleContent(1500, 1); // 3 sectors: 1, 2, 3
    ASSERT_TRUE(Write(2, 7, first));
    ASSERT_TRUE(Write(2, 8, SampleContent(100, 2))); // sector 4
    std::unique_ptr<Xr4RequestData> pLookup;
    // A refetch passes the old entry on: the chain is reused.
    ReadNow(2, 7, 1, &pLookup);
    ASSERT_TRUE(pLookup->m_wasInIndex);
    const Bytes longer = SampleContent(2000, 3); // 4 sectors: 1, 2, 3, then 5
    ASSERT_TRUE(Write(2, 7, longer, pLookup.get()));
    EXPECT_EQ(ReadNow(2, 7, Crc32Of(longer)), longer);

    ReadNow(2, 7, 1, &pLookup);
    const Bytes shorter = SampleContent(600, 4); // 2 sectors: 1, 2
    ASSERT_TRUE(Write(2, 7, shorter, pLookup.get()));
    EXPECT_EQ(ReadNow(2, 7, Crc32Of(shorter)), shorter);
    EXPECT_EQ(ReadNow(2, 8, Crc32Of(SampleContent(100, 2))), SampleContent(100, 2));
    Close();

    const Bytes data = FileBytes(DataPath());
    ASSERT_EQ(data.size(), 6u * 520);
    auto sectorAt = [&](size_t sector) { return Bytes(data.begin() + int64_t(sector * 520), data.begin() + int64_t(sector * 520 + 8)); };
    EXPECT_EQ(sectorAt(1), (Bytes{0, 7, 0, 0, 0, 0, 2, 2}));
    EXPECT_EQ(sectorAt(2), (Bytes{0, 7, 0, 1, 0, 0, 0, 2})) << "the chain ends at the new length";
    EXPECT_EQ(sectorAt(5), (Bytes{0, 7, 0, 3, 0, 0, 0, 2})) << "the grown chain appended its fourth part";
    const Bytes index = FileBytes(IndexPath(2));
    ASSERT_GE(index.size(), 48u);
    EXPECT_EQ(Bytes(index.begin() + 42, index.begin() + 48), IndexEntry(600, 1));
}

// The read-only handle keeps a window of the data file; a group rewritten
// in place by the cache thread must not come back from it stale (which would
// fail its CRC and fetch it again for ever). The group's chain zigzags
// between other groups' sectors, so that it is read sector by sector
// through the window.
TEST_F(CacheFixture, AGroupRewrittenInPlaceReadsBackNew)
{
    std::unique_ptr<Xr4RequestData> pLookup;
    Bytes bytes;
    for (uint32_t parts = 1; parts <= 8; ++parts) {
        bytes = SampleContent(parts * 512 - 100, parts);
        ASSERT_TRUE(Write(2, 1, bytes, pLookup.get()));
        ASSERT_TRUE(Write(2, 100 + int32_t(parts), SampleContent(10, 0)));
        ASSERT_EQ(ReadNow(2, 1, Crc32Of(bytes), &pLookup), bytes);
    }
    Bytes after = bytes;
    for (size_t i = 0; i < after.size(); i += 97) {
        after[i] ^= 0xFF;
    }
    ASSERT_TRUE(Write(2, 1, after, pLookup.get()));
    EXPECT_EQ(pLookup->m_block, 1u) << "rewritten in place";
    EXPECT_EQ(ReadNow(2, 1, Crc32Of(after)), after);
}

// A chain whose sector now belongs to another group is left alone: the
// group gets a fresh chain and both read back.
TEST_F(CacheFixture, ARewriteThatMeetsAnotherGroupsSectorAppendsAFreshChain)
{
    const Bytes a = SampleContent(1000, 1); // sectors 1, 2
    const Bytes b = SampleContent(300, 2);  // sector 3
    ASSERT_TRUE(Write(2, 1, a));
    ASSERT_TRUE(Write(2, 2, b));
    // Group 1's entry as a stale lookup would give it: the chain starts at
    // group 2's sector.
    Xr4RequestData stale;
    stale.m_block = 3;
    stale.m_length = 1000;
    stale.m_wasInIndex = true;
    const Bytes a2 = SampleContent(1000, 3);
    ASSERT_TRUE(Write(2, 1, a2, &stale));
    EXPECT_EQ(ReadNow(2, 1, Crc32Of(a2)), a2);
    EXPECT_EQ(ReadNow(2, 2, Crc32Of(b)), b);
}

// Each kind of damage makes the cached copy a miss; writing the group again
// with what the failed lookup left (as a refetch does) makes it whole.
struct SectorDamage {
    const char* name;
    void (*apply)(Bytes& data);
};

const SectorDamage SECTOR_DAMAGES[] = {
    {"SectorHeader", [](Bytes& data) { data[520 * 2 + 1] ^= 0x40; }},   // group id of the second sector
    {"BrokenChain", [](Bytes& data) { data[520 * 1 + 6] = 0; }},        // first sector says "last"
    {"ChainIntoNowhere", [](Bytes& data) { data[520 * 1 + 4] = 0x7F; }}, // next sector far past the end
    {"Truncated", [](Bytes& data) { data.resize(520 * 2 + 100); }},
    {"Payload", [](Bytes& data) { data[520 * 2 + 200] ^= 1; }},         // only the CRC notices
};

class DamagedCache : public CacheFixture, public ::testing::WithParamInterface<SectorDamage> {};

TEST_P(DamagedCache, IsAMissAndARewriteRepairsIt)
{
    const Bytes bytes = SampleContent(1000, 6); // sectors 1, 2
    const uint32_t crc = Crc32Of(bytes);
    ASSERT_TRUE(Write(2, 4, bytes));
    Close();
    Bytes data = FileBytes(DataPath());
    GetParam().apply(data);
    PutFileBytes(DataPath(), data);
    Open();

    std::unique_ptr<Xr4RequestData> pLookup;
    EXPECT_FALSE(ReadNow(2, 4, crc, &pLookup).has_value());
    EXPECT_FALSE(ReadQueued(2, 4, crc).has_value());
    ASSERT_TRUE(Write(2, 4, bytes, pLookup.get()));
    EXPECT_EQ(ReadNow(2, 4, crc), bytes);
    Close();
    Open();
    EXPECT_EQ(ReadNow(2, 4, crc), bytes);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedCache, ::testing::ValuesIn(SECTOR_DAMAGES),
                         [](const auto& info) { return std::string(info.param.name); });

// A long group laid out by hand: parts 0 to 139 in sectors 1 to 140, part
// 140 away in sector 302, parts 141 to 299 back in sectors 142 to 300;
// sectors 141 and 301 belong to another group. The reader takes long runs in
// pieces and moves its window for them; every piece's headers must still
// count, wherever in the run the damage sits.
struct LongChainCase {
    const char* name;
    void (*apply)(Bytes& data);
    bool readable;
};

constexpr uint32_t LONG_PARTS = 300;
constexpr uint32_t LONG_LENGTH = LONG_PARTS * 512 - 100;

uint32_t LongChainSector(uint32_t part)
{
    return part == 140 ? 302 : part + 1;
}

Bytes LongChainFile(const Bytes& group)
{
    Bytes file((LongChainSector(140) + 1) * 520, 0);
    const auto put = [&file](uint32_t sector, const Bytes& bytes) {
        std::copy(bytes.begin(), bytes.end(), file.begin() + int64_t(sector) * 520);
    };
    for (uint32_t part = 0; part < LONG_PARTS; ++part) {
        const uint32_t next = part + 1 == LONG_PARTS ? 0 : LongChainSector(part + 1);
        const auto first = group.begin() + int64_t(part) * 512;
        const auto last = group.begin() + std::min<int64_t>(int64_t(part + 1) * 512, int64_t(group.size()));
        put(LongChainSector(part), Sector(7, part, next, 3, Bytes(first, last)));
    }
    put(141, Sector(8, 0, 0, 3, SampleContent(512, 40)));
    put(301, Sector(8, 1, 0, 3, SampleContent(512, 41)));
    return file;
}

// Where the header of a part sits in the file.
uint8_t* HeaderOf(Bytes& data, uint32_t part)
{
    return data.data() + int64_t(LongChainSector(part)) * 520;
}

const LongChainCase LONG_CHAINS[] = {
    {"Whole", [](Bytes&) {}, true},
    {"PartNumberInTheFirstRunsSecondPiece", [](Bytes& data) { HeaderOf(data, 135)[3] ^= 1; }, false},
    {"GroupIdInTheLastRun", [](Bytes& data) { HeaderOf(data, 250)[1] ^= 1; }, false},
    {"ArchiveOfTheLastPart", [](Bytes& data) { HeaderOf(data, LONG_PARTS - 1)[7] = 4; }, false},
    {"ChainEndsInsideARun", [](Bytes& data) { HeaderOf(data, 200)[6] = 0; }, false},
    {"LastPartClaimsANext", [](Bytes& data) { HeaderOf(data, LONG_PARTS - 1)[6] = 5; }, false},
    {"RunSkipsIntoTheOtherGroup", [](Bytes& data) { HeaderOf(data, 139)[6] = 141; }, false},
    {"TruncatedInsideTheLastRun", [](Bytes& data) { data.resize(250 * 520 + 300); }, false},
    {"PayloadInsideARun", [](Bytes& data) { data[int64_t(LongChainSector(180)) * 520 + 100] ^= 1; }, false},
};

class CachedLongChain : public CacheFixture, public ::testing::WithParamInterface<LongChainCase> {};

TEST_P(CachedLongChain, EveryHeaderOfEveryPieceCounts)
{
    const Bytes group = SampleContent(LONG_LENGTH, 12);
    const uint32_t crc = Crc32Of(group);
    Close();
    Bytes data = LongChainFile(group);
    GetParam().apply(data);
    PutFileBytes(DataPath(), data);
    Bytes index(7 * 6, 0);
    const Bytes entry = IndexEntry(LONG_LENGTH, 1);
    index.insert(index.end(), entry.begin(), entry.end());
    PutFileBytes(IndexPath(3), index);
    Open();

    const std::optional<Bytes> expected = GetParam().readable ? std::optional<Bytes>(group) : std::nullopt;
    EXPECT_EQ(ReadNow(3, 7, crc), expected);
    EXPECT_EQ(ReadQueued(3, 7, crc), expected);
    // Again, with the window left wherever the first reads put it.
    EXPECT_EQ(ReadNow(3, 7, crc), expected);
    EXPECT_EQ(ReadQueued(3, 7, crc), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CachedLongChain, ::testing::ValuesIn(LONG_CHAINS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheFixture, BadGroupsMissUntilWrittenAgain)
{
    const Bytes bytes = SampleContent(300, 1);
    ASSERT_TRUE(Write(3, 2, bytes));
    m_pCache->MarkBad(3, 2);
    std::unique_ptr<Xr4RequestData> pLookup;
    EXPECT_FALSE(ReadNow(3, 2, 0, &pLookup).has_value());
    EXPECT_TRUE(pLookup->m_wasInIndex) << "the entry stays for the rewrite";
    ASSERT_TRUE(Write(3, 2, bytes, pLookup.get()));
    EXPECT_FALSE(m_pCache->IsBad(3, 2));
    EXPECT_EQ(ReadNow(3, 2, 0), bytes);
}

TEST(Xr4LocalCache, WithoutAFolderNothingIsCachedAndGroupsComeStraightBack)
{
    Xr4RequestStack done;
    Xr4LocalCache cache(&done);
    ASSERT_EQ(cache.Init(""), 0);
    EXPECT_EQ(cache.OpenIndexFile(2), 0);
    Xr4RequestData urgent;
    urgent.ResetForIssue(2, 1, Xr4RequestRecord{Xr4FetchPriority::URGENT, 0, 0});
    EXPECT_EQ(cache.ReadNow(&urgent), DataStatus::MISSING);
    Xr4RequestData prefetch;
    prefetch.ResetForIssue(2, 1, Xr4RequestRecord{Xr4FetchPriority::PREFETCH, 0, 0});
    EXPECT_EQ(cache.QueueRead(&prefetch), DataStatus::MISSING);
    prefetch.m_origin = Xr4RequestData::ORIGIN_NETWORK;
    cache.QueueWrite(&prefetch);
    EXPECT_EQ(done.TakeAll(), &prefetch);
    EXPECT_FALSE(cache.QueueFlush());
    cache.Stop();
}

TEST(Xr4LocalCache, AFolderThatCannotBeMadeIsAnError)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(zun::testing_support::WriteTextFile(directory / "file", "x"));
    Xr4RequestStack done;
    Xr4LocalCache cache(&done);
    EXPECT_NE(cache.Init((directory / "file/cache").c_str()), 0);
    Xr4RequestData urgent;
    urgent.ResetForIssue(255, 1, Xr4RequestRecord{Xr4FetchPriority::URGENT, 0, 0});
    EXPECT_EQ(cache.ReadNow(&urgent), DataStatus::MISSING);
    cache.Stop();
}

// A process killed while the cache thread writes leaves files that open and
// serve every group whose write had completed. The writer is a death-test
// child, which runs this test again from its start: it finds the folder in
// the environment instead of making its own.
TEST(Xr4LocalCacheCrash, AKilledWriterLeavesEveryFinishedGroupReadable)
{
    constexpr const char* FOLDER_VARIABLE = "QUORL_TEST_CACHE_CRASH_FOLDER";
    constexpr int32_t FINISHED = 12;
    constexpr int32_t GROUPS = 400;
    auto groupBytes = [](int32_t group) { return SampleContent(40000 + uint64_t(group) * 1000, uint32_t(group)); };
    std::optional<TemporaryDirectory> directory;
    std::string folder;
    if (const char* pInherited = getenv(FOLDER_VARIABLE)) {
        folder = pInherited;
    } else {
        directory.emplace();
        folder = directory->Path();
        setenv(FOLDER_VARIABLE, folder.c_str(), 1);
    }
    EXPECT_EXIT(
        {
            Xr4RequestStack done;
            Xr4LocalCache cache(&done);
            if (cache.Init(folder.c_str()) != 0 || cache.OpenIndexFile(3) != 0) {
                _exit(3);
            }
            std::vector<std::unique_ptr<Xr4RequestData>> records;
            for (int32_t group = 0; group < GROUPS; ++group) {
                auto pRecord = std::make_unique<Xr4RequestData>();
                pRecord->ResetForIssue(3, group, Xr4RequestRecord{});
                pRecord->m_origin = Xr4RequestData::ORIGIN_NETWORK;
                const Bytes bytes = groupBytes(group);
                pRecord->m_pData = zun::MakeSharedPacket(CheckedPacket(bytes.data(), bytes.size()));
                cache.QueueWrite(pRecord.get());
                records.push_back(std::move(pRecord));
            }
            int32_t finished = 0;
            while (finished < FINISHED) {
                cache.CompleteWrites();
                for (Xr4RequestData* p = done.TakeAll(); p != nullptr; p = p->m_pNext) {
                    ++finished;
                }
            }
            // The cache thread is still busy with the rest.
            raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    unsetenv(FOLDER_VARIABLE);

    CacheHarness harness(folder);
    harness.Open();
    int32_t readable = 0;
    for (int32_t group = 0; group < GROUPS; ++group) {
        const Bytes bytes = groupBytes(group);
        const std::optional<Bytes> read = harness.ReadNow(3, group, Crc32Of(bytes));
        if (group < FINISHED) {
            EXPECT_EQ(read, bytes) << "finished group " << group;
        }
        readable += read.has_value() ? 1 : 0;
    }
    EXPECT_GE(readable, FINISHED);
    // New groups still go in after whatever was left half-written.
    const Bytes more = SampleContent(5000, 77);
    ASSERT_TRUE(harness.Write(3, 500, more));
    EXPECT_EQ(harness.ReadNow(3, 500, Crc32Of(more)), more);
}

} // namespace
