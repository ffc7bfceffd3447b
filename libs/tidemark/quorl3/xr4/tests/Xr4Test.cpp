#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"
#include "libs/tidemark/quorl3/xr4/Xr4Unload.h"
#include "libs/xr4/Xr4Log.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/GroupWriter.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace zun::testcontent;
using zun::CheckedPacket;
using zun::DataStatus;
using zun::tidemark::Xr4;
using zun::tidemark::Xr4FetchPriority;
using zun::tidemark::Xr4Key;
using zun::tidemark::Xr4Request;
using zun::tidemark::Xr4RequestKey;
using PacketPtr = vmk::shared_ptr<CheckedPacket>;

std::vector<std::string> g_warnings;

constexpr int32_t ARCHIVE = 7;
const XteaKey KEY = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};

std::string Text(const PacketPtr& packet)
{
    return std::string(packet->GetData(), packet->GetData() + packet->GetSize());
}

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class Xr4Archive : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previous = zun::SetXr4LogSink([](const char* message) { g_warnings.emplace_back(message); });
    }
    void TearDown() override { zun::SetXr4LogSink(m_previous); }

    // Serves the archive and decodes its index.
    Xr4* Load(const ArchiveBuilder& builder, bool discardPacked = false, bool discardUnpacked = false)
    {
        m_loader.AddArchive(ARCHIVE, builder);
        return OpenLoaded(discardPacked, discardUnpacked);
    }

    // Serves the given containers under an index that lists their CRCs (a
    // CRC of 0 with version 0 stays unchecked).
    Xr4* LoadContainers(IndexDescription index, const std::map<int32_t, Bytes>& containers)
    {
        for (IndexGroup& group : index.groups) {
            const auto found = containers.find(group.id);
            if (found != containers.end()) {
                m_loader.SetContainer(ARCHIVE, group.id, found->second);
                if (group.crc != 0 || group.version != 0) {
                    group.crc = Crc32Of(found->second);
                }
            }
        }
        m_loader.SetContainer(255, ARCHIVE, WriteIndexContainer(index));
        return OpenLoaded(false, false);
    }

    Xr4* OpenLoaded(bool discardPacked, bool discardUnpacked)
    {
        m_loader.SetMasterIndexFromIndexes();
        const bool immediate = m_immediate;
        m_loader.SetImmediate(true);
        Xr4* pArchive = m_loader.Open(ARCHIVE, discardPacked, discardUnpacked);
        m_loader.Update();
        m_loader.SetImmediate(immediate);
        EXPECT_TRUE(pArchive->HasIndex());
        return pArchive;
    }

    void SetImmediate(bool immediate)
    {
        m_immediate = immediate;
        m_loader.SetImmediate(immediate);
    }

    MemoryLoader m_loader;
    bool m_immediate = true;
    zun::Xr4LogSink m_previous = nullptr;
};

TEST_F(Xr4Archive, EveryCompressionSplitsGroupsIntoTheirFiles)
{
    // Group g holds files 0, 2 and 5 (holes at 1, 3, 4), cut into `chunks`.
    const std::vector<uint32_t> chunkCounts = {1, 3, 0};
    ArchiveBuilder builder;
    int32_t group = 0;
    for (const Compression compression : ALL_COMPRESSIONS) {
        for (const uint32_t chunks : chunkCounts) {
            builder.AddFile(group, 0, SampleContent(700, uint32_t(group)));
            builder.AddFile(group, 2, BytesOf("two"));
            builder.AddFile(group, 5, SampleContent(2000, uint32_t(group + 100)));
            builder.Group(group).compression = compression;
            builder.Group(group).chunks = chunks;
            ++group;
        }
    }
    Xr4* pArchive = Load(builder);
    group = 0;
    for (const Compression compression : ALL_COMPRESSIONS) {
        for (const uint32_t chunks : chunkCounts) {
            SCOPED_TRACE(std::string(CompressionName(compression)) + " in " + std::to_string(chunks) + " chunks");
            for (const int32_t file : {0, 2, 5}) {
                PacketPtr bytes;
                ASSERT_EQ(pArchive->GetFile(bytes, group, file), DataStatus::READY);
                EXPECT_EQ(bytes->GetPos(), 0u);
                // No chunks: every file is empty.
                const size_t position = file == 0 ? 0 : file == 2 ? 1 : 2;
                EXPECT_EQ(Text(bytes), chunks == 0 ? "" : Text(builder.Group(group).files[position].bytes));
            }
            PacketPtr none;
            EXPECT_EQ(pArchive->GetFile(none, group, 1), DataStatus::MISSING);
            EXPECT_EQ(pArchive->GetFile(none, group, 6), DataStatus::MISSING);
            EXPECT_EQ(m_loader.GetDeliveries(ARCHIVE, group), 1);
            ++group;
        }
    }
}

