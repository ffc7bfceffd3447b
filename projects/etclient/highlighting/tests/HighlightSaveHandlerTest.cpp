// The highlight files: what a save writes byte for byte, deletions, the
// reader's grammar and file-name dispatch, and saves that fail.

#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/highlighting/tests/HighlightTestHost.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace zun {
namespace {

using highlighttest::TestHighlightHost;

constexpr uint16_t KEEP = HighlightFlags::PERSIST | HighlightFlags::TILE_OUTLINE;
constexpr int32_t TILE_CATEGORY = int32_t(HighlightCategory::TILE);

class HighlightFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_directory.Path() + "/Highlights";
        m_host.m_folder = FilePath(m_folder.c_str());
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const
    {
        struct stat status {};
        return stat((m_folder + "/" + name).c_str(), &status) == 0;
    }
    void Write(const std::string& name, const std::string& text)
    {
        mkdir(m_folder.c_str(), 0755);
        std::ofstream(m_folder + "/" + name, std::ios::binary) << text;
    }
    // A manager of its own reading the folder, as a new login does.
    std::unique_ptr<HighlightManager> Load(TestHighlightHost& host)
    {
        host.m_folder = FilePath(m_folder.c_str());
        auto pManager = std::make_unique<HighlightManager>(host);
        pManager->LoadAll();
        return pManager;
    }

    testing_support::TemporaryDirectory m_directory;
    std::string m_folder;
    TestHighlightHost m_host;
    HighlightManager m_manager{m_host};
};

TEST_F(HighlightFilesTest, ATileSquaresFileIsWrittenByteForByte)
{
    m_manager.SetChannel(TILE_CATEGORY, 5, 1, 1, 0, KEEP);
    m_manager.AddTile(game::Coord{0, 138, 212}, 5, false, false);
    m_manager.SaveAll();
    EXPECT_EQ(Read("2_3.thl"), "5\n{\n    0,10,20\n}\n");
    EXPECT_EQ(m_manager.GetSaveHandler().GetDirtyCount(TILE_CATEGORY), 0);
    EXPECT_TRUE(m_manager.GetSaveHandler().GetQueue(TILE_CATEGORY).empty());
}

TEST_F(HighlightFilesTest, EveryPersistedChannelHasItsBlockEvenWhenEmpty)
{
    m_manager.SetChannel(TILE_CATEGORY, 5, 1, 1, 0, KEEP);
    m_manager.SetChannel(TILE_CATEGORY, 6, 1, 1, 0, KEEP);
    m_manager.SetChannel(TILE_CATEGORY, 7, 1, 1, 0, HighlightFlags::TILE_OUTLINE);
    m_manager.AddTile(game::Coord{1, 64, 64}, 6, false, false);
    m_manager.AddTile(game::Coord{1, 65, 64}, 7, false, false);
    m_manager.SaveAll();
    EXPECT_EQ(Read("1_1.thl"), "5\n{\n}\n6\n{\n    1,0,0\n}\n");
}

TEST_F(HighlightFilesTest, AnEmptiedQueuedSquareIsDeletedAndAnUnqueuedOneKept)
{
    m_manager.SetChannel(TILE_CATEGORY, 5, 1, 1, 0, KEEP);
    m_manager.AddTile(game::Coord{0, 138, 212}, 5, false, false);
    m_manager.SaveAll();
    Write("9_9.thl", "5\n{\n    0,1,1\n}\n");
    m_manager.RemoveTile(game::Coord{0, 138, 212}, 5, false);
    m_manager.SaveAll();
    EXPECT_FALSE(Exists("2_3.thl"));
    EXPECT_TRUE(Exists("9_9.thl")) << "never queued, so left as it was";
}

