#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCount.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordList.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "tests/support/HeapPeakMeter.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::testcontent::ArchiveBuilder;
using zun::testcontent::Bytes;
using zun::testcontent::MemoryLoader;

constexpr int32_t GROUP = ConfigGroups::ENUM;
constexpr int32_t FLOOR_GROUP = ConfigGroups::FLOOR_OVERLAY;

// A record type with one field per encoding the loop hands out: opcode 1 a
// uint16, 2 a uint24, 3 an int32, 4 a string; every other opcode is
// undefined and reads nothing.
struct TestRecord {
    explicit TestRecord(int32_t id) : m_id(id) {}

    void DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
    {
        switch (opcode) {
        case 1:
            m_size = packet.GetUInt16();
            break;
        case 2:
            m_colour = packet.GetUInt24();
            break;
        case 3:
            m_value = packet.GetInt32();
            break;
        case 4:
            packet.GetString(m_name);
            break;
        default:
            break;
        }
    }
    void PostDecode() { ++m_postDecodes; }

    int32_t m_id;
    int32_t m_size = 7;
    int32_t m_colour = -1;
    int32_t m_value = 0;
    vmk::string m_name = "null";
    int32_t m_postDecodes = 0;
};

bool HasDefaults(const TestRecord& record)
{
    return record.m_size == 7 && record.m_colour == -1 && record.m_value == 0 && record.m_name == "null";
}

std::vector<std::string> g_reports;

class ConfigRecordStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reports.clear();
        m_previousSink = SetConfigRecordLogSink([](const char* message) { g_reports.emplace_back(message); });
    }
    void TearDown() override { SetConfigRecordLogSink(m_previousSink); }

    // Opens the configuration archive over `builder` with every index in.
    vmk::shared_ptr<Xr4> Open(const ArchiveBuilder& builder, bool immediate = true)
    {
        m_loader.AddArchive(ConfigGroups::CONFIG_ARCHIVE, builder);
        m_loader.SetMasterIndexFromIndexes();
        m_loader.SetImmediate(immediate);
        int32_t error = 0;
        vmk::shared_ptr<Xr4> archive = *m_loader.OpenArchive(ConfigGroups::CONFIG_ARCHIVE, true, false, true, &error);
        for (int i = 0; i < 3 && !archive->HasIndex(); ++i) {
            m_loader.Update();
        }
        EXPECT_TRUE(archive->HasIndex());
        return archive;
    }

    MemoryLoader m_loader;
    ConfigRecordLogSink m_previousSink = nullptr;
};

TEST_F(ConfigRecordStore, RecordFilesDecodeOrKeepTheirDefaults)
{
    struct Case {
        const char* what;
        Bytes file;
        int32_t size;
        int32_t colour;
        int32_t value;
        const char* name;
        bool reported;
    };
    const Case cases[] = {
        {"a first byte of 0", {0}, 7, -1, 0, "null", false},
        {"every field", {1, 0x12, 0x34, 2, 0xAB, 0xCD, 0xEF, 3, 0xFF, 0xFF, 0xFF, 0xFE, 4, 'a', 'b', 0, 0},
         0x1234, 0xABCDEF, -2, "ab", false},
        {"an undefined opcode reads no payload", {99, 1, 0x00, 0x05, 0}, 5, -1, 0, "null", false},
        {"bytes after the 0 are not read", {1, 0, 9, 0, 1, 0xFF}, 9, -1, 0, "null", false},
        {"a payload cut short", {1, 0, 9, 3, 0x01, 0x02}, 7, -1, 0, "null", true},
        {"no terminating 0", {1, 0, 9}, 7, -1, 0, "null", true},
        {"an empty file", {}, 7, -1, 0, "null", true},
        {"a string without its 0", {4, 'a', 'b'}, 7, -1, 0, "null", true},
    };
    ArchiveBuilder builder;
    int32_t id = 0;
    for (const Case& c : cases) {
        builder.AddFile(GROUP, id++, c.file);
    }
    ConfigRecordCache<TestRecord> cache(GROUP, ConfigGroups::RECORD_CACHE_SIZE);
    cache.SetProvider(Open(builder));
    id = 0;
    uint32_t cutShort = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vmk::shared_ptr<TestRecord> record = cache.Get(id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->m_id, id);
        EXPECT_EQ(record->m_size, c.size);
        EXPECT_EQ(record->m_colour, c.colour);
        EXPECT_EQ(record->m_value, c.value);
        EXPECT_EQ(record->m_name, c.name);
        // A cut record is a fresh one with its defaults, whose derived
        // fields are derived from the defaults, once.
        EXPECT_EQ(record->m_postDecodes, 1);
        cutShort += c.reported ? 1 : 0;
        EXPECT_EQ(cache.GetCutShortCount(), cutShort);
        EXPECT_EQ(cache.Get(id).get(), record.get()) << "cached either way";
        ++id;
    }
    // Reported once for the type, however many files are cut.
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("record 4"), std::string::npos) << g_reports[0];
}