// The files of a taken group, by id, as text; ids without a file are left out.
std::map<int32_t, std::string> TakenTexts(const zun::tidemark::Xr4GroupFiles& taken)
{
    std::map<int32_t, std::string> texts;
    for (size_t id = 0; id < taken.m_files.size(); ++id) {
        const zun::tidemark::Xr4GroupFiles::Range& range = taken.m_files[id];
        if (range.m_exists) {
            texts[int32_t(id)] = std::string(taken.m_bytes.GetData() + range.m_start,
                                             taken.m_bytes.GetData() + range.m_end);
        }
    }
    return texts;
}

TEST_F(Xr4Archive, AOneChunkGroupIsTakenWholeWithoutAPacketPerFile)
{
    const std::map<int32_t, std::string> expected = {{0, "zero"}, {2, ""}, {5, "five!"}};
    for (const Compression compression : ALL_COMPRESSIONS) {
        SCOPED_TRACE(CompressionName(compression));
        ArchiveBuilder builder;
        for (const auto& [file, text] : expected) {
            builder.AddFile(0, file, BytesOf(text.c_str()));
        }
        builder.Group(0).compression = compression;
        builder.Group(0).chunks = 1;
        MemoryLoader loader;
        loader.AddArchive(ARCHIVE, builder);
        loader.SetMasterIndexFromIndexes();
        Xr4* pArchive = loader.Open(ARCHIVE, false, true);
        loader.Update();
        for (int pass = 0; pass < 2; ++pass) {
            zun::tidemark::Xr4GroupFiles taken;
            ASSERT_EQ(pArchive->TakeGroupFiles(taken, 0), DataStatus::READY);
            EXPECT_EQ(taken.m_files.size(), 6u);
            EXPECT_EQ(TakenTexts(taken), expected);
            // The archive holds no file afterwards, as after GetFile of each.
            for (const zun::tidemark::Xr4FileEntry& file : pArchive->FindGroup(0)->m_files) {
                EXPECT_FALSE(file.m_pBytes);
            }
        }
        // The packed bytes stayed: unpacked twice, delivered once.
        EXPECT_EQ(loader.GetDeliveries(ARCHIVE, 0), 1);
        zun::tidemark::Xr4GroupFiles none;
        EXPECT_EQ(pArchive->TakeGroupFiles(none, 1), DataStatus::MISSING);
    }
}

TEST_F(Xr4Archive, GroupsThatDoNotComeInOnePieceAreLeftToGetFile)
{
    const struct {
        const char* name;
        uint32_t chunks;
        bool singleFile;
        bool discardUnpacked;
        bool heldBefore;
    } cases[] = {
        {"several chunks", 3, false, true, false},
        {"a single file", 1, true, true, false},
        {"an archive that keeps its files", 1, false, false, false},
        {"a file already held", 1, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveBuilder builder;
        builder.AddFile(0, 0, BytesOf("zero"));
        if (!c.singleFile) {
            builder.AddFile(0, 1, BytesOf("one"));
        }
        builder.Group(0).chunks = c.chunks;
        MemoryLoader loader;
        loader.AddArchive(ARCHIVE, builder);
        loader.SetMasterIndexFromIndexes();
        Xr4* pArchive = loader.Open(ARCHIVE, false, c.discardUnpacked);
        loader.Update();
        PacketPtr kept;
        if (c.heldBefore) {
            ASSERT_EQ(pArchive->GetFile(kept, 0, 0, nullptr, true), DataStatus::READY);
        }
        zun::tidemark::Xr4GroupFiles taken;
        EXPECT_EQ(pArchive->TakeGroupFiles(taken, 0), nullptr);
        EXPECT_TRUE(taken.m_files.empty());
        PacketPtr bytes;
        ASSERT_EQ(pArchive->GetFile(bytes, 0, 0), DataStatus::READY);
        EXPECT_EQ(Text(bytes), "zero");
        EXPECT_EQ(loader.GetDeliveries(ARCHIVE, 0), 1);
    }
}

TEST_F(Xr4Archive, OnlyFileTakesTheWholeGroup)
{
    ArchiveBuilder builder;
    builder.AddFile(3, 5, BytesOf("all of it"));
    builder.Group(3).compression = Compression::BZIP2;
    Xr4* pArchive = Load(builder);
    vmk::vector<int32_t> ids;
    ASSERT_EQ(pArchive->GetFileIds(ids, 3), DataStatus::READY);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), std::vector<int32_t>{5});
    PacketPtr bytes;
    ASSERT_EQ(pArchive->GetFile(bytes, 3, 5), DataStatus::READY);
    EXPECT_EQ(Text(bytes), "all of it");
    EXPECT_EQ(pArchive->GetFile(bytes, 3, 0), DataStatus::MISSING);
}

