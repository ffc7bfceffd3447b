#pragma once
// What the disk-cache tests share: an owner that hands out indexes the test
// sets, a frame clock the test moves, archive settings, and a harness that
// plays the disk-cache thread (RunRound) so that every step is
// deterministic. Database files are looked at with SQLite directly.

#include "libs/constants/Priority.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/caching/Xr4DiskCache.h"
#include "libs/xr4/caching/Xr4DiskCacheOwner.h"
#include "libs/xr4/index/Xr4Index.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/content/ContentBytes.h"
#include "tests/support/content/IndexWriter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace xr4test {

using zun::CheckedPacket;
using zun::Xr4DiskCache;
using zun::Xr4DiskCacheFileStatus;
using zun::Xr4DiskCacheFormat;
using zun::Xr4DiskCacheResult;
using zun::Xr4Index;
using zun::testcontent::Bytes;

inline std::atomic<int64_t> g_frameMs{0};
inline int64_t TestFrameClock()
{
    return g_frameMs.load();
}
inline std::atomic<int64_t> g_steadyMs{0};
inline int64_t TestSteadyClock()
{
    return g_steadyMs.load();
}

class TestOwner : public zun::Xr4DiskCacheOwner {
public:
    vmk::shared_ptr<const Xr4Index> GetReadyIndex(int32_t archiveId) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_indexes.find(archiveId);
        return found != m_indexes.end() ? found->second : vmk::shared_ptr<const Xr4Index>();
    }
    bool IsLocalMode() const override { return m_localMode; }

    void SetIndex(int32_t archive, const zun::testcontent::IndexDescription& description)
    {
        const Bytes payload = zun::testcontent::WriteIndexPayload(description);
        CheckedPacket packet(payload.data(), payload.size());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_indexes[archive] = vmk::make_shared<Xr4Index>(0, Xr4Index::Digest{}, packet);
    }

    bool m_localMode = false;

private:
    std::mutex m_mutex;
    std::map<int32_t, vmk::shared_ptr<const Xr4Index>> m_indexes;
};

// Groups 0 .. count - 1 with one file each, CRC 0x100 + id, version 10 + id;
// `crcs` overrides the CRCs of the first groups.
inline zun::testcontent::IndexDescription IndexDescriptionOf(uint32_t groupCount, std::vector<uint32_t> crcs = {},
                                                             std::vector<uint32_t> fileCounts = {})
{
    zun::testcontent::IndexDescription description;
    description.protocol = 7;
    description.version = 3;
    for (uint32_t group = 0; group < groupCount; ++group) {
        zun::testcontent::IndexGroup entry;
        entry.id = int32_t(group);
        entry.crc = group < crcs.size() ? crcs[group] : 0x100 + group;
        entry.version = int32_t(10 + group);
        const uint32_t files = group < fileCounts.size() ? fileCounts[group] : 1;
        for (uint32_t file = 0; file < files; ++file) {
            entry.files.push_back({int32_t(file), 0});
        }
        description.groups.push_back(entry);
    }
    return description;
}

inline vmk::shared_ptr<CheckedPacket> PacketOf(const Bytes& bytes)
{
    auto packet = vmk::make_shared<CheckedPacket>(bytes.data(), bytes.size());
    return packet;
}

inline Bytes BytesOfPacket(const CheckedPacket& packet)
{
    return Bytes(packet.GetData(), packet.GetData() + packet.GetSize());
}

// One archive's settings.
struct ArchiveSetup {
    int32_t id = 0;
    int32_t groupCount = 8;
    Xr4DiskCacheFormat format = Xr4DiskCacheFormat::ZLIB_COMPRESSED;
    int32_t openPriority = 0;
    bool translated = false;
};

class Harness {
public:
    static constexpr const char* FOLDER = "enginecache";

    explicit Harness(std::vector<ArchiveSetup> archives = {ArchiveSetup{}}) : m_setups(std::move(archives))
    {
        g_frameMs = 1000;
        g_steadyMs = 1000000;
        int32_t highest = 0;
        for (const ArchiveSetup& setup : m_setups) {
            highest = std::max(highest, setup.id);
        }
        m_settings.m_archiveIDArray.assign(uint64_t(highest) + 1, nullptr);
        for (const ArchiveSetup& setup : m_setups) {
            auto archive = std::make_unique<zun::Xr4Archive>();
            archive->m_archiveId = setup.id;
            archive->m_groupCount = setup.groupCount;
            archive->m_diskFormat = setup.format;
            archive->m_openPriority = setup.openPriority;
            archive->m_translated = setup.translated;
            m_settings.m_archiveIDArray[uint64_t(setup.id)] = archive.get();
            m_archives.push_back(std::move(archive));
        }
    }
    ~Harness() { Stop(); }

    Xr4DiskCache& Start(bool thread = false, int32_t instance = 0, const zun::Language* pLanguage = nullptr)
    {
        Xr4DiskCache::Settings settings;
        settings.m_systemCacheFolder = m_directory.Path().c_str();
        settings.m_instanceNumber = instance;
        settings.m_pFrameClockMs = &TestFrameClock;
        // The thread keeps the real steady clock: it waits with it.
        settings.m_pSteadyClockMs = thread ? nullptr : &TestSteadyClock;
        settings.m_startThread = thread;
        m_pCache = std::make_unique<Xr4DiskCache>(&m_owner, FOLDER, pLanguage, &m_settings, settings);
        return *m_pCache;
    }
    void Stop() { m_pCache.reset(); }
    Xr4DiskCache& Cache() { return *m_pCache; }