TEST_F(HighlightFilesTest, TypeAndPlayerFilesRoundTripAndNamesThatCannotBeReadBackAreLeftOut)
{
    m_manager.SetChannel(int32_t(HighlightCategory::NPC_TYPE), 7, 1, 1, 0, KEEP);
    m_manager.SetChannel(int32_t(HighlightCategory::PLAYER), 2, 1, 1, 0, KEEP);
    m_manager.AddNpcType(123, 7, false);
    m_manager.AddPlayer("Alice", 2, false);
    m_manager.AddPlayer("}", 2, false);
    m_manager.AddPlayer(" padded", 2, false);
    m_manager.AddPlayer("line\nbreak", 2, false);
    m_manager.SaveAll();
    EXPECT_EQ(Read("npc.hl"), "7\n{\n    123\n}\n");
    EXPECT_EQ(Read("player.hl"), "2\n{\n    Alice\n}\n");
    TestHighlightHost host;
    auto pLoaded = Load(host);
    EXPECT_TRUE(pLoaded->HasNpcType(123, 7));
    EXPECT_TRUE(pLoaded->HasPlayer("Alice", 2));
    EXPECT_EQ(pLoaded->GetPlayerTable().size(), 1u);
}

TEST_F(HighlightFilesTest, ObjectSquaresRoundTripThroughTheirOwnExtension)
{
    m_manager.SetChannel(int32_t(HighlightCategory::OBJ), 1, 1, 1, 0, KEEP);
    m_manager.AddObj(995, game::Coord{2, 3205, 3210}, 1, false, false);
    m_manager.SaveAll();
    EXPECT_EQ(Read("50_50.ohl"), "1\n{\n    2,5,10,995\n}\n");
    TestHighlightHost host;
    auto pLoaded = Load(host);
    EXPECT_TRUE(pLoaded->HasObj(995, game::Coord{2, 3205, 3210}.ToPacked(), 1, false));
}

