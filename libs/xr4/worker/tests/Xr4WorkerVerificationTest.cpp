// What the worker makes of received bytes: the status of every check, and
// the forms of a group it hands on for the disk and the memory cache. The
// expected layouts are written here from the formats, and the digests come
// from OpenSSL through the test content.

#include "libs/xr4/worker/Xr4WorkerThread.h"

#include "libs/constants/EncodeType.h"
#include "libs/constants/Priority.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/Xr4WorkerMessages.h"
#include "libs/xr4/Xr4WorkerRequestMessage.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/content/GroupWriter.h"
#include "tests/support/content/PngWriter.h"
#include "tests/support/contentserver/EngineContent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zun::testcontent;
using zun::CheckedPacket;
using zun::EncodeType;
using zun::Xr4ArchiveIndexTask;
using zun::Xr4DiskCacheFormat;
using zun::Xr4GroupStatus;
using zun::Xr4IndexStatus;
using zun::Xr4MessageKind;
using zun::Xr4WorkerMessages;
using zun::Xr4WorkerRequestMessage;
using zun::Xr4WorkerResult;
using zun::Xr4WorkerThread;

void Quiet(const char*)
{
}

// A posted result, copied out of its packet.
struct Posted {
    Xr4MessageKind kind = Xr4MessageKind::TEXT;
    int32_t archive = -1;
    int32_t group = -1;
    bool urgent = false;
    int status = -1;
    Bytes first;
    Bytes second;
    Bytes masterIndex;
};

class Xr4WorkerVerification : public testing::Test {
protected:
    void SetUp() override
    {
        m_previousSink = zun::SetXr4LogSink(&Quiet);
        m_worker.SetResultSink([this](vmk::shared_ptr<CheckedPacket> packet) {
            Xr4WorkerResult result;
            ASSERT_TRUE(Xr4WorkerMessages::ReadResult(*packet, result));
            Posted posted;
            posted.kind = result.m_kind;
            posted.archive = result.m_archiveId;
            posted.group = result.m_groupId;
            posted.urgent = result.m_urgent;
            posted.status = result.m_status;
            posted.first.assign(result.m_kind == Xr4MessageKind::ARCHIVE_INDEX ? result.m_index.begin()
                                                                                : result.m_diskForm.begin(),
                                result.m_kind == Xr4MessageKind::ARCHIVE_INDEX ? result.m_index.end()
                                                                                : result.m_diskForm.end());
            posted.second.assign(result.m_memoryForm.begin(), result.m_memoryForm.end());
            posted.masterIndex.assign(result.m_masterIndex.begin(), result.m_masterIndex.end());
            m_posted.push_back(posted);
        });
    }
    void TearDown() override { zun::SetXr4LogSink(m_previousSink); }

    struct Group {
        Bytes container = {};
        uint32_t fileCount = 1;
        const EncodeType* pEncodeType = EncodeType::FromId(0);
        Xr4DiskCacheFormat format = Xr4DiskCacheFormat::ZLIB_COMPRESSED;
        bool digest = false;
        std::optional<uint32_t> crc = std::nullopt;
        std::optional<Bytes> digestBytes = std::nullopt;
        Bytes trailing = {0, 0};
    };

    // Runs the group through the worker as the queue would hand it over;
    // the one result.
    Posted Receive(const Group& group, bool urgent)
    {
        Xr4WorkerRequestMessage request;
        request.m_archiveId = 4;
        request.m_groupId = 77;
        request.m_fileCount = int32_t(group.fileCount);
        request.m_pEncodeType = group.pEncodeType;
        request.m_urgent = urgent;
        request.m_diskFormat = group.format;
        request.m_crc = int32_t(group.crc.value_or(Crc32Of(group.container)));
        if (group.digest) {
            const Bytes digest = group.digestBytes.value_or(WhirlpoolOf(group.container));
            request.m_digest.assign(digest.begin(), digest.end());
        }
        Bytes reply = group.container;
        reply.insert(reply.end(), group.trailing.begin(), group.trailing.end());
        m_posted.clear();
        m_worker.OnGroupReceived(4, 77, reply, Xr4WorkerThread::MakeGroupUserData(request), urgent);
        EXPECT_EQ(m_posted.size(), 1u);
        return m_posted.empty() ? Posted() : m_posted.front();
    }

    zun::Xr4LogSink m_previousSink = nullptr;
    Xr4WorkerThread m_worker;
    std::vector<Posted> m_posted;
};