    std::string Folder() const { return m_directory / FOLDER; }
    std::string DatabasePath(int32_t archive, bool core = false) const
    {
        return Folder() + "/" + (core ? "core-" : "") + "xr4-" + std::to_string(archive) + ".zcache";
    }

    // Plays the thread until a round finds nothing to do.
    void RunUntilIdle(int maxRounds = 100000)
    {
        for (int round = 0; round < maxRounds; ++round) {
            if (!m_pCache->RunRound(Xr4DiskCache::THREAD_NUMBER, false)) {
                return;
            }
        }
        ADD_FAILURE() << "the cache kept working";
    }

    std::vector<Xr4DiskCacheResult> Results()
    {
        vmk::vector<Xr4DiskCacheResult> taken;
        m_pCache->TakeResults(taken);
        return std::vector<Xr4DiskCacheResult>(std::make_move_iterator(taken.begin()),
                                               std::make_move_iterator(taken.end()));
    }

    // Reads one group through the cache (harness-driven) and returns its
    // one result.
    Xr4DiskCacheResult Read(int32_t archive, int32_t group, bool readOnly = false,
                            const zun::Priority* pPriority = zun::Priority::HIGH)
    {
        const vmk::shared_ptr<const Xr4Index> index = m_owner.GetReadyIndex(archive);
        EXPECT_TRUE(index) << "set an index first";
        EXPECT_TRUE(m_pCache->QueueRead(archive, group, *index, FormatOf(archive), pPriority, true, readOnly));
        RunUntilIdle();
        std::vector<Xr4DiskCacheResult> results = Results();
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? Xr4DiskCacheResult() : std::move(results.front());
    }

    // Writes one group row with the index's CRC and version.
    void Write(int32_t archive, int32_t group, const Bytes& data)
    {
        const vmk::shared_ptr<const Xr4Index> index = m_owner.GetReadyIndex(archive);
        ASSERT_TRUE(index);
        const int32_t crc = group == -1 ? int32_t(index->GetCrc()) : int32_t(index->GetGroupCrc(uint32_t(group)));
        const int32_t version = group == -1 ? index->GetVersion() : index->GetGroupVersion(uint32_t(group));
        ASSERT_TRUE(m_pCache->QueueWrite(archive, group, PacketOf(data), version, crc, FormatOf(archive)));
        RunUntilIdle();
    }

    Xr4DiskCacheFormat FormatOf(int32_t archive) const
    {
        for (const ArchiveSetup& setup : m_setups) {
            if (setup.id == archive) {
                return setup.format;
            }
        }
        return Xr4DiskCacheFormat::ZLIB_COMPRESSED;
    }

    zun::testing_support::TemporaryDirectory m_directory;
    TestOwner m_owner;
    zun::Xr4ArchiveSetSettings m_settings;
    std::vector<ArchiveSetup> m_setups;
    std::vector<std::unique_ptr<zun::Xr4Archive>> m_archives;
    std::unique_ptr<Xr4DiskCache> m_pCache;
};

// A database looked at with SQLite directly, apart from the cache.
class Database {
public:
    explicit Database(const std::string& path, int flags = SQLITE_OPEN_READWRITE)
    {
        if (sqlite3_open_v2(path.c_str(), &m_pDb, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(m_pDb);
            m_pDb = nullptr;
        }
    }
    ~Database() { sqlite3_close(m_pDb); }
    bool IsOpen() const { return m_pDb != nullptr; }

    // The first column of the first row as text; "" when there is none.
    std::string Query(const std::string& sql)
    {
        sqlite3_stmt* pStatement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(m_pDb, sql.c_str(), -1, &pStatement, nullptr) == SQLITE_OK &&
            sqlite3_step(pStatement) == SQLITE_ROW && sqlite3_column_text(pStatement, 0) != nullptr) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(pStatement, 0));
        }
        sqlite3_finalize(pStatement);
        return value;
    }
    // The first column of the first row as bytes.
    Bytes Blob(const std::string& sql)
    {
        sqlite3_stmt* pStatement = nullptr;
        Bytes value;
        if (sqlite3_prepare_v2(m_pDb, sql.c_str(), -1, &pStatement, nullptr) == SQLITE_OK &&
            sqlite3_step(pStatement) == SQLITE_ROW) {
            const auto* pBytes = static_cast<const uint8_t*>(sqlite3_column_blob(pStatement, 0));
            value.assign(pBytes, pBytes + sqlite3_column_bytes(pStatement, 0));
        }
        sqlite3_finalize(pStatement);
        return value;
    }
    bool Execute(const std::string& sql) { return sqlite3_exec(m_pDb, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool PutRow(const char* table, int64_t key, const Bytes& data, int32_t version, int32_t crc)
    {
        sqlite3_stmt* pStatement = nullptr;
        const std::string sql = std::string("INSERT OR REPLACE INTO ") + table + "(KEY,DATA,VERSION,CRC) VALUES(?,?,?,?)";
        if (sqlite3_prepare_v2(m_pDb, sql.c_str(), -1, &pStatement, nullptr) != SQLITE_OK) {
            return false;
        }
        sqlite3_bind_int64(pStatement, 1, key);
        sqlite3_bind_blob(pStatement, 2, data.data(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(pStatement, 3, version);
        sqlite3_bind_int(pStatement, 4, crc);
        const bool done = sqlite3_step(pStatement) == SQLITE_DONE;
        sqlite3_finalize(pStatement);
        return done;
    }
    sqlite3* Handle() { return m_pDb; }

private:
    sqlite3* m_pDb = nullptr;
};

inline const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS cache(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION INTEGER,CRC INTEGER);"
    "CREATE TABLE IF NOT EXISTS cache_index(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION INTEGER,CRC INTEGER);";

} // namespace xr4test