TEST_F(HighlightFilesTest, TheReaderFollowsTheGrammar)
{
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        std::function<void(const HighlightManager&)> check;
    };
    const Case cases[] = {
        {"npc.hl: 123 read, abc skipped", "npc.hl", "7\n{\n    123\n    abc\n}\n",
         [](const HighlightManager& m) {
             EXPECT_TRUE(m.HasNpcType(123, 7));
             EXPECT_EQ(m.GetNpcTypeTable().size(), 1u);
         }},
        {"a first line of 40 loads nothing", "npc.hl", "40\n{\n    5\n}\n",
         [](const HighlightManager& m) { EXPECT_TRUE(m.GetNpcTypeTable().empty()); }},
        {"padded names are trimmed", "player.hl", "3\n{\n  \t Zed Two \t\n}\n",
         [](const HighlightManager& m) { EXPECT_TRUE(m.HasPlayer("Zed Two", 3)); }},
        {"CR LF files load whole", "loc.hl", "1\r\n{\r\n    77\r\n}\r\n2\r\n{\r\n    78\r\n}\r\n",
         [](const HighlightManager& m) {
             EXPECT_TRUE(m.HasLocType(77, 1));
             EXPECT_TRUE(m.HasLocType(78, 2));
         }},
        {"a missing { stops the file, keeping what was read", "obj.hl", "1\n{\n    5\n}\n2\n    6\n",
         [](const HighlightManager& m) {
             EXPECT_TRUE(m.HasObjType(5, 1));
             EXPECT_EQ(m.GetObjTypeTable().size(), 1u);
         }},
        {"digit runs past 32 bits are skipped", "obj.hl", "1\n{\n    99999999999\n    8\n}\n",
         [](const HighlightManager& m) {
             EXPECT_TRUE(m.HasObjType(8, 1));
             EXPECT_EQ(m.GetObjTypeTable().size(), 1u);
         }},
        {"tile lines out of range are skipped", "1_2.thl", "0\n{\n    4,1,1\n    0,64,1\n    3,63,0,9\n}\n",
         [](const HighlightManager& m) {
             EXPECT_EQ(m.GetTileSquare(2 * 100 + 1).size(), 1u);
             EXPECT_TRUE(m.HasTile(game::Coord{3, 64 + 63, 128}.ToPacked(), 0, false));
         }},
        {"12.thl is no square", "12.thl", "0\n{\n    0,1,1\n}\n",
         [](const HighlightManager& m) { EXPECT_EQ(m.GetTileSquare(12).size(), 0u); }},
        {"a_3.thl is no square", "a_3.thl", "0\n{\n    0,1,1\n}\n",
         [](const HighlightManager& m) {
             for (int32_t square = 0; square < 400; ++square) {
                 ASSERT_TRUE(m.GetTileSquare(square).empty());
             }
         }},
        {"a square outside the source map is no square", "100_0.thl", "0\n{\n    0,1,1\n}\n",
         [](const HighlightManager& m) { EXPECT_TRUE(m.GetTileInstance().empty()); }},
        {"a writer's leftover temporary file is ignored", "2_3.thl.tmp", "0\n{\n    0,1,1\n}\n",
         [](const HighlightManager& m) { EXPECT_TRUE(m.GetTileSquare(3 * 100 + 2).empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TemporaryDirectory directory;
        m_folder = directory.Path() + "/Highlights";
        Write(c.file, c.text);
        TestHighlightHost host;
        auto pLoaded = Load(host);
        c.check(*pLoaded);
    }
}

TEST_F(HighlightFilesTest, ALoadedSquareIsQueuedAgainOnlyForPersistedChannels)
{
    Write("2_3.thl", "5\n{\n    0,10,20\n}\n");
    TestHighlightHost host;
    host.m_folder = FilePath(m_folder.c_str());
    HighlightManager manager(host);
    manager.SetChannel(TILE_CATEGORY, 5, 1, 1, 0, KEEP);
    manager.LoadAll();
    EXPECT_TRUE(manager.HasTile(game::Coord{0, 138, 212}.ToPacked(), 5, false));
    EXPECT_EQ(manager.GetSaveHandler().GetQueue(TILE_CATEGORY).size(), 1u);
}

TEST_F(HighlightFilesTest, AReadOnlyFileIsRead)
{
    Write("npc.hl", "0\n{\n    4\n}\n");
    chmod((m_folder + "/npc.hl").c_str(), 0444);
    TestHighlightHost host;
    auto pLoaded = Load(host);
    EXPECT_TRUE(pLoaded->HasNpcType(4, 0));
}

TEST_F(HighlightFilesTest, AnOldFileSurvivesAWriterThatFailsAndTheSquareIsRetried)
{
    m_manager.SetChannel(TILE_CATEGORY, 5, 1, 1, 0, KEEP);
    m_manager.AddTile(game::Coord{0, 138, 212}, 5, false, false);
    m_manager.SaveAll();
    // The temporary file's name taken by a folder: the write cannot happen.
    mkdir((m_folder + "/2_3.thl.tmp").c_str(), 0755);
    m_manager.AddTile(game::Coord{0, 139, 212}, 5, false, false);
    m_manager.SaveAll();
    EXPECT_EQ(Read("2_3.thl"), "5\n{\n    0,10,20\n}\n") << "the last whole file stays";
    EXPECT_EQ(m_manager.GetSaveHandler().GetQueue(TILE_CATEGORY).size(), 1u);
    EXPECT_EQ(m_manager.GetSaveHandler().GetDirtyCount(TILE_CATEGORY), 1);
    rmdir((m_folder + "/2_3.thl.tmp").c_str());
    m_manager.SaveAll();
    const std::string text = Read("2_3.thl");
    EXPECT_NE(text.find("    0,10,20\n"), std::string::npos);
    EXPECT_NE(text.find("    0,11,20\n"), std::string::npos);
    EXPECT_TRUE(m_manager.GetSaveHandler().GetQueue(TILE_CATEGORY).empty());
}

TEST_F(HighlightFilesTest, NoFolderMeansNothingIsWrittenAndTheChangesWait)
{
    m_host.m_folder = FilePath();
    m_manager.SetChannel(TILE_CATEGORY, 5, 1, 1, 0, KEEP);
    m_manager.AddTile(game::Coord{0, 138, 212}, 5, false, false);
    m_manager.SaveAll();
    EXPECT_EQ(m_manager.GetSaveHandler().GetDirtyCount(TILE_CATEGORY), 1);
    m_host.m_folder = FilePath(m_folder.c_str());
    m_manager.SaveAll();
    EXPECT_EQ(Read("2_3.thl"), "5\n{\n    0,10,20\n}\n");
}

} // namespace
} // namespace zun