// The disk layout of several files, from its definition: version 1, the
// N + 1 offsets from the version byte, the files.
Bytes DiskLayout(const std::vector<Bytes>& files)
{
    Bytes out = {1};
    uint32_t offset = uint32_t(1 + 4 * (files.size() + 1));
    for (const Bytes& file : files) {
        AppendBig32(out, offset);
        offset += uint32_t(file.size());
    }
    AppendBig32(out, offset);
    for (const Bytes& file : files) {
        AppendBytes(out, file);
    }
    return out;
}

std::vector<Bytes> SomeFiles(size_t count)
{
    std::vector<Bytes> files;
    for (size_t i = 0; i < count; ++i) {
        files.push_back(SampleContent(100 + 37 * i, uint32_t(i + 1)));
    }
    return files;
}

TEST_F(Xr4WorkerVerification, GroupChecksAnswerWithTheirStatus)
{
    const Bytes container = WriteContainer(Compression::GZIP, SampleContent(3000));
    Bytes trailingCrcInput = container;
    trailingCrcInput.insert(trailingCrcInput.end(), {0xAB, 0xCD});
    Bytes wrongDigest = WhirlpoolOf(container);
    wrongDigest[63] ^= 1;
    const Bytes undecodable = AssembleContainer(2, BytesOf("not a gzip member"), 500);

    struct Case {
        const char* name;
        Group group;
        int status;
    };
    const std::vector<Case> cases = {
        {"all good", {.container = container}, 0},
        {"all good with a digest", {.container = container, .digest = true}, 0},
        {"CRC differs", {.container = container, .crc = Crc32Of(container) ^ 1}, 1},
        {"CRC matches only with the trailing bytes",
         {.container = container, .crc = Crc32Of(trailingCrcInput), .trailing = {0xAB, 0xCD}},
         1},
        {"digest differs", {.container = container, .digest = true, .digestBytes = wrongDigest}, 2},
        {"does not decompress", {.container = undecodable}, 5},
        {"two bytes in all", {.container = {}, .crc = 0u}, 5},
    };
    for (const Case& c : cases) {
        for (const bool urgent : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (urgent ? ", urgent" : ", prefetch"));
            const Posted posted = Receive(c.group, urgent);
            EXPECT_EQ(posted.kind, Xr4MessageKind::GROUP);
            EXPECT_EQ(posted.archive, 4);
            EXPECT_EQ(posted.group, 77);
            EXPECT_EQ(posted.urgent, urgent);
            EXPECT_EQ(posted.status, c.status);
        }
    }
}