struct SizeTableCase {
    std::string name;
    Bytes payload;
    bool ok;
};

Bytes Payload(const char* data, const std::vector<std::vector<int32_t>>& rows, int chunkCount = -1)
{
    Bytes out = BytesOf(data);
    AppendRawSizeTable(out, rows, chunkCount);
    return out;
}

TEST_F(Xr4Archive, SizeTablesThatDoNotAddUpFailTheGroup)
{
    const std::vector<SizeTableCase> cases = {
        {"pieces within the data", Payload("abcdef", {{2, 0}, {1, 0}}), true},
        {"pieces shorter than the data", Payload("abcdefgh", {{1, 1}}), true},
        {"a negative piece", Payload("abcd", {{2, -3}}), false},
        {"pieces beyond the data", Payload("ab", {{2, 1}}), false},
        {"pieces beyond the data in a later chunk", Payload("abcd", {{1, 1}, {1, 2}}), false},
        {"sums beyond 32 bits", Payload("abcd", {{0x7FFFFFFF, 0x7FFFFFFF}}), false},
        {"a table larger than the group", Payload("abcd", {{1, 1}}, 200), false},
        {"only the chunk count", Bytes{1}, false},
        {"nothing at all", Bytes{}, false},
    };
    IndexDescription index = DenseIndex(6, std::vector<uint32_t>(cases.size(), 2));
    std::map<int32_t, Bytes> containers;
    for (size_t i = 0; i < cases.size(); ++i) {
        index.groups[i].crc = 1;
        containers[int32_t(i)] = WriteContainer(Compression::STORED, cases[i].payload);
    }
    Xr4* pArchive = LoadContainers(index, containers);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        g_warnings.clear();
        PacketPtr bytes;
        const int32_t group = int32_t(i);
        EXPECT_EQ(pArchive->GetFile(bytes, group, 0), cases[i].ok ? DataStatus::READY : DataStatus::MISSING);
        if (cases[i].ok) {
            EXPECT_EQ(m_loader.GetDeliveries(ARCHIVE, group), 1);
            EXPECT_TRUE(g_warnings.empty());
        } else {
            // Dropped, fetched once more, then given up with a warning.
            EXPECT_EQ(m_loader.GetDeliveries(ARCHIVE, group), 2);
            ASSERT_EQ(g_warnings.size(), 1u);
            EXPECT_NE(g_warnings[0].find("Group " + std::to_string(group) + " of archive 7"), std::string::npos);
        }
    }
    PacketPtr first;
    PacketPtr second;
    ASSERT_EQ(pArchive->GetFile(first, 0, 0), DataStatus::READY);
    ASSERT_EQ(pArchive->GetFile(second, 0, 1), DataStatus::READY);
    EXPECT_EQ(Text(first), "abe");
    EXPECT_EQ(Text(second), "cdf");
}

