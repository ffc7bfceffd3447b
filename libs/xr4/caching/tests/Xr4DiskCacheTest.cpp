#include "libs/xr4/caching/Xr4DiskCache.h"

#include "libs/constants/Language.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/caching/Xr4DiskCacheRow.h"
#include "libs/xr4/caching/Xr4DiskFileFormat.h"
#include "libs/xr4/caching/tests/Xr4DiskCacheHarness.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/content/GroupWriter.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>

namespace {

using namespace xr4test;
using zun::Priority;
using zun::testcontent::BytesOf;
using zun::testcontent::Compression;
using zun::testcontent::Crc32Of;
using zun::testcontent::PutFileBytes;
using zun::testcontent::SampleContent;
using zun::testcontent::WriteContainer;
using Status = Xr4DiskCacheFileStatus;

// Quiet warnings: damaged files are expected here.
class Xr4DiskCacheTest : public ::testing::Test {
protected:
    void SetUp() override { m_previousSink = zun::SetXr4LogSink([](const char*) {}); }
    void TearDown() override { zun::SetXr4LogSink(m_previousSink); }

    zun::Xr4LogSink m_previousSink = nullptr;
};

// Whether this process holds the file open (the cache's connection).
bool IsOpenInThisProcess(const std::string& path)
{
    DIR* pDirectory = opendir("/proc/self/fd");
    bool found = false;
    while (dirent* pEntry = pDirectory != nullptr ? readdir(pDirectory) : nullptr) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + pEntry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
        if (length > 0 && std::string(target, size_t(length)) == path) {
            found = true;
        }
    }
    if (pDirectory != nullptr) {
        closedir(pDirectory);
    }
    return found;
}

TEST_F(Xr4DiskCacheTest, RowsOfBothFormatsSurviveARestart)
{
    Harness harness({ArchiveSetup{3, 8, Xr4DiskCacheFormat::ZLIB_COMPRESSED},
                     ArchiveSetup{5, 8, Xr4DiskCacheFormat::SERVER_COMPRESSED}});
    const Bytes plain = SampleContent(5000);
    const Bytes container = WriteContainer(Compression::BZIP2, plain);
    harness.m_owner.SetIndex(3, IndexDescriptionOf(4));
    harness.m_owner.SetIndex(5, IndexDescriptionOf(4, {0, Crc32Of(container)}));
    const Bytes indexBytes = BytesOf("the decompressed index");
    {
        harness.Start();
        harness.Write(3, -1, indexBytes);
        harness.Write(3, 2, plain);
        harness.Write(5, 1, container);
        EXPECT_EQ(harness.Cache().GetGroupState(3, 2), Status::STATE_PRESENT);
        EXPECT_EQ(harness.Cache().GetGroupState(5, 1), Status::STATE_PRESENT);
        harness.Stop();
    }
    harness.Start();
    EXPECT_EQ(harness.Cache().GetGroupState(3, 2), Status::STATE_UNKNOWN);
    const Xr4DiskCacheResult group = harness.Read(3, 2);
    ASSERT_EQ(group.m_status, Xr4DiskCacheResult::STATUS_FOUND);
    EXPECT_EQ(BytesOfPacket(*group.m_packet), plain);
    EXPECT_EQ(harness.Cache().GetGroupState(3, 2), Status::STATE_PRESENT);
    const Xr4DiskCacheResult server = harness.Read(5, 1);
    ASSERT_EQ(server.m_status, Xr4DiskCacheResult::STATUS_FOUND);
    EXPECT_EQ(BytesOfPacket(*server.m_packet), plain) << "format 2 rows are unpacked on reading";
    const Xr4DiskCacheResult index = harness.Read(3, -1);
    ASSERT_EQ(index.m_status, Xr4DiskCacheResult::STATUS_FOUND);
    EXPECT_EQ(BytesOfPacket(*index.m_packet), indexBytes);
    EXPECT_EQ(harness.Read(3, 3).m_status, Xr4DiskCacheResult::STATUS_NOT_FOUND);
    EXPECT_EQ(harness.Cache().GetGroupState(3, 3), Status::STATE_MISSING);
}

