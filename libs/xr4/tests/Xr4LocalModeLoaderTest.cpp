#include "libs/xr4/Xr4LocalModeLoader.h"

#include "libs/constants/EncodeType.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/caching/Xr4DiskFileFormat.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/content/GroupWriter.h"
#include "tests/support/content/IndexWriter.h"
#include "tests/support/content/PngWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::EncodeType;
using zun::Xr4Archive;
using zun::Xr4Index;
using zun::Xr4LocalModeLoader;
using zun::testcontent::AppendBig32;
using zun::testcontent::AppendBytes;
using zun::testcontent::Bytes;
using zun::testcontent::BytesOf;
using zun::testcontent::Compression;
using zun::testcontent::IndexDescription;
using zun::testcontent::IndexGroup;
using zun::testcontent::WriteContainer;

Bytes LoadedPacketBytes(const CheckedPacket& packet)
{
    return Bytes(packet.GetData(), packet.GetData() + packet.GetSize());
}

const std::vector<Bytes> THREE_FILES = {BytesOf("first"), BytesOf("second"), BytesOf("3rd")};

// Group 0: three files; group 1: one file; group 2: no data; group 3: a
// container that does not unpack.
class Xr4LocalModeLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_warnings.clear();
        m_previousSink = zun::SetXr4LogSink([](const char* message) { s_warnings.push_back(message); });
    }
    void TearDown() override { zun::SetXr4LogSink(m_previousSink); }

    Xr4LocalModeLoader Loader(const EncodeType* pEncodeType, const Bytes& oneFileGroup = BytesOf("single"))
    {
        m_archive.m_archiveId = 8;
        m_archive.m_pEncodeType = pEncodeType;
        IndexDescription description;
        description.protocol = 7;
        description.groups = {
            IndexGroup{0, 1, 1, 0, {{0, 0}, {1, 0}, {2, 0}}},
            IndexGroup{1, 2, 1, 0, {{0, 0}}},
            IndexGroup{2, 3, 1, 0, {{0, 0}}},
            IndexGroup{3, 4, 1, 0, {{0, 0}}},
        };
        const Bytes payload = zun::testcontent::WriteIndexPayload(description);
        CheckedPacket packet(payload.data(), payload.size());
        vmk::vector<vmk::vector<uint8_t>> containers(4);
        const Bytes group0 = WriteContainer(Compression::GZIP, zun::testcontent::WriteGroupPayload(THREE_FILES, 2));
        const Bytes group1 = WriteContainer(Compression::BZIP2, oneFileGroup);
        const Bytes broken = {2, 0, 0, 0, 50, 0, 0, 0, 10, 1, 2};
        containers[0].assign(group0.begin(), group0.end());
        containers[1].assign(group1.begin(), group1.end());
        containers[3].assign(broken.begin(), broken.end());
        return Xr4LocalModeLoader(&m_archive, Xr4Index(0, {}, packet), std::move(containers));
    }

    static inline std::vector<std::string> s_warnings;
    zun::Xr4LogSink m_previousSink = nullptr;
    Xr4Archive m_archive;
};

TEST_F(Xr4LocalModeLoaderTest, MultiFileGroupComesBackInTheDiskLayout)
{
    const Xr4LocalModeLoader loader = Loader(EncodeType::FromId(0));
    CheckedPacket group = loader.GetGroup(0);
    ASSERT_GT(group.GetSize(), 0u);
    EXPECT_EQ(group.GetData()[0], zun::Xr4DiskFileFormat::VERSION);
    for (uint32_t i = 0; i < 3; ++i) {
        group.SetPos(0);
        vmk::shared_ptr<CheckedPacket> file;
        ASSERT_TRUE(zun::Xr4DiskFileFormat::GetFile(group, i, file));
        EXPECT_EQ(LoadedPacketBytes(*file), THREE_FILES[i]);
    }
}

TEST_F(Xr4LocalModeLoaderTest, OneFileGroupIsTheBareFile)
{
    for (int32_t id : {0, 2, 4}) {
        const Xr4LocalModeLoader loader = Loader(EncodeType::FromId(id));
        EXPECT_EQ(LoadedPacketBytes(loader.GetGroup(1)), BytesOf("single")) << id;
    }
}

TEST_F(Xr4LocalModeLoaderTest, MippedPngIsConvertedToOneBlock)
{
    Bytes mipped = {1, 1};
    const Bytes png = zun::testcontent::WriteRgbaPng(2, 1, zun::testcontent::PatternPixels(2, 1, 10));
    AppendBig32(mipped, uint32_t(png.size()));
    AppendBytes(mipped, png);
    const Xr4LocalModeLoader loader = Loader(EncodeType::PNG_MIPPED, mipped);
    const CheckedPacket block = loader.GetGroup(1);
    // Level count, width and height, then 2 x 1 RGBA pixels.
    ASSERT_EQ(block.GetSize(), 9u + 8u);
    EXPECT_EQ(block.GetData()[0], 1);
    EXPECT_EQ(block.GetData()[9], 10);
}

// What a file on the device can hold that must not stop the program: each
// answers an empty group (a group without data silently, the rest with a
// warning).
TEST_F(Xr4LocalModeLoaderTest, UnservableGroupsAreEmpty)
{
    const Xr4LocalModeLoader loader = Loader(EncodeType::FromId(0));
    EXPECT_EQ(loader.GetGroup(2).GetSize(), 0u);
    EXPECT_TRUE(s_warnings.empty());
    struct Case {
        const Xr4LocalModeLoader* pLoader;
        int32_t group;
    };
    const Xr4LocalModeLoader encodeOne = Loader(EncodeType::FromId(1));
    const Xr4LocalModeLoader mipped = Loader(EncodeType::PNG_MIPPED, BytesOf("not mipped content"));
    for (const Case& c : {Case{&loader, 3}, Case{&loader, 4}, Case{&loader, -1}, Case{&encodeOne, 1},
                          Case{&mipped, 1}}) {
        s_warnings.clear();
        EXPECT_EQ(c.pLoader->GetGroup(c.group).GetSize(), 0u) << c.group;
        EXPECT_FALSE(s_warnings.empty()) << c.group;
    }
    // A multi-file group of encode type 1 is still served.
    EXPECT_GT(encodeOne.GetGroup(0).GetSize(), 0u);
}

} // namespace