TEST_F(Xr4Archive, OneChunkSizeTablesThatDoNotAddUpFailATakenGroup)
{
    const std::vector<SizeTableCase> cases = {
        {"pieces within the data", Payload("abcdef", {{2, 1}}), true},
        {"pieces shorter than the data", Payload("abcdefgh", {{1, 1}}), true},
        {"a negative piece", Payload("abcd", {{2, -3}}), false},
        {"pieces beyond the data", Payload("ab", {{2, 1}}), false},
        {"sums beyond 32 bits", Payload("abcd", {{0x7FFFFFFF, 0x7FFFFFFF}}), false},
        {"a table larger than the group", Bytes{0, 0, 0, 1, 1}, false},
        {"only the chunk count", Bytes{1}, false},
    };
    IndexDescription index = DenseIndex(6, std::vector<uint32_t>(cases.size(), 2));
    for (size_t i = 0; i < cases.size(); ++i) {
        m_loader.SetContainer(ARCHIVE, int32_t(i), WriteContainer(Compression::STORED, cases[i].payload));
        index.groups[i].crc = Crc32Of(WriteContainer(Compression::STORED, cases[i].payload));
    }
    m_loader.SetContainer(255, ARCHIVE, WriteIndexContainer(index));
    Xr4* pArchive = OpenLoaded(false, true);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int32_t group = int32_t(i);
        zun::tidemark::Xr4GroupFiles taken;
        EXPECT_EQ(pArchive->TakeGroupFiles(taken, group), cases[i].ok ? DataStatus::READY : DataStatus::MISSING);
        EXPECT_EQ(m_loader.GetDeliveries(ARCHIVE, group), cases[i].ok ? 1 : 2);
    }
    zun::tidemark::Xr4GroupFiles taken;
    ASSERT_EQ(pArchive->TakeGroupFiles(taken, 0), DataStatus::READY);
    EXPECT_EQ(TakenTexts(taken), (std::map<int32_t, std::string>{{0, "ab"}, {1, "cde"}}));
}

TEST_F(Xr4Archive, AGroupThatFailsToUnpackIsFetchedOnceMoreThenMissing)
{
    SetImmediate(false);
    Bytes broken = WriteContainer(Compression::GZIP, BytesOf("some group"));
    broken[9] = 0; // not a gzip member
    IndexDescription index = DenseIndex(6, {1});
    index.groups[0].crc = 1;
    Xr4* pArchive = LoadContainers(index, {{0, broken}});

    PacketPtr bytes;
    EXPECT_EQ(pArchive->GetFile(bytes, 0, 0), DataStatus::NOTLOADED);
    m_loader.Update();
    EXPECT_EQ(pArchive->GetFile(bytes, 0, 0), DataStatus::NOTLOADED); // dropped, asked again
    EXPECT_TRUE(g_warnings.empty());
    m_loader.Update();
    EXPECT_EQ(pArchive->GetFile(bytes, 0, 0), DataStatus::MISSING);
    ASSERT_EQ(g_warnings.size(), 1u);
    // Missing from now on, without asking again.
    m_loader.Update();
    EXPECT_EQ(pArchive->GetFile(bytes, 0, 0), DataStatus::MISSING);
    EXPECT_EQ(pArchive->RequestGroup(0), DataStatus::MISSING);
    EXPECT_EQ(m_loader.GetDeliveries(ARCHIVE, 0), 2);
    EXPECT_TRUE(m_loader.GetRequests().IsEmpty());
    EXPECT_EQ(g_warnings.size(), 1u);
}

TEST_F(Xr4Archive, AGroupDamagedOnTheWayRecoversWhenFetchedAgain)
{
    SetImmediate(false);
    const Bytes good = WriteContainer(Compression::LZMA, BytesOf("fine the second time"));
    Bytes broken = good;
    broken[5] ^= 0x7F; // the declared length
    IndexDescription index = DenseIndex(6, {1});
    index.groups[0].version = 0; // unchecked: both copies are delivered
    Xr4* pArchive = LoadContainers(index, {{0, broken}});
    PacketPtr bytes;
    EXPECT_EQ(pArchive->GetFile(bytes, 0, 0), DataStatus::NOTLOADED);
    m_loader.Update();
    m_loader.SetContainer(ARCHIVE, 0, good);
    EXPECT_EQ(pArchive->GetFile(bytes, 0, 0), DataStatus::NOTLOADED);
    m_loader.Update();
    ASSERT_EQ(pArchive->GetFile(bytes, 0, 0), DataStatus::READY);
    EXPECT_EQ(Text(bytes), "fine the second time");
    EXPECT_TRUE(g_warnings.empty());
}

