// The world as the client's archive loader sees it: fetched from the
// content-server peer into an empty cache folder, and read offline from the
// cache files the writer made. Either way every archive the loading stage
// opens comes in whole, with the files it reads by id and by name.
#include "tests/support/world/CacheFileWriter.h"
#include "tests/support/world/TestWorld.h"

#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/contentserver/ContentServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::DataStatus;
using zun::testcontent::Bytes;
using zun::testcontent::ContentServer;
using zun::testcontent::TestWorld;
using zun::testcontent::WriteCacheFiles;
using zun::testing_support::TemporaryDirectory;

// The loading stage's open flags (drop packed, drop unpacked) per archive.
std::pair<bool, bool> FlagsOf(int32_t archive)
{
    switch (archive) {
    case 2:
    case 13:
        return {true, false};
    case 5:
    case 6:
    case 17:
        return {true, true};
    default:
        return {false, true};
    }
}

class WorldRun {
public:
    WorldRun(const std::string& folder, const std::string& host) : m_host(host)
    {
        Xr4RemoteLoader::Settings settings;
        settings.m_net.m_reconnectPauseMs = 50;
        settings.m_masterIndexWaitMs = 2000;
        m_pLoader = std::make_unique<Xr4RemoteLoader>(settings);
        const char* hosts[] = {m_host.c_str(), nullptr};
        m_startError = m_pLoader->Start(folder.c_str(), hosts);
        for (int32_t id : TestWorld::ArchiveIds()) {
            int32_t error = -1;
            const auto [dropPacked, dropUnpacked] = FlagsOf(id);
            vmk::shared_ptr<Xr4>* pSlot = m_pLoader->OpenArchive(id, dropPacked, dropUnpacked, true, &error);
            EXPECT_EQ(error, 0) << id;
            if (pSlot != nullptr) {
                m_archives[id] = *pSlot;
            }
        }
    }
    ~WorldRun() { m_pLoader->Stop(); }