// The forms each kind of group is handed on in: disk form first, memory
// form second (urgent only).
TEST_F(Xr4WorkerVerification, GroupFormsForTheCaches)
{
    const std::vector<Bytes> five = SomeFiles(5);
    const Bytes fiveContainer = WriteContainer(Compression::BZIP2, WriteGroupPayload(five, 2));
    const std::vector<Bytes> three = SomeFiles(3);
    const Bytes threeContainer = WriteContainer(Compression::GZIP, WriteGroupPayload(three, 1));
    const Bytes one = SampleContent(700, 9);
    const Bytes oneContainer = WriteContainer(Compression::LZMA, one);
    // A server-compressed prefetch is passed on as it came, even a stream
    // that would not decompress.
    const Bytes brokenStream = AssembleContainer(2, BytesOf("no gzip here"), 100);
    constexpr auto ZLIB = Xr4DiskCacheFormat::ZLIB_COMPRESSED;
    constexpr auto SERVER = Xr4DiskCacheFormat::SERVER_COMPRESSED;

    struct Case {
        const char* name;
        Group group;
        bool urgent;
        Bytes disk;
        Bytes memory;
    };
    const std::vector<Case> cases = {
        {"urgent, one file", {.container = oneContainer}, true, one, one},
        {"urgent, one file, server-compressed", {.container = oneContainer, .format = SERVER}, true, oneContainer,
         one},
        {"urgent, five files", {.container = fiveContainer, .fileCount = 5}, true, DiskLayout(five), DiskLayout(five)},
        {"urgent, five files, server-compressed", {.container = fiveContainer, .fileCount = 5, .format = SERVER},
         true, fiveContainer, DiskLayout(five)},
        {"prefetch, one file", {.container = oneContainer}, false, one, {}},
        {"prefetch, no files listed", {.container = oneContainer, .fileCount = 0}, false, one, {}},
        {"prefetch, three files", {.container = threeContainer, .fileCount = 3, .format = ZLIB}, false, DiskLayout(three), {}},
        {"prefetch, server-compressed", {.container = brokenStream, .fileCount = 3, .format = SERVER}, false, brokenStream, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Posted posted = Receive(c.group, c.urgent);
        ASSERT_EQ(posted.status, 0);
        EXPECT_EQ(posted.first, c.disk);
        EXPECT_EQ(posted.second, c.memory);
    }
}

TEST_F(Xr4WorkerVerification, MippedPngIsConvertedOnTheWorker)
{
    const Bytes pixels = PatternPixels(4, 2, 3);
    const Bytes png = WriteRgbaPng(4, 2, pixels);
    Bytes content = {1, 1};
    AppendBig32(content, uint32_t(png.size()));
    AppendBytes(content, png);
    Bytes block = {1};
    AppendBig32(block, 4);
    AppendBig32(block, 2);
    AppendBytes(block, pixels);
    Group group{.container = WriteContainer(Compression::GZIP, content), .pEncodeType = EncodeType::PNG_MIPPED};
    for (const bool urgent : {true, false}) {
        SCOPED_TRACE(urgent ? "urgent" : "prefetch");
        const Posted posted = Receive(group, urgent);
        ASSERT_EQ(posted.status, 0);
        EXPECT_EQ(posted.first, block);
        EXPECT_EQ(posted.second, urgent ? block : Bytes());
    }

    content.resize(content.size() - png.size() / 2);
    group.container = WriteContainer(Compression::GZIP, content);
    EXPECT_EQ(Receive(group, true).status, 5) << "an image cut short";
}

TEST_F(Xr4WorkerVerification, IndexChecksAnswerWithTheirStatus)
{
    const Bytes payload = SampleContent(900, 4);
    const Bytes container = WriteContainer(Compression::GZIP, payload);
    const Bytes digest = WhirlpoolOf(container);
    const auto task = [&](uint32_t crc, const Bytes& expectedDigest) {
        Xr4ArchiveIndexTask index;
        index.m_archiveId = 9;
        index.m_crc = crc;
        std::copy(expectedDigest.begin(), expectedDigest.end(), index.m_digest);
        return Xr4WorkerThread::MakeIndexUserData(index);
    };
    Bytes otherDigest = digest;
    otherDigest[0] ^= 0x80;
    const Bytes undecodable = AssembleContainer(1, BytesOf("not bzip2"), 40);

    struct Case {
        const char* name;
        Bytes reply;
        vmk::vector<uint8_t> userData;
        int status;
    };
    const std::vector<Case> cases = {
        {"good", container, task(Crc32Of(container), digest), 0},
        {"CRC differs", container, task(Crc32Of(container) + 1, digest), 1},
        {"digest differs", container, task(Crc32Of(container), otherDigest), 2},
        {"does not decompress", undecodable, task(Crc32Of(undecodable), WhirlpoolOf(undecodable)), 3},
        {"no user data", container, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_posted.clear();
        m_worker.OnIndexReceived(9, c.reply, c.userData);
        ASSERT_EQ(m_posted.size(), 1u);
        EXPECT_EQ(m_posted[0].kind, Xr4MessageKind::ARCHIVE_INDEX);
        EXPECT_EQ(m_posted[0].archive, 9);
        EXPECT_EQ(m_posted[0].status, c.status);
        EXPECT_EQ(m_posted[0].first, c.status == 0 ? payload : Bytes());
    }
}

// The master index is passed on unchecked (the provider checks its
// signature) unless it cannot be carried: its length field has 16 bits.
TEST_F(Xr4WorkerVerification, MasterIndexIsPassedOnWhenItFitsItsLength)
{
    for (const size_t size : {size_t(300), size_t(65535), size_t(65536)}) {
        for (const bool overHttp : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (overHttp ? " over HTTP" : " over TCP"));
            m_posted.clear();
            const Bytes bytes = SampleContent(size, 2);
            m_worker.OnMasterIndexReceived(bytes, overHttp);
            ASSERT_EQ(m_posted.size(), 1u);
            EXPECT_EQ(m_posted[0].kind, overHttp ? Xr4MessageKind::MASTER_INDEX_HTTP : Xr4MessageKind::MASTER_INDEX_TCP);
            EXPECT_EQ(m_posted[0].masterIndex, size <= 65535 ? bytes : Bytes());
        }
    }
}

} // namespace