TEST_F(Xr4Archive, XteaGroupsDecipherWithTheirKey)
{
    ArchiveBuilder builder;
    int32_t group = 0;
    for (const Compression compression : ALL_COMPRESSIONS) {
        // Sizes that leave a tail shorter than a block after the header.
        builder.AddFile(group, 0, SampleContent(1003, uint32_t(group)));
        builder.Group(group).compression = compression;
        builder.Group(group).key = KEY;
        ++group;
    }
    builder.AddFile(group, 0, BytesOf("first")).AddFile(group, 1, SampleContent(333, 9));
    builder.Group(group).key = KEY;
    builder.Group(group).chunks = 2;
    const int32_t multiFile = group;
    builder.AddFile(multiFile + 1, 0, BytesOf("plain"));
    Xr4* pArchive = Load(builder);

    for (int32_t id = 0; id <= multiFile; ++id) {
        SCOPED_TRACE(id);
        for (size_t file = 0; file < builder.Group(id).files.size(); ++file) {
            PacketPtr bytes;
            ASSERT_EQ(pArchive->GetFile(bytes, id, int32_t(file), &KEY), DataStatus::READY);
            EXPECT_EQ(Text(bytes), Text(builder.Group(id).files[file].bytes));
        }
    }
    // A group that is not enciphered reads the same with an all-zero key.
    const Xr4Key zero{};
    PacketPtr bytes;
    ASSERT_EQ(pArchive->GetFile(bytes, multiFile + 1, 0, &zero), DataStatus::READY);
    EXPECT_EQ(Text(bytes), "plain");
}

TEST_F(Xr4Archive, AnEncipheredGroupWithoutItsKeyIsMissing)
{
    ArchiveBuilder builder;
    builder.AddFile(0, 0, SampleContent(500, 1));
    builder.Group(0).key = KEY;
    builder.AddFile(1, 0, SampleContent(500, 2));
    builder.Group(1).key = KEY;
    Xr4* pArchive = Load(builder);
    const Xr4Key zero{};
    PacketPtr bytes;
    EXPECT_EQ(pArchive->GetFile(bytes, 0, 0), DataStatus::MISSING);
    EXPECT_EQ(pArchive->GetFile(bytes, 1, 0, &zero), DataStatus::MISSING);
    EXPECT_EQ(g_warnings.size(), 2u);
}

// Packed bytes that someone else still holds (the loader's threads, while
// they write them to the cache) are deciphered in a copy; a sole holder's are
// deciphered in place, once.
TEST_F(Xr4Archive, DeciphersInPlaceOnlyAsTheSoleHolder)
{
    ArchiveBuilder builder;
    builder.AddFile(0, 0, SampleContent(800, 3));
    builder.Group(0).key = KEY;
    const Bytes enciphered = builder.GroupContainer(0);
    SetImmediate(false);
    Xr4* pArchive = Load(builder, false, true);
    PacketPtr bytes;
    EXPECT_EQ(pArchive->GetFile(bytes, 0, 0, &KEY), DataStatus::NOTLOADED);
    m_loader.Update();

    PacketPtr held = pArchive->FindGroup(0)->m_pPacked;
    ASSERT_TRUE(held);
    ASSERT_EQ(pArchive->GetFile(bytes, 0, 0, &KEY), DataStatus::READY);
    EXPECT_EQ(Text(bytes), Text(builder.Group(0).files[0].bytes));
    EXPECT_EQ(Bytes(held->GetData(), held->GetData() + held->GetSize()), enciphered);
    EXPECT_TRUE(pArchive->FindGroup(0)->m_needsDeciphering);

    held.reset();
    ASSERT_EQ(pArchive->GetFile(bytes, 0, 0, &KEY), DataStatus::READY);
    EXPECT_EQ(Text(bytes), Text(builder.Group(0).files[0].bytes));
    EXPECT_FALSE(pArchive->FindGroup(0)->m_needsDeciphering);
    const PacketPtr& packed = pArchive->FindGroup(0)->m_pPacked;
    EXPECT_NE(Bytes(packed->GetData(), packed->GetData() + packed->GetSize()), enciphered);
    // The bytes were handed out: the next request unpacks again, without
    // deciphering twice.
    ASSERT_EQ(pArchive->GetFile(bytes, 0, 0, &KEY), DataStatus::READY);
    EXPECT_EQ(Text(bytes), Text(builder.Group(0).files[0].bytes));
    EXPECT_EQ(m_loader.GetDeliveries(ARCHIVE, 0), 1);
}