TEST_F(ConfigRecordStore, AbsentNegativeAndOutOfRangeIdsGiveCachedDefaults)
{
    ArchiveBuilder builder;
    builder.AddFile(GROUP, 0, {1, 0, 3, 0});
    builder.AddFile(GROUP, 5, {1, 0, 4, 0});
    builder.AddFile(GROUP + 1, 0, {0});
    ConfigRecordCache<TestRecord> cache(GROUP, ConfigGroups::RECORD_CACHE_SIZE);
    cache.SetProvider(Open(builder));
    for (int32_t id : {2, -1, 6, 70000, INT32_MIN}) {
        SCOPED_TRACE(id);
        const vmk::shared_ptr<TestRecord> record = cache.Get(id);
        ASSERT_TRUE(record);
        EXPECT_TRUE(HasDefaults(*record));
        EXPECT_EQ(record->m_id, id);
        EXPECT_EQ(record->m_postDecodes, 1) << "derived fields hold for a missing file too";
        EXPECT_EQ(cache.Get(id).get(), record.get());
        EXPECT_EQ(cache.GetCache().GetKeysByRecency().front(), uint64_t(int64_t(id)));
    }
    EXPECT_EQ(cache.Get(5)->m_size, 4);
    // A group the archive does not hold at all.
    ConfigRecordCache<TestRecord> other(GROUP + 7, ConfigGroups::RECORD_CACHE_SIZE);
    other.SetProvider(cache.GetProvider());
    EXPECT_TRUE(HasDefaults(*other.Get(0)));
    EXPECT_EQ(other.GetCache().GetCount(), 1u);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(ConfigRecordStore, LeastRecentlyUsedRecordsAreEvicted)
{
    ArchiveBuilder builder;
    for (int32_t id = 0; id <= 64; ++id) {
        builder.AddFile(GROUP, id, {3, 0, 0, 0, uint8_t(id), 0});
    }
    const vmk::shared_ptr<Xr4> archive = Open(builder);

    // 65 distinct ids evict the first; getting it again decodes a new record.
    {
        ConfigRecordCache<TestRecord> cache(GROUP, 64);
        cache.SetProvider(archive);
        const vmk::shared_ptr<TestRecord> first = cache.Get(0);
        for (int32_t id = 1; id <= 64; ++id) {
            cache.Get(id);
        }
        EXPECT_EQ(cache.GetCache().GetCount(), 64u);
        const vmk::shared_ptr<TestRecord> again = cache.Get(0);
        EXPECT_NE(again.get(), first.get());
        EXPECT_EQ(again->m_value, 0);
        EXPECT_EQ(first->m_value, 0) << "a held record lives on";
    }
    // A hit makes the record the most recently used: 0 to 63, 0 again, then
    // 64 evicts 1, not 0.
    {
        ConfigRecordCache<TestRecord> cache(GROUP, 64);
        cache.SetProvider(archive);
        for (int32_t id = 0; id < 64; ++id) {
            cache.Get(id);
        }
        const TestRecord* pZero = cache.Get(0).get();
        cache.Get(64);
        const vmk::vector<uint64_t> keys = cache.GetCache().GetKeysByRecency();
        ASSERT_EQ(keys.size(), 64u);
        EXPECT_EQ(keys[0], 64u);
        EXPECT_EQ(keys[1], 0u);
        EXPECT_EQ(keys.back(), 2u);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), 1u), 0);
        EXPECT_EQ(cache.Get(0).get(), pZero);
    }
}