// The file as another program finds it: names, tables, pragmas, columns.
TEST_F(Xr4DiskCacheTest, DatabaseFileHasItsLayout)
{
    Harness harness({ArchiveSetup{3, 8, Xr4DiskCacheFormat::ZLIB_COMPRESSED},
                     ArchiveSetup{5, 8, Xr4DiskCacheFormat::SERVER_COMPRESSED}});
    const Bytes container = WriteContainer(Compression::GZIP, BytesOf("payload"));
    harness.m_owner.SetIndex(3, IndexDescriptionOf(4, {0xFFFFFFFF}));
    harness.m_owner.SetIndex(5, IndexDescriptionOf(4, {0, Crc32Of(container)}));
    harness.Start();
    harness.Write(3, -1, BytesOf("index"));
    harness.Write(3, 0, BytesOf("group zero"));
    harness.Write(5, 1, container);
    harness.Stop();

    Database three(harness.DatabasePath(3));
    ASSERT_TRUE(three.IsOpen());
    EXPECT_EQ(three.Query("PRAGMA application_id"), std::to_string(0x6E726F56));
    EXPECT_EQ(three.Query("PRAGMA user_version"), "2");
    // The index row is key 1 of cache_index, its CRC the index CRC (0) + 1.
    EXPECT_EQ(three.Query("SELECT KEY || ',' || VERSION || ',' || CRC FROM cache_index"), "1,3,1");
    // CRC -1 of a format-1 archive wraps to 0.
    EXPECT_EQ(three.Query("SELECT VERSION || ',' || CRC FROM cache WHERE KEY = 0"), "10,0");
    EXPECT_EQ(three.Query("SELECT hex(substr(DATA, 1, 8)) FROM cache WHERE KEY = 0"), "5A4C42010000000A");
    Database five(harness.DatabasePath(5));
    EXPECT_EQ(five.Query("SELECT CRC FROM cache WHERE KEY = 1"), std::to_string(int32_t(Crc32Of(container) + 2)));
    EXPECT_EQ(five.Blob("SELECT DATA FROM cache WHERE KEY = 1"), container)
        << "format 2 stores the container as it came";
}