TEST_F(Xr4Archive, IdsOutsideTheIndexAreMissing)
{
    ArchiveBuilder builder;
    builder.AddFile(0, 0, BytesOf("a")).AddFile(0, 2, BytesOf("b"));
    builder.AddFile(2, 0, BytesOf("c"));
    Xr4* pArchive = Load(builder);
    const struct {
        int32_t group;
        int32_t file;
    } cases[] = {{-1, 0}, {1, 0}, {3, 0}, {1000000, 0}, {0, -1}, {0, 1}, {0, 3}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.file);
        PacketPtr bytes;
        EXPECT_EQ(pArchive->GetFile(bytes, c.group, c.file), DataStatus::MISSING);
        EXPECT_FALSE(bytes);
    }
    EXPECT_EQ(pArchive->RequestGroup(1), DataStatus::MISSING);
    EXPECT_EQ(pArchive->GetGroupPercent(1), 0);
    EXPECT_TRUE(m_loader.GetRequests().IsEmpty());
}

TEST_F(Xr4Archive, BeforeItsIndexArrivesTheArchiveIsNotLoaded)
{
    m_loader.SetImmediate(false);
    Xr4* pArchive = m_loader.Open(ARCHIVE);
    PacketPtr bytes;
    vmk::vector<int32_t> ids;
    EXPECT_EQ(pArchive->GetFile(bytes, 0, 0), DataStatus::NOTLOADED);
    EXPECT_EQ(pArchive->GetFileById(bytes, 0), DataStatus::NOTLOADED);
    EXPECT_EQ(pArchive->GetGroupIds(ids), DataStatus::NOTLOADED);
    EXPECT_EQ(pArchive->GetFileIds(ids, 0), DataStatus::NOTLOADED);
    EXPECT_EQ(pArchive->GetIndexPercent(), 0);
    EXPECT_EQ(pArchive->GetArchivePercent(), 0);
}

TEST_F(Xr4Archive, DiscardFlags)
{
    const struct {
        const char* name;
        bool discardPacked;
        bool discardUnpacked;
        bool keep;
        int32_t deliveries;  // after two requests
        bool samePacket;     // both requests got the same packet
        bool entryKeepsBytes;
    } cases[] = {
        {"keep everything", false, false, false, 1, true, true},
        {"discard packed", true, false, false, 1, true, true},
        {"discard unpacked", false, true, false, 1, false, false},
        {"discard both", true, true, false, 2, false, false},
        {"discard both, keep asked", true, true, true, 1, true, true},
    };
    const int32_t archive = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveBuilder builder;
        builder.AddFile(0, 0, BytesOf("zero")).AddFile(0, 1, BytesOf("one"));
        MemoryLoader loader;
        loader.AddArchive(archive, builder);
        loader.SetMasterIndexFromIndexes();
        Xr4* pArchive = loader.Open(archive, c.discardPacked, c.discardUnpacked);
        loader.Update();
        PacketPtr first;
        PacketPtr second;
        ASSERT_EQ(pArchive->GetFile(first, 0, 1, nullptr, c.keep), DataStatus::READY);
        ASSERT_EQ(pArchive->GetFile(second, 0, 1, nullptr, c.keep), DataStatus::READY);
        EXPECT_EQ(Text(first), "one");
        EXPECT_EQ(Text(second), "one");
        EXPECT_EQ(loader.GetDeliveries(archive, 0), c.deliveries);
        EXPECT_EQ(first.get() == second.get(), c.samePacket);
        EXPECT_EQ(static_cast<bool>(pArchive->FindGroup(0)->m_files[1].m_pBytes), c.entryKeepsBytes);
        EXPECT_EQ(static_cast<bool>(pArchive->FindGroup(0)->m_pPacked), !c.discardPacked);
    }
}