TEST_F(ConfigRecordStore, RecordsOfGroupsNotInYetAreNotCached)
{
    ArchiveBuilder builder;
    builder.AddFile(GROUP, 3, {1, 0x01, 0x00, 0});
    builder.AddFile(GROUP, 4, {0});
    ConfigRecordCache<TestRecord> cache(GROUP, ConfigGroups::RECORD_CACHE_SIZE);
    cache.SetProvider(Open(builder, false));

    const vmk::shared_ptr<TestRecord> early = cache.Get(3);
    EXPECT_TRUE(HasDefaults(*early));
    EXPECT_EQ(early->m_postDecodes, 1);
    EXPECT_EQ(cache.GetCache().GetCount(), 0u);
    m_loader.Update();
    const vmk::shared_ptr<TestRecord> late = cache.Get(3);
    EXPECT_NE(late.get(), early.get());
    EXPECT_EQ(late->m_size, 0x100);
    EXPECT_EQ(cache.Get(3).get(), late.get());
}

TEST_F(ConfigRecordStore, HitsAllocateNothing)
{
    ArchiveBuilder builder;
    for (int32_t id = 0; id < 64; ++id) {
        builder.AddFile(GROUP, id, {1, 0, uint8_t(id), 0});
    }
    ConfigRecordCache<TestRecord> cache(GROUP, 64);
    cache.SetProvider(Open(builder));
    for (int32_t id = 0; id < 64; ++id) {
        cache.Get(id);
    }
    int64_t sum = 0;
    {
        zun::testing_support::HeapPeakMeter meter;
        for (int round = 0; round < 3; ++round) {
            for (int32_t id = 63; id >= 0; --id) {
                sum += cache.Get(id)->m_size;
            }
        }
        meter.Stop();
        EXPECT_EQ(meter.GetPeakBytes(), 0);
        EXPECT_EQ(meter.GetLiveBytes(), 0);
    }
    EXPECT_EQ(sum, 3 * 63 * 64 / 2);
}

TEST_F(ConfigRecordStore, ListsHoldEveryFileSlotAndTakeFilesEndingAtAnOpcode)
{
    ArchiveBuilder builder;
    builder.AddFile(FLOOR_GROUP, 0, {1, 0, 1, 0});
    builder.AddFile(FLOOR_GROUP, 1, {1, 0, 2});     // ends where an opcode is due
    builder.AddFile(FLOOR_GROUP, 3, {2, 0x11, 0x22}); // cut inside the payload
    builder.AddFile(FLOOR_GROUP, 4, {});
    ConfigRecordList<TestRecord> list(FLOOR_GROUP);
    list.LoadAll(Open(builder));

    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.Get(0)->m_size, 1);
    EXPECT_EQ(list.Get(1)->m_size, 2);
    for (int32_t id : {2, 3, 4}) {
        SCOPED_TRACE(id);
        ASSERT_NE(list.Get(id), nullptr);
        EXPECT_TRUE(HasDefaults(*list.Get(id)));
    }
    for (int32_t id = 0; id < 5; ++id) {
        EXPECT_EQ(list.Get(id)->m_postDecodes, 1) << "every slot derives its fields";
    }
    EXPECT_EQ(list.Get(5), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.GetCutShortCount(), 1u);
    EXPECT_EQ(g_reports.size(), 1u);

    // Loading again replaces the records; an absent group leaves it empty.
    ConfigRecordList<TestRecord> absent(FLOOR_GROUP + 20);
    absent.LoadAll(list.GetProvider());
    EXPECT_EQ(absent.GetCount(), 0);
    EXPECT_EQ(absent.Get(0), nullptr);
}

TEST_F(ConfigRecordStore, CountsAreFileSlotsOrMinusOne)
{
    ArchiveBuilder builder;
    builder.AddFile(ConfigGroups::IDK, 0, {0});
    builder.AddFile(ConfigGroups::IDK, 9, {0});
    builder.AddFile(ConfigGroups::OBJ, 0, {0});
    const vmk::shared_ptr<Xr4> archive = Open(builder);
    EXPECT_EQ(CountConfigRecords(*archive, ConfigGroups::IDK), 10);
    EXPECT_EQ(CountConfigRecords(*archive, ConfigGroups::OBJ), 1);
    EXPECT_EQ(CountConfigRecords(*archive, ConfigGroups::INV), -1) << "a hole in the group table";
    EXPECT_EQ(CountConfigRecords(*archive, ConfigGroups::VAR_PLAYER), -1) << "beyond the group table";
    EXPECT_EQ(CountConfigRecords(*archive, -1), -1);
}

} // namespace