TEST_F(Xr4DiskCacheTest, ExistingFileKeepsItsTagAndVersion)
{
    Harness harness;
    ASSERT_EQ(mkdir(harness.Folder().c_str(), 0755), 0);
    {
        Database existing(harness.DatabasePath(0), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(existing.Execute(std::string(SCHEMA) + "PRAGMA application_id=7;PRAGMA user_version=9;"));
    }
    harness.m_owner.SetIndex(0, IndexDescriptionOf(2));
    harness.Start();
    harness.Write(0, 1, BytesOf("x"));
    harness.Stop();
    Database reopened(harness.DatabasePath(0));
    EXPECT_EQ(reopened.Query("PRAGMA application_id"), "7");
    EXPECT_EQ(reopened.Query("PRAGMA user_version"), "9");
}

// Rows that are not what the index expects, put there by another hand:
// none is served, none stops the program, and a writable database loses
// them.
struct BadRowCase {
    const char* name;
    Xr4DiskCacheFormat format;
    std::function<Bytes()> data;
    int32_t versionOffset; // added to the expected version
    int32_t crcOffset;     // added to the expected CRC column
};

const Bytes GOOD_CONTAINER = WriteContainer(Compression::GZIP, SampleContent(700));

const BadRowCase BAD_ROWS[] = {
    {"StaleVersion", Xr4DiskCacheFormat::ZLIB_COMPRESSED,
     [] {
         vmk::vector<uint8_t> row;
         zun::Xr4DiskCacheRow::Envelope(BytesOf("old"), row);
         return Bytes(row.begin(), row.end());
     },
     -1, 0},
    // The right version, but a CRC that does not include the format.
    {"CrcWithoutFormat", Xr4DiskCacheFormat::ZLIB_COMPRESSED,
     [] {
         vmk::vector<uint8_t> row;
         zun::Xr4DiskCacheRow::Envelope(BytesOf("old"), row);
         return Bytes(row.begin(), row.end());
     },
     0, -1},
    {"BrokenEnvelope", Xr4DiskCacheFormat::ZLIB_COMPRESSED,
     [] { return Bytes{0x5A, 0x4C, 0x42, 0x01, 0, 0, 1, 0, 0x78, 0x9C, 1, 2, 3, 4}; }, 0, 0},
    {"NoEnvelope", Xr4DiskCacheFormat::ZLIB_COMPRESSED, [] { return BytesOf("plain bytes"); }, 0, 0},
    {"ServerBytesDamaged", Xr4DiskCacheFormat::SERVER_COMPRESSED,
     [] {
         Bytes bytes = GOOD_CONTAINER;
         bytes[bytes.size() / 2] ^= 0x10;
         return bytes;
     },
     0, 0},
    {"NullData", Xr4DiskCacheFormat::ZLIB_COMPRESSED, [] { return Bytes{}; }, 0, 0},
};

class Xr4DiskCacheBadRow : public Xr4DiskCacheTest, public ::testing::WithParamInterface<BadRowCase> {};

TEST_P(Xr4DiskCacheBadRow, IsNotServedAndIsDeleted)
{
    const BadRowCase& param = GetParam();
    Harness harness({ArchiveSetup{2, 8, param.format}});
    harness.m_owner.SetIndex(2, IndexDescriptionOf(4, {Crc32Of(GOOD_CONTAINER), Crc32Of(GOOD_CONTAINER)}));
    harness.Start();
    harness.Write(2, 0, GOOD_CONTAINER);
    harness.Stop();
    {
        Database database(harness.DatabasePath(2));
        const int32_t crc = zun::Xr4DiskCacheRow::CrcColumn(int32_t(Crc32Of(GOOD_CONTAINER)), param.format);
        ASSERT_TRUE(database.PutRow("cache", 1, param.data(), 11 + param.versionOffset, crc + param.crcOffset));
        if (param.data().empty()) {
            ASSERT_TRUE(database.Execute("UPDATE cache SET DATA = NULL WHERE KEY = 1"));
        }
    }
    harness.Start();
    const Xr4DiskCacheResult result = harness.Read(2, 1);
    EXPECT_EQ(result.m_status, Xr4DiskCacheResult::STATUS_NOT_FOUND);
    EXPECT_FALSE(result.m_packet);
    EXPECT_EQ(harness.Cache().GetGroupState(2, 1), Status::STATE_MISSING);
    EXPECT_EQ(harness.Read(2, 0).m_status, Xr4DiskCacheResult::STATUS_FOUND) << "the other rows stay";
    harness.Stop();
    Database database(harness.DatabasePath(2));
    EXPECT_EQ(database.Query("SELECT count(*) FROM cache WHERE KEY = 1"), "0");
}

INSTANTIATE_TEST_SUITE_P(Rows, Xr4DiskCacheBadRow, ::testing::ValuesIn(BAD_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Xr4DiskCacheTest, ServerRowsOfSeveralFilesReadAsTheDiskLayout)
{
    const std::vector<Bytes> files = {BytesOf("alpha"), SampleContent(300), BytesOf("gamma")};
    const Bytes container = WriteContainer(Compression::LZMA, zun::testcontent::WriteGroupPayload(files, 2));
    Harness harness({ArchiveSetup{1, 4, Xr4DiskCacheFormat::SERVER_COMPRESSED}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(2, {0x100, Crc32Of(container)}, {1, 3}));
    harness.Start();
    harness.Write(1, 1, container);
    Xr4DiskCacheResult result = harness.Read(1, 1);
    ASSERT_EQ(result.m_status, Xr4DiskCacheResult::STATUS_FOUND);
    for (uint32_t i = 0; i < 3; ++i) {
        result.m_packet->SetPos(0);
        vmk::shared_ptr<CheckedPacket> file;
        ASSERT_TRUE(zun::Xr4DiskFileFormat::GetFile(*result.m_packet, i, file));
        EXPECT_EQ(BytesOfPacket(*file), files[i]);
    }
}

// Files damaged on disk: the database is found damaged and created again,
// reads answer missing, writes work again, nothing stops.
struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> damage;
};

const DamageCase DAMAGES[] = {
    {"GarbageHeader",
     [](const std::string& path) {
         Bytes bytes = zun::testcontent::FileBytes(path);
         for (size_t i = 0; i < 100 && i < bytes.size(); ++i) {
             bytes[i] = uint8_t(i * 37 + 11);
         }
         PutFileBytes(path, bytes);
     }},
    {"TruncatedPage",
     [](const std::string& path) {
         ASSERT_EQ(truncate(path.c_str(), 4096 + 1000), 0);
     }},
    {"GarbagePages",
     [](const std::string& path) {
         Bytes bytes = zun::testcontent::FileBytes(path);
         for (size_t i = 4096; i < bytes.size(); ++i) {
             bytes[i] = uint8_t(i * 131 + 7);
         }
         PutFileBytes(path, bytes);
     }},
    {"NotADatabase", [](const std::string& path) { PutFileBytes(path, BytesOf("hello, not a database")); }},
};

class Xr4DiskCacheDamage : public Xr4DiskCacheTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Xr4DiskCacheDamage, DatabaseIsResetAndWorksAgain)
{
    Harness harness({ArchiveSetup{4, 64}});
    harness.m_owner.SetIndex(4, IndexDescriptionOf(64));
    harness.Start();
    for (int32_t group = 0; group < 64; ++group) {
        harness.Write(4, group, SampleContent(3000, uint32_t(group)));
    }
    harness.Stop();
    GetParam().damage(harness.DatabasePath(4));

    harness.Start();
    for (int32_t group = 0; group < 64; ++group) {
        const Xr4DiskCacheResult result = harness.Read(4, group);
        if (result.m_status == Xr4DiskCacheResult::STATUS_FOUND) {
            // Whatever is still served is exactly what was written.
            ASSERT_EQ(BytesOfPacket(*result.m_packet), SampleContent(3000, uint32_t(group))) << group;
        } else {
            EXPECT_EQ(harness.Cache().GetGroupState(4, group), Status::STATE_MISSING);
        }
    }
    EXPECT_FALSE(harness.Cache().IsArchiveDisabled(4));
    harness.Write(4, 7, BytesOf("again"));
    const Xr4DiskCacheResult again = harness.Read(4, 7);
    ASSERT_EQ(again.m_status, Xr4DiskCacheResult::STATUS_FOUND);
    EXPECT_EQ(BytesOfPacket(*again.m_packet), BytesOf("again"));
    harness.Stop();
    Database database(harness.DatabasePath(4));
    EXPECT_EQ(database.Query("PRAGMA integrity_check"), "ok");
}

INSTANTIATE_TEST_SUITE_P(Files, Xr4DiskCacheDamage, ::testing::ValuesIn(DAMAGES),
                         [](const auto& info) { return std::string(info.param.name); });

// The core database is read, never written, not even to drop a stale row.
TEST_F(Xr4DiskCacheTest, CoreDatabaseIsOnlyRead)
{
    Harness harness({ArchiveSetup{6, 8}});
    harness.m_owner.SetIndex(6, IndexDescriptionOf(4));
    ASSERT_EQ(mkdir(harness.Folder().c_str(), 0755), 0);
    {
        Database core(harness.DatabasePath(6, true), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(core.Execute(SCHEMA));
        vmk::vector<uint8_t> row;
        zun::Xr4DiskCacheRow::Envelope(BytesOf("shipped"), row);
        ASSERT_TRUE(core.PutRow("cache", 0, Bytes(row.begin(), row.end()), 10, 0x101));
        ASSERT_TRUE(core.PutRow("cache", 1, Bytes(row.begin(), row.end()), 99, 0x102));
        ASSERT_TRUE(core.PutRow("cache_index", 1, Bytes(row.begin(), row.end()), 1234, 5678));
    }
    ASSERT_EQ(chmod(harness.DatabasePath(6, true).c_str(), 0444), 0);
    const Bytes before = zun::testcontent::FileBytes(harness.DatabasePath(6, true));
    harness.Start();
    EXPECT_TRUE(harness.Cache().HasCoreDatabase(6));
    const Xr4DiskCacheResult found = harness.Read(6, 0, true);
    ASSERT_EQ(found.m_status, Xr4DiskCacheResult::STATUS_FOUND);
    EXPECT_EQ(BytesOfPacket(*found.m_packet), BytesOf("shipped"));
    // Version 99 is stale: missing, and the row stays.
    EXPECT_EQ(harness.Read(6, 1, true).m_status, Xr4DiskCacheResult::STATUS_NOT_FOUND);
    // The core index row is accepted whatever it holds.
    EXPECT_EQ(harness.Read(6, -1, true).m_status, Xr4DiskCacheResult::STATUS_FOUND);
    // The writable database beside it is separate.
    EXPECT_EQ(harness.Read(6, 0).m_status, Xr4DiskCacheResult::STATUS_NOT_FOUND);
    harness.Stop();
    EXPECT_EQ(zun::testcontent::FileBytes(harness.DatabasePath(6, true)), before);
}

TEST_F(Xr4DiskCacheTest, ResetMarkerAndResetPriorityStartTheDatabaseAfresh)
{
    Harness harness({ArchiveSetup{1, 4}, ArchiveSetup{2, 4, Xr4DiskCacheFormat::ZLIB_COMPRESSED, -1}});
    for (int32_t archive : {1, 2}) {
        harness.m_owner.SetIndex(archive, IndexDescriptionOf(2));
    }
    harness.Start();
    harness.Write(1, 0, BytesOf("one"));
    harness.Write(2, 0, BytesOf("two"));
    harness.Stop();
    // A core database with its reset marker beside archive 1.
    {
        Database core(harness.DatabasePath(1, true), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(core.Execute(SCHEMA));
    }
    PutFileBytes(harness.DatabasePath(1, true) + "_dummy", {});
    harness.Start();
    EXPECT_FALSE(zun::testing_support::PathIsThere(harness.DatabasePath(1, true) + "_dummy"));
    EXPECT_EQ(harness.Read(1, 0).m_status, Xr4DiskCacheResult::STATUS_NOT_FOUND);
    EXPECT_EQ(harness.Read(2, 0).m_status, Xr4DiskCacheResult::STATUS_NOT_FOUND);
    EXPECT_TRUE(zun::testing_support::PathIsThere(harness.DatabasePath(1, true))) << "core files stay";
}

TEST_F(Xr4DiskCacheTest, DatabasesOfArchivesWithoutSettingsAreDeleted)
{
    Harness harness({ArchiveSetup{0, 4}, ArchiveSetup{3, 4}});
    ASSERT_EQ(mkdir(harness.Folder().c_str(), 0755), 0);
    PutFileBytes(harness.DatabasePath(1), BytesOf("stale"));
    PutFileBytes(harness.DatabasePath(1, true), BytesOf("core"));
    PutFileBytes(harness.DatabasePath(9), BytesOf("beyond the settings"));
    harness.Start();
    EXPECT_FALSE(zun::testing_support::PathIsThere(harness.DatabasePath(1)));
    EXPECT_TRUE(zun::testing_support::PathIsThere(harness.DatabasePath(1, true)));
    EXPECT_TRUE(zun::testing_support::PathIsThere(harness.DatabasePath(9)));
}

TEST_F(Xr4DiskCacheTest, TranslatedArchiveLivesInItsLanguageFolder)
{
    Harness harness({ArchiveSetup{1, 4, Xr4DiskCacheFormat::ZLIB_COMPRESSED, 0, true}, ArchiveSetup{2, 4}});
    const zun::Language* pLanguage = zun::Language::PORTUGUESE;
    harness.Start(false, 0, pLanguage);
    const std::string translated = harness.Folder() + "/translate/" + pLanguage->code + "/xr4-1.zcache";
    EXPECT_EQ(std::string(harness.Cache().GetDatabasePath(1, false).c_str()), translated);
    EXPECT_EQ(std::string(harness.Cache().GetDatabasePath(2, false).c_str()), harness.DatabasePath(2));
    harness.m_owner.SetIndex(1, IndexDescriptionOf(2));
    harness.Write(1, 0, BytesOf("bom dia"));
    EXPECT_TRUE(zun::testing_support::PathIsThere(translated));
}

TEST_F(Xr4DiskCacheTest, RequestsOutsideTheStateTableAreRefused)
{
    Harness harness({ArchiveSetup{1, 2}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(5));
    zun::Xr4DiskCache& cache = harness.Start();
    const Xr4Index& index = *harness.m_owner.GetReadyIndex(1);
    EXPECT_FALSE(cache.QueueRead(1, 2, index, Xr4DiskCacheFormat::ZLIB_COMPRESSED, Priority::HIGH, true, false));
    EXPECT_FALSE(cache.QueueRead(1, -2, index, Xr4DiskCacheFormat::ZLIB_COMPRESSED, Priority::HIGH, true, false));
    EXPECT_FALSE(cache.QueueWrite(7, 0, PacketOf(BytesOf("x")), 1, 1, Xr4DiskCacheFormat::ZLIB_COMPRESSED));
    EXPECT_FALSE(cache.QueueDelete(62, 0));
    EXPECT_EQ(cache.GetGroupState(1, 2), Status::STATE_MISSING);
    // The provider grows the table when a new master index says so.
    cache.ResizeArchive(1, 4);
    EXPECT_EQ(cache.GetGroupState(1, 3), Status::STATE_UNKNOWN);
    EXPECT_TRUE(cache.QueueRead(1, 3, index, Xr4DiskCacheFormat::ZLIB_COMPRESSED, Priority::HIGH, true, false));
    EXPECT_EQ(cache.GetGroupState(1, 3), Status::STATE_BUSY);
}

// A path longer than SQLite can open is refused, never cut: the archive is
// left out for the run and its requests are answered at once.
TEST_F(Xr4DiskCacheTest, LongPathsAreUsedWholeOrRefused)
{
    for (const size_t length : {300u, 600u}) {
        Harness harness({ArchiveSetup{1, 4}});
        std::string folder = harness.m_directory.Path();
        while (folder.size() < length) {
            folder += "/" + std::string(100, 'd');
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        }
        Xr4DiskCache::Settings settings;
        settings.m_systemCacheFolder = folder.c_str();
        settings.m_instanceNumber = 0;
        settings.m_pFrameClockMs = &TestFrameClock;
        settings.m_startThread = false;
        harness.m_owner.SetIndex(1, IndexDescriptionOf(2));
        harness.m_pCache = std::make_unique<Xr4DiskCache>(&harness.m_owner, "c", nullptr, &harness.m_settings, settings);
        harness.Write(1, 0, BytesOf("data"));
        const std::string full = folder + "/c/xr4-1.zcache";
        if (length == 300) {
            EXPECT_EQ(harness.Read(1, 0).m_status, Xr4DiskCacheResult::STATUS_FOUND);
            EXPECT_TRUE(zun::testing_support::PathIsThere(full));
        } else {
            EXPECT_TRUE(harness.Cache().IsArchiveDisabled(1));
            EXPECT_EQ(harness.Read(1, 0).m_status, Xr4DiskCacheResult::STATUS_FAILED);
            EXPECT_EQ(harness.Cache().GetGroupState(1, 0), Status::STATE_MISSING);
            EXPECT_FALSE(zun::testing_support::PathIsThere(full));
        }
        // Nothing at the path cut to 259 characters.
        EXPECT_FALSE(zun::testing_support::PathIsThere(full.substr(0, 259)));
        harness.Stop();
    }
}

TEST_F(Xr4DiskCacheTest, UnopenableDatabaseIsLeftOutAfterRetries)
{
    Harness harness({ArchiveSetup{1, 4}, ArchiveSetup{2, 4}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(2));
    harness.m_owner.SetIndex(2, IndexDescriptionOf(2));
    // A folder where the database file should be.
    ASSERT_EQ(mkdir(harness.Folder().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(harness.DatabasePath(1).c_str(), 0755), 0);
    harness.Start();
    EXPECT_EQ(harness.Read(1, 0).m_status, Xr4DiskCacheResult::STATUS_FAILED);
    EXPECT_TRUE(harness.Cache().IsArchiveDisabled(1));
    EXPECT_TRUE(harness.Cache().IsValidated(1)) << "nothing to validate: the provider must not wait for it";
    harness.Write(2, 0, BytesOf("fine"));
    EXPECT_EQ(harness.Read(2, 0).m_status, Xr4DiskCacheResult::STATUS_FOUND) << "other archives work";
}

TEST_F(Xr4DiskCacheTest, ValidationDecidesUnknownGroupsOnce)
{
    Harness harness({ArchiveSetup{1, 6}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(5));
    harness.Start();
    harness.Write(1, 0, BytesOf("zero"));
    harness.Write(1, 1, BytesOf("one"));
    harness.Stop();
    {
        // Group 1's row: right version, CRC without the format.
        Database database(harness.DatabasePath(1));
        ASSERT_TRUE(database.Execute("UPDATE cache SET CRC = CRC - 1 WHERE KEY = 1"));
        vmk::vector<uint8_t> row;
        zun::Xr4DiskCacheRow::Envelope(BytesOf("beyond"), row);
        ASSERT_TRUE(database.PutRow("cache", 9, Bytes(row.begin(), row.end()), 1, 1));
        ASSERT_TRUE(database.PutRow("cache", -4, Bytes(row.begin(), row.end()), 1, 1));
    }
    zun::Xr4DiskCache& cache = harness.Start();
    cache.SetNeedsValidation(1);
    EXPECT_FALSE(cache.IsValidated(1));
    // Not before 2 s after the last urgent read or delete.
    EXPECT_EQ(harness.Read(1, 4).m_status, Xr4DiskCacheResult::STATUS_NOT_FOUND);
    // Group 3 is decided by a write before the scan: it keeps its state.
    harness.Write(1, 3, BytesOf("three"));
    EXPECT_FALSE(cache.IsValidated(1));
    g_frameMs += Xr4DiskCache::VALIDATION_DELAY_MS + 1;
    harness.RunUntilIdle();
    EXPECT_TRUE(cache.IsValidated(1));
    EXPECT_EQ(cache.GetGroupState(1, 0), Status::STATE_PRESENT);
    EXPECT_EQ(cache.GetGroupState(1, 1), Status::STATE_MISSING);
    EXPECT_EQ(cache.GetGroupState(1, 2), Status::STATE_MISSING) << "no row";
    EXPECT_EQ(cache.GetGroupState(1, 3), Status::STATE_PRESENT);
    EXPECT_EQ(cache.GetGroupState(1, 4), Status::STATE_MISSING) << "decided by the read";
}

TEST_F(Xr4DiskCacheTest, SecondInstanceNeitherValidatesNorCompacts)
{
    Harness harness({ArchiveSetup{1, 4}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(2));
    zun::Xr4DiskCache& cache = harness.Start(false, 1);
    harness.Write(1, 0, BytesOf("zero"));
    cache.SetNeedsValidation(1);
    g_frameMs += 100000;
    harness.RunUntilIdle();
    EXPECT_FALSE(cache.IsValidated(1));
    EXPECT_EQ(cache.GetGroupState(1, 0), Status::STATE_PRESENT);
}

TEST_F(Xr4DiskCacheTest, WholeArchiveReadDeliversCurrentRowsAndDropsOldGroups)
{
    Harness harness({ArchiveSetup{1, 12}});
    // Groups 0 .. 5; group 5 has CRC 0: the index no longer holds it.
    harness.m_owner.SetIndex(1, IndexDescriptionOf(6, {0x100, 0x101, 0x102, 0x103, 0x104, 0}));
    harness.Start();
    for (int32_t group = 0; group < 6; ++group) {
        harness.Write(1, group, BytesOf("group " + std::to_string(group)));
    }
    harness.Stop();
    {
        Database database(harness.DatabasePath(1));
        ASSERT_TRUE(database.Execute("UPDATE cache SET VERSION = 1 WHERE KEY = 2"));
        ASSERT_TRUE(database.Execute("UPDATE cache SET CRC = 0 WHERE KEY = 5"));
        ASSERT_TRUE(database.Execute("UPDATE cache SET DATA = x'5A4C4201000000FF0102' WHERE KEY = 3"));
        vmk::vector<uint8_t> row;
        zun::Xr4DiskCacheRow::Envelope(BytesOf("beyond"), row);
        ASSERT_TRUE(database.PutRow("cache", 10, Bytes(row.begin(), row.end()), 1, 1));
    }
    zun::Xr4DiskCache& cache = harness.Start();
    cache.SetFullArchiveState(1, Xr4DiskCache::FULL_READ_REQUESTED);
    harness.RunUntilIdle();
    EXPECT_EQ(cache.GetFullArchiveState(1), Xr4DiskCache::FULL_READ_DONE);
    std::set<int32_t> delivered;
    for (const Xr4DiskCacheResult& result : harness.Results()) {
        EXPECT_TRUE(result.m_fromFullRead);
        EXPECT_TRUE(result.m_urgent);
        EXPECT_EQ(result.m_status, Xr4DiskCacheResult::STATUS_FOUND);
        EXPECT_EQ(BytesOfPacket(*result.m_packet), BytesOf("group " + std::to_string(result.m_group)));
        delivered.insert(result.m_group);
    }
    EXPECT_EQ(delivered, (std::set<int32_t>{0, 1, 4}));
    EXPECT_EQ(cache.GetGroupState(1, 2), Status::STATE_MISSING) << "stale";
    EXPECT_EQ(cache.GetGroupState(1, 3), Status::STATE_MISSING) << "does not decode";
    EXPECT_EQ(cache.GetGroupState(1, 5), Status::STATE_MISSING) << "deleted";
    harness.Stop();
    Database database(harness.DatabasePath(1));
    EXPECT_EQ(database.Query("SELECT group_concat(KEY) FROM (SELECT KEY FROM cache ORDER BY KEY)"), "0,1,2,4,10")
        << "old groups and undecodable rows deleted; rows above the index's groups ignored";
}

TEST_F(Xr4DiskCacheTest, CheckOfANewDatabaseMarksEveryGroupMissing)
{
    Harness harness({ArchiveSetup{1, 4}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(3));
    zun::Xr4DiskCache& cache = harness.Start();
    // Opening a database that did not exist asks for a check.
    harness.Write(1, 0, BytesOf("zero"));
    EXPECT_EQ(cache.GetFullArchiveState(1), Xr4DiskCache::FULL_DONE);
    EXPECT_TRUE(harness.Results().empty());
    EXPECT_EQ(cache.GetGroupState(1, 0), Status::STATE_PRESENT);
    EXPECT_EQ(cache.GetGroupState(1, 1), Status::STATE_MISSING);
    EXPECT_EQ(cache.GetGroupState(1, 2), Status::STATE_MISSING);
}

TEST_F(Xr4DiskCacheTest, CompactionShrinksADatabaseOncePerRun)
{
    Harness harness({ArchiveSetup{1, 200}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(200));
    harness.Start();
    for (int32_t group = 0; group < 200; ++group) {
        harness.Write(1, group, SampleContent(4000, uint32_t(group)));
    }
    harness.Stop();
    {
        Database database(harness.DatabasePath(1));
        ASSERT_TRUE(database.Execute("DELETE FROM cache WHERE KEY >= 20"));
    }
    struct stat before {};
    ASSERT_EQ(stat(harness.DatabasePath(1).c_str(), &before), 0);
    zun::Xr4DiskCache& cache = harness.Start();
    // Compaction waits 15 s after construction and after each request.
    const Xr4DiskCacheResult kept = harness.Read(1, 3);
    ASSERT_EQ(kept.m_status, Xr4DiskCacheResult::STATUS_FOUND);
    g_frameMs += Xr4DiskCache::COMPACTION_DELAY_MS + 1;
    harness.RunUntilIdle();
    cache.CloseAll();
    struct stat after {};
    ASSERT_EQ(stat(harness.DatabasePath(1).c_str(), &after), 0);
    EXPECT_LT(after.st_size, before.st_size / 4);
    EXPECT_EQ(BytesOfPacket(*harness.Read(1, 3).m_packet), SampleContent(4000, 3));
}

struct VacuumCase {
    int32_t freePages;
    int32_t pageCount;
    bool candidate;
};

TEST_F(Xr4DiskCacheTest, CompactionCandidatesHaveMoreThanFourPerCentFree)
{
    for (const VacuumCase& c : {VacuumCase{50, 1000, true}, VacuumCase{49, 1000, false}, VacuumCase{0, 1000, false},
                                VacuumCase{1, 0, false}, VacuumCase{1000, 1000, true}}) {
        EXPECT_EQ(Xr4DiskCache::IsVacuumCandidate(c.freePages, c.pageCount), c.candidate)
            << c.freePages << " of " << c.pageCount;
    }
}

TEST_F(Xr4DiskCacheTest, IdleDatabasesAreClosed)
{
    Harness harness({ArchiveSetup{1, 4}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(2));
    harness.Start();
    harness.Write(1, 0, BytesOf("zero"));
    EXPECT_EQ(harness.Read(1, 0).m_status, Xr4DiskCacheResult::STATUS_FOUND);
    EXPECT_TRUE(IsOpenInThisProcess(harness.DatabasePath(1)));
    g_frameMs += Xr4DiskCache::IDLE_CLOSE_MS + 1;
    harness.RunUntilIdle();
    harness.Cache().RunRound(Xr4DiskCache::THREAD_NUMBER, false);
    EXPECT_FALSE(IsOpenInThisProcess(harness.DatabasePath(1)));
}

// The real thread: requests from this thread are answered, and the thread
// ends with the cache.
TEST_F(Xr4DiskCacheTest, ThreadAnswersQueuedRequests)
{
    Harness harness({ArchiveSetup{1, 40}, ArchiveSetup{2, 40, Xr4DiskCacheFormat::SERVER_COMPRESSED}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(40));
    const Bytes container = WriteContainer(Compression::STORED, BytesOf("stored"));
    std::vector<uint32_t> crcs(40, Crc32Of(container));
    harness.m_owner.SetIndex(2, IndexDescriptionOf(40, crcs));
    zun::Xr4DiskCache& cache = harness.Start(true);
    const vmk::shared_ptr<const Xr4Index> index1 = harness.m_owner.GetReadyIndex(1);
    const vmk::shared_ptr<const Xr4Index> index2 = harness.m_owner.GetReadyIndex(2);
    for (int32_t group = 0; group < 40; ++group) {
        ASSERT_TRUE(cache.QueueWrite(1, group, PacketOf(SampleContent(500, uint32_t(group))),
                                     index1->GetGroupVersion(uint32_t(group)),
                                     int32_t(index1->GetGroupCrc(uint32_t(group))), Xr4DiskCacheFormat::ZLIB_COMPRESSED));
        ASSERT_TRUE(cache.QueueWrite(2, group, PacketOf(container), index2->GetGroupVersion(uint32_t(group)),
                                     int32_t(crcs[uint64_t(group)]), Xr4DiskCacheFormat::SERVER_COMPRESSED));
    }
    // Reads are more urgent than writes: they are queued once the writes
    // have landed.
    const auto writeDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    const auto allPresent = [&] {
        for (int32_t group = 0; group < 40; ++group) {
            if (cache.GetGroupState(1, group) != Status::STATE_PRESENT ||
                cache.GetGroupState(2, group) != Status::STATE_PRESENT) {
                return false;
            }
        }
        return true;
    };
    while (!allPresent() && std::chrono::steady_clock::now() < writeDeadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(allPresent());
    for (int32_t group = 0; group < 40; ++group) {
        ASSERT_TRUE(cache.QueueRead(1, group, *index1, Xr4DiskCacheFormat::ZLIB_COMPRESSED, Priority::LOW, true, false));
        ASSERT_TRUE(
            cache.QueueRead(2, group, *index2, Xr4DiskCacheFormat::SERVER_COMPRESSED, Priority::HIGH, true, false));
    }
    std::vector<Xr4DiskCacheResult> results;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    while (results.size() < 80 && std::chrono::steady_clock::now() < deadline) {
        std::vector<Xr4DiskCacheResult> more = harness.Results();
        std::move(more.begin(), more.end(), std::back_inserter(results));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(results.size(), 80u);
    for (const Xr4DiskCacheResult& result : results) {
        ASSERT_EQ(result.m_status, Xr4DiskCacheResult::STATUS_FOUND) << result.m_archive << "/" << result.m_group;
        EXPECT_EQ(BytesOfPacket(*result.m_packet),
                  result.m_archive == 1 ? SampleContent(500, uint32_t(result.m_group)) : BytesOf("stored"));
    }
    harness.Stop();
}

// A child process writing rows is killed with SIGKILL. The database it
// leaves either checks as intact with every row it had committed, or is
// found damaged and created again; no row is ever served with wrong bytes.
TEST_F(Xr4DiskCacheTest, KilledWriterLeavesNothingWrongToServe)
{
    constexpr int32_t GROUPS = 4000;
    Harness harness({ArchiveSetup{1, GROUPS}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(GROUPS));
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(reports[0]);
        harness.Start();
        // Batches of writes, each committed before it is reported; the
        // writer goes on until it is killed.
        for (int32_t round = 0;; ++round) {
            const int32_t first = (round * 16) % GROUPS;
            for (int32_t group = first; group < first + 16; ++group) {
                harness.Cache().QueueWrite(1, group, PacketOf(SampleContent(2000, uint32_t(group))), 10 + group,
                                           0x100 + group, Xr4DiskCacheFormat::ZLIB_COMPRESSED);
            }
            while (harness.Cache().RunRound(Xr4DiskCache::THREAD_NUMBER, false)) {
            }
            const int32_t done = first + 16;
            if (write(reports[1], &done, sizeof(done)) != sizeof(done)) {
                _exit(3);
            }
        }
    }
    close(reports[1]);
    // Kill after a few hundred committed batches, in the middle of the next.
    int32_t committedEnd = 0;
    int batches = 0;
    while (batches < 300 && read(reports[0], &committedEnd, sizeof(committedEnd)) == sizeof(committedEnd)) {
        ++batches;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(reports[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer must have been killed, status " << status;
    ASSERT_EQ(batches, 300);
    // 300 batches of 16 wrapped around the 4000 groups: all were written.
    bool intact;
    {
        Database database(harness.DatabasePath(1), SQLITE_OPEN_READONLY);
        ASSERT_TRUE(database.IsOpen());
        intact = database.Query("PRAGMA integrity_check") == "ok";
    }
    harness.Start();
    int32_t served = 0;
    for (int32_t group = 0; group < GROUPS; ++group) {
        const Xr4DiskCacheResult result = harness.Read(1, group);
        if (result.m_status == Xr4DiskCacheResult::STATUS_FOUND) {
            ASSERT_EQ(BytesOfPacket(*result.m_packet), SampleContent(2000, uint32_t(group))) << group;
            ++served;
        } else if (intact) {
            ADD_FAILURE() << "group " << group << " was committed before the kill";
        }
    }
    RecordProperty("intact", intact ? 1 : 0);
    RecordProperty("served", served);
}

} // namespace