TEST_F(Xr4Archive, FileById)
{
    ArchiveBuilder oneGroup;
    oneGroup.AddFile(0, 0, BytesOf("f0")).AddFile(0, 1, BytesOf("f1")).AddFile(0, 2, BytesOf("f2"));
    Xr4* pOneGroup = Load(oneGroup);
    PacketPtr bytes;
    ASSERT_EQ(pOneGroup->GetFileById(bytes, 2), DataStatus::READY);
    EXPECT_EQ(Text(bytes), "f2");
    EXPECT_EQ(pOneGroup->GetFileById(bytes, 3), DataStatus::MISSING);

    MemoryLoader other;
    ArchiveBuilder oneFileGroups;
    oneFileGroups.AddFile(0, 0, BytesOf("g0")).AddFile(4, 0, BytesOf("g4"));
    oneFileGroups.AddFile(5, 0, BytesOf("a")).AddFile(5, 1, BytesOf("b"));
    other.AddArchive(2, oneFileGroups);
    other.SetMasterIndexFromIndexes();
    Xr4* pGroups = other.Open(2);
    other.Update();
    ASSERT_EQ(pGroups->GetFileById(bytes, 4), DataStatus::READY);
    EXPECT_EQ(Text(bytes), "g4");
    EXPECT_EQ(pGroups->GetFileById(bytes, 3), DataStatus::MISSING);
    EXPECT_TRUE(g_warnings.empty());
    EXPECT_EQ(pGroups->GetFileById(bytes, 5), DataStatus::MISSING);
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_NE(g_warnings[0].find("ambiguous"), std::string::npos);
}

TEST_F(Xr4Archive, RequestsGoToTheLoaderWithTheIndexCrcAndVersion)
{
    ArchiveBuilder builder;
    builder.AddFile(1, 0, BytesOf("one"));
    builder.AddFile(4, 0, BytesOf("four"));
    builder.Group(4).version = 44;
    SetImmediate(false);
    Xr4* pArchive = Load(builder);

    EXPECT_EQ(pArchive->RequestGroup(4), DataStatus::NOTLOADED);
    const Xr4Request request = *m_loader.GetRequests().begin();
    EXPECT_EQ(request.m_key, (Xr4RequestKey{ARCHIVE, 4}));
    EXPECT_EQ(request.m_record.m_priority, Xr4FetchPriority::URGENT);
    EXPECT_EQ(request.m_record.m_crc, pArchive->GetGroupCrc(4));
    EXPECT_EQ(request.m_record.m_version, 44);
    EXPECT_EQ(pArchive->RequestAllGroups(), DataStatus::NOTLOADED);
    m_loader.Update();
    EXPECT_EQ(pArchive->RequestGroup(4), DataStatus::READY);
    EXPECT_EQ(pArchive->RequestAllGroups(), DataStatus::READY);
    EXPECT_EQ(pArchive->GetGroupPercent(4), 100);

    // MakeGroupUrgent moves a queued prefetch to the front.
    MemoryLoader other;
    other.SetImmediate(false);
    other.AddArchive(1, builder);
    other.SetMasterIndexFromIndexes();
    Xr4* pOther = other.Open(1);
    other.Update();
    other.Update();
    other.RequestAllGroups(1);
    pOther->MakeGroupUrgent(4);
    EXPECT_EQ(other.GetRequests().begin()->m_key, (Xr4RequestKey{1, 4}));
    EXPECT_EQ(other.GetRequests().begin()->m_record.m_priority, Xr4FetchPriority::URGENT);
}

TEST_F(Xr4Archive, ArchivePercentWeighsGroupsByTheirFiles)
{
    ArchiveBuilder builder;
    // 30000 files: 30000 x 1000 x 100 does not fit in 32 bits.
    for (int32_t file = 0; file < 30000; ++file) {
        builder.AddFile(0, file, {});
    }
    builder.Group(0).compression = Compression::STORED;
    builder.AddFile(1, 0, BytesOf("x"));
    Xr4* pArchive = Load(builder);
    EXPECT_EQ(pArchive->GetIndexPercent(), 100);
    EXPECT_EQ(pArchive->GetArchivePercent(), 0);
    // Delivered at once, yet answered NOTLOADED: the request is what it reports.
    EXPECT_EQ(pArchive->RequestGroup(1), DataStatus::NOTLOADED);
    EXPECT_EQ(pArchive->GetGroupPercent(1), 100);
    EXPECT_EQ(pArchive->GetArchivePercent(), 0); // 1 file of 30001
    EXPECT_EQ(pArchive->RequestAllGroups(), DataStatus::NOTLOADED);
    ASSERT_EQ(pArchive->RequestAllGroups(), DataStatus::READY);
    const int32_t percent = pArchive->GetArchivePercent();
    EXPECT_TRUE(percent == 99 || percent == 100) << percent;
}