    template <class Predicate>
    bool Pump(Predicate predicate)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            m_pLoader->Update();
            if (predicate()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Every index in and every group of every archive unpacked.
    bool LoadEverything()
    {
        return Pump([&] {
            for (auto& [id, pArchive] : m_archives) {
                if (!pArchive->HasIndex() || pArchive->RequestAllGroups() != DataStatus::READY) {
                    return false;
                }
            }
            return true;
        });
    }

    Xr4& Archive(int32_t id) { return *m_archives.at(id); }
    int32_t StartError() const { return m_startError; }

private:
    std::string m_host;
    std::unique_ptr<Xr4RemoteLoader> m_pLoader;
    std::map<int32_t, vmk::shared_ptr<Xr4>> m_archives;
    int32_t m_startError = 0;
};

Bytes FileOf(Xr4& archive, int32_t group, int32_t file, const Xr4Key* pKey = nullptr)
{
    vmk::shared_ptr<CheckedPacket> bytes;
    if (archive.GetFile(bytes, group, file, pKey, true) != DataStatus::READY) {
        return {};
    }
    return Bytes(bytes->GetData() + bytes->GetPos(), bytes->GetData() + bytes->GetSize());
}

// What the loading stage reads, checked against the world's own builders.
void ExpectLoadingContent(WorldRun& run, const TestWorld& world)
{
    // The graphics defaults, by id; their eleven sprite groups exist.
    vmk::shared_ptr<CheckedPacket> defaults;
    ASSERT_EQ(run.Archive(17).GetFileById(defaults, 3, true), DataStatus::READY);
    CheckedPacket& packet = *defaults;
    EXPECT_EQ(packet.GetUInt8(), 1);
    EXPECT_EQ(packet.GetUInt24(), TestWorld::GRAPHICS_DEFAULTS_VALUE);
    EXPECT_EQ(packet.GetUInt8(), 2);
    for (int i = 0; i < 11; ++i) {
        const int32_t group = packet.GetBigSmart();
        EXPECT_NE(run.Archive(8).FindGroup(group), nullptr) << group;
    }
    EXPECT_EQ(packet.GetUInt8(), 0);
    EXPECT_FALSE(packet.HasFailed());

    // The minimap's sprite items hold every index the drawing takes: the
    // compass, two markers, seven dots, the edge arrow.
    const auto setOf = [&](int32_t item) {
        return Sprite32::LoadSet(run.Archive(8), TestWorld::FIRST_DEFAULTS_SPRITE_GROUP + item, 0);
    };
    EXPECT_EQ(setOf(TestWorld::MINIMAP_COMPASS_ITEM).size(), 1u);
    EXPECT_GE(setOf(TestWorld::MINIMAP_MARKERS_ITEM).size(), 2u);
    EXPECT_GE(setOf(TestWorld::MINIMAP_DOTS_ITEM).size(), 7u);
    EXPECT_GE(setOf(TestWorld::MINIMAP_EDGE_ARROW_ITEM).size(), 1u);
    // The minimap's and the compass's outlines: a row without a
    // transparent pixel would be drawn across its whole width, so every
    // row has some, and the corners are opaque.
    for (const auto [group, size] : {std::pair{TestWorld::MINIMAP_OUTLINE_GROUP, TestWorld::MINIMAP_SIZE},
                                     std::pair{TestWorld::COMPASS_OUTLINE_GROUP, TestWorld::COMPASS_SIZE}}) {
        const vmk::shared_ptr<Sprite32> pOutline = Sprite32::Load(run.Archive(8), group, 0);
        ASSERT_NE(pOutline, nullptr) << group;
        ASSERT_EQ(pOutline->GetWidth(), size);
        ASSERT_EQ(pOutline->GetHeight(), size);
        const uint32_t* pPixels = pOutline->GetPixels();
        for (int32_t row = 0; row < size; ++row) {
            const uint32_t* pRow = pPixels + size_t(row) * size_t(size);
            EXPECT_NE(std::find(pRow, pRow + size, 0u), pRow + size) << group << " row " << row;
        }
        EXPECT_NE(pPixels[0], 0u) << group;
        EXPECT_NE(pPixels[size_t(size) * size_t(size) - 1], 0u) << group;
    }

    // Files by name: the chat-text table, the title picture, the fonts.
    const int32_t huffman = run.Archive(10).GetGroupId("huffman");
    ASSERT_GE(huffman, 0);
    EXPECT_EQ(FileOf(run.Archive(10), huffman, 0), Bytes(256, 8));
    EXPECT_GE(run.Archive(10).GetGroupId("titlewide.png"), 0);
    for (const std::string& name : TestWorld::FontNames()) {
        EXPECT_GE(run.Archive(8).GetGroupId(name), 0) << name;
        EXPECT_GE(run.Archive(13).GetGroupId(name), 0) << name;
    }
    const int32_t radio = run.Archive(8).GetGroupId("options_radio_buttons");
    ASSERT_GE(radio, 0);
    EXPECT_EQ(run.Archive(8).GetFileId(radio, "6"), 3);
    EXPECT_GE(run.Archive(19).GetGroupId("details"), 0);

    // Every file of every archive as the world built it (the map's
    // location groups under their squares' keys).
    for (const auto& [id, builder] : world.Archives()) {
        for (const auto& [group, content] : builder.Groups()) {
            const std::optional<Xr4Key> key = content.key ? std::optional<Xr4Key>(*content.key) : std::nullopt;
            for (const auto& file : content.files) {
                EXPECT_EQ(FileOf(run.Archive(id), group, file.id, key ? &*key : nullptr), file.bytes)
                    << "archive " << id << " group " << group << " file " << file.id;
            }
        }
    }
}

// The whole world, every container as served, stays small: a client's
// first run fetches all of it.
TEST(TestWorld, StaysUnderAMegabyte)
{
    const TestWorld world;
    size_t total = 0;
    for (const auto& entry : world.Containers()) {
        total += entry.second.size();
    }
    EXPECT_LT(total, size_t(1) << 20);
    // The map's squares each have their terrain, locations and environment.
    for (int32_t x = TestWorld::FIRST_SQUARE; x < TestWorld::FIRST_SQUARE + TestWorld::SQUARE_COUNT; ++x) {
        for (int32_t z = TestWorld::FIRST_SQUARE; z < TestWorld::FIRST_SQUARE + TestWorld::SQUARE_COUNT; ++z) {
            const std::string square = std::to_string(x) + "_" + std::to_string(z);
            for (const char* prefix : {"m", "l", "e"}) {
                bool found = false;
                for (const auto& [group, content] : world.Archives().at(5).Groups()) {
                    found |= content.name == prefix + square;
                }
                EXPECT_TRUE(found) << prefix << square;
            }
        }
    }
}

TEST(TestWorld, ServedByTheContentServerPeer)
{
    const TestWorld world;
    ContentServer server;
    world.Serve(server);
    TemporaryDirectory directory;
    WorldRun run(directory.Path(), server.GetHost());
    ASSERT_EQ(run.StartError(), 0);
    ASSERT_TRUE(run.LoadEverything());
    ExpectLoadingContent(run, world);
}

TEST(TestWorld, ReadOfflineFromTheWrittenCacheFiles)
{
    const TestWorld world;
    TemporaryDirectory directory;
    ASSERT_TRUE(WriteCacheFiles(directory.Path(), world.Containers()));
    std::string deadHost;
    {
        ContentServer gone;
        deadHost = gone.GetHost();
    }
    WorldRun run(directory.Path(), deadHost);
    ASSERT_EQ(run.StartError(), 0);
    ASSERT_TRUE(run.LoadEverything());
    ExpectLoadingContent(run, world);
}

TEST(TestWorld, CacheFilesRefuseKeysTheLayoutCannotHold)
{
    TemporaryDirectory directory;
    EXPECT_FALSE(WriteCacheFiles(directory.Path(), {{{2, 65535}, Bytes{0, 0, 0, 0, 1, 0}}}));
    EXPECT_FALSE(WriteCacheFiles(directory.Path(), {{{256, 0}, Bytes{0}}}));
    EXPECT_FALSE(WriteCacheFiles(directory.Path() + "/no/such/folder", {{{2, 0}, Bytes{0}}}));
}

} // namespace