TEST(Xr4Reader, LegacyReaderReadsAtThePosition)
{
    const Bytes gzip = WriteContainer(Compression::GZIP, BytesOf("compressed"));
    const Bytes stored = WriteContainer(Compression::STORED, BytesOf("stored"));
    for (const Bytes* pContainer : {&gzip, &stored}) {
        Bytes buffer = {9, 9, 9};
        AppendBytes(buffer, *pContainer);
        CheckedPacket container(buffer.data(), buffer.size());
        container.SetPos(3);
        CheckedPacket out(4);
        const zun::tidemark::Xr4UnpackResult result = Xr4::UnpackContainer(container, out);
        EXPECT_TRUE(result.m_ok);
        EXPECT_EQ(result.m_pPacket, &out);
        EXPECT_EQ(result.m_size, out.GetSize());
        EXPECT_EQ(std::string(out.GetData(), out.GetData() + out.GetSize()),
                  pContainer == &gzip ? "compressed" : "stored");
        if (pContainer == &stored) {
            EXPECT_EQ(container.GetPos(), 3u + 5u); // after the stored header
        }
    }
    // A stored length beyond the bytes fails instead of copying past them.
    const Bytes shortStored = {0, 0, 0, 0, 9, 1, 2};
    const Bytes noType = {0, 0};
    for (const Bytes* pBad : {&shortStored, &noType}) {
        CheckedPacket container(pBad->data(), pBad->size());
        CheckedPacket out(4);
        const zun::tidemark::Xr4UnpackResult result = Xr4::UnpackContainer(container, out);
        EXPECT_FALSE(result.m_ok);
        EXPECT_EQ(out.GetSize(), 0u);
    }
}

TEST(Xr4Reader, DecipherXteaCoversWholeBlocksOfTheRange)
{
    Bytes plain(5 + 24 + 5);
    for (size_t i = 0; i < plain.size(); ++i) {
        plain[i] = uint8_t(i * 7);
    }
    Bytes enciphered = plain;
    XteaEncipherContainer(enciphered, KEY);
    CheckedPacket packet(enciphered.data(), enciphered.size());
    packet.SetPos(11);
    Xr4::DecipherXtea(packet, KEY, 5, packet.GetSize());
    EXPECT_EQ(Bytes(packet.GetData(), packet.GetData() + packet.GetSize()), plain);
    EXPECT_EQ(packet.GetPos(), 11u);
    // A range beyond the packet changes nothing.
    Xr4::DecipherXtea(packet, KEY, 5, packet.GetSize() + 8);
    EXPECT_EQ(Bytes(packet.GetData(), packet.GetData() + packet.GetSize()), plain);
}

TEST_F(Xr4Archive, UnloadingDropsEveryGroupAndFileButKeepsTheIndex)
{
    ArchiveBuilder builder;
    builder.AddFile(0, 0, BytesOf("zero"), "first");
    builder.AddFile(0, 1, BytesOf("one"));
    builder.AddFile(3, 0, SampleContent(300, 3));
    Xr4* pArchive = Load(builder);
    PacketPtr kept;
    for (const int32_t group : {0, 3}) {
        ASSERT_EQ(pArchive->GetFile(kept, group, 0), DataStatus::READY);
        EXPECT_TRUE(pArchive->IsGroupHeld(group));
    }
    const int32_t deliveries = m_loader.GetDeliveries(ARCHIVE, 0);
    zun::tidemark::UnloadAllGroups(*pArchive);
    zun::tidemark::UnloadAllFiles(*pArchive);
    for (const int32_t group : {0, 3}) {
        EXPECT_FALSE(pArchive->IsGroupHeld(group));
    }
    // A caller's bytes outlive the unload; names still resolve.
    EXPECT_EQ(kept->GetSize(), 300u);
    EXPECT_EQ(pArchive->GetFileId(0, "first"), 0);
    // The next read asks the loader again and gets the same bytes.
    PacketPtr again;
    ASSERT_EQ(pArchive->GetFile(again, 0, 1), DataStatus::READY);
    EXPECT_EQ(Text(again), "one");
    EXPECT_EQ(m_loader.GetDeliveries(ARCHIVE, 0), deliveries + 1);
}

} // namespace
