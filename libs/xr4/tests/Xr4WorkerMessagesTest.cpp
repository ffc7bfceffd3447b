#include "libs/xr4/Xr4WorkerMessages.h"
#include "libs/xr4/Xr4WorkerRequestMessage.h"

#include "libs/constants/EncodeType.h"
#include "libs/constants/ModeGame.h"
#include "libs/constants/Priority.h"
#include "tests/support/content/ContentBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::EncodeType;
using zun::Priority;
using zun::Xr4ConfigureTask;
using zun::Xr4DiskCacheFormat;
using zun::Xr4GroupStatus;
using zun::Xr4IndexStatus;
using zun::Xr4MessageKind;
using zun::Xr4WorkerMessages;
using zun::Xr4WorkerRequestMessage;
using zun::Xr4WorkerResult;
using zun::testcontent::AppendBig32;
using zun::testcontent::AppendBytes;
using zun::testcontent::Bytes;
using zun::testcontent::BytesOf;

Bytes BytesOfPacket(const vmk::shared_ptr<CheckedPacket>& packet)
{
    EXPECT_EQ(packet->GetPos(), 0u);
    return Bytes(packet->GetData(), packet->GetData() + packet->GetSize());
}

CheckedPacket PacketOf(const Bytes& bytes)
{
    return CheckedPacket(bytes.data(), bytes.size());
}

Bytes Digest(uint8_t seed)
{
    Bytes digest(64);
    for (size_t i = 0; i < digest.size(); ++i) {
        digest[i] = uint8_t(seed + i);
    }
    return digest;
}

// Every task and result as the peer on the other side must find it, byte
// for byte, written here from the layouts.
struct LayoutCase {
    const char* name;
    std::function<vmk::shared_ptr<CheckedPacket>()> make;
    std::function<Bytes()> expected;
};

const LayoutCase LAYOUTS[] = {
    {"Configure",
     [] {
         const Bytes handshake = {9, 8, 7};
         return Xr4WorkerMessages::MakeConfigureTask("a:1", "http://b", "", zun::ModeGame::TIDEMARK, handshake, 513);
     },
     [] {
         Bytes out = {2};
         AppendBytes(out, BytesOf("a:1"));
         out.push_back(0);
         AppendBytes(out, BytesOf("http://b"));
         out.push_back(0);
         out.push_back(0);
         out.insert(out.end(), {5, 0, 3, 9, 8, 7, 2, 1});
         return out;
     }},
    {"ConfigureWithoutHandshake",
     [] { return Xr4WorkerMessages::MakeConfigureTask("", "", "", zun::ModeGame::STONEVEIL, {}, 0); },
     [] { return Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0}; }},
    {"ChangeAddresses", [] { return Xr4WorkerMessages::MakeChangeAddressesTask("x", "", "yz"); },
     [] { return Bytes{7, 'x', 0, 0, 'y', 'z', 0}; }},
    {"MasterIndexOverTcp", [] { return Xr4WorkerMessages::MakeMasterIndexTask(false); }, [] { return Bytes{10}; }},
    {"MasterIndexOverHttp", [] { return Xr4WorkerMessages::MakeMasterIndexTask(true); }, [] { return Bytes{40}; }},
    // Always 70 bytes, the CRC's most significant byte first.
    {"ArchiveIndex",
     [] {
         const Bytes digest = Digest(3);
         return Xr4WorkerMessages::MakeArchiveIndexTask(17, 0xA1B2C3D4, std::span<const uint8_t, 64>(digest.data(), 64));
     },
     [] {
         Bytes out = {20, 17, 0xA1, 0xB2, 0xC3, 0xD4};
         AppendBytes(out, Digest(3));
         return out;
     }},
    {"Text", [] { return Xr4WorkerMessages::MakeTextResult("hi"); }, [] { return Bytes{1, 'h', 'i', 0}; }},
    {"ConnectionStatus", [] { return Xr4WorkerMessages::MakeConnectionStatusResult(3, -1); },
     [] { return Bytes{6, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF}; }},
    {"MasterIndexFailed", [] { return Xr4WorkerMessages::MakeMasterIndexResult(true, {}); },
     [] { return Bytes{40, 0, 0}; }},
    {"MasterIndex",
     [] {
         const Bytes container = {0, 0, 0, 0, 1, 0};
         return Xr4WorkerMessages::MakeMasterIndexResult(false, container);
     },
     [] { return Bytes{10, 0, 6, 0, 0, 0, 0, 1, 0}; }},
    // The length field is 16-bit: a longer container goes as a failed fetch.
    {"MasterIndexTooLong",
     [] {
         const Bytes container(70000, 1);
         return Xr4WorkerMessages::MakeMasterIndexResult(false, container);
     },
     [] { return Bytes{10, 0, 0}; }},
    {"ArchiveIndexResult",
     [] {
         const Bytes index = {7, 7};
         return Xr4WorkerMessages::MakeArchiveIndexResult(4, Xr4IndexStatus::OK, index);
     },
     [] { return Bytes{20, 4, 0, 0, 0, 0, 2, 7, 7}; }},
    {"ArchiveIndexFailure",
     [] {
         const Bytes index = {7, 7};
         return Xr4WorkerMessages::MakeArchiveIndexResult(4, Xr4IndexStatus::DIGEST_MISMATCH, index);
     },
     [] { return Bytes{20, 4, 2}; }},
    // An urgent success carries the disk form and the memory form.
    {"UrgentGroup",
     [] {
         const Bytes disk = {1, 2, 3};
         const Bytes memory = {4};
         return Xr4WorkerMessages::MakeGroupResult(5, 0x10203, true, Xr4GroupStatus::OK, disk, memory);
     },
     [] { return Bytes{30, 5, 0, 1, 2, 3, 1, 0, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 1, 4}; }},
    // A prefetch carries the disk form only.
    {"PrefetchGroup",
     [] {
         const Bytes disk = {1, 2, 3};
         const Bytes memory = {4};
         return Xr4WorkerMessages::MakeGroupResult(5, 9, false, Xr4GroupStatus::OK, disk, memory);
     },
     [] { return Bytes{30, 5, 0, 0, 0, 9, 0, 0, 0, 0, 0, 3, 1, 2, 3}; }},
    // Failures are exactly 8 bytes.
    {"GroupNotSent",
     [] {
         const Bytes disk = {1, 2, 3};
         return Xr4WorkerMessages::MakeGroupResult(5, 9, true, Xr4GroupStatus::NOT_SENT, disk, disk);
     },
     [] { return Bytes{30, 5, 0, 0, 0, 9, 1, 6}; }},
};

class Xr4WorkerMessageLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Xr4WorkerMessageLayout, IsWrittenByteForByte)
{
    EXPECT_EQ(BytesOfPacket(GetParam().make()), GetParam().expected());
}

INSTANTIATE_TEST_SUITE_P(Messages, Xr4WorkerMessageLayout, ::testing::ValuesIn(LAYOUTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Xr4WorkerMessages, ResultsReadBackWhatWasWritten)
{
    const Bytes disk = {1, 2, 3};
    const Bytes memory = {4, 5};
    Xr4WorkerResult result;
    // The byte views point into the message, which must outlive them.
    vmk::shared_ptr<CheckedPacket> message =
        Xr4WorkerMessages::MakeGroupResult(61, -7, true, Xr4GroupStatus::OK, disk, memory);
    ASSERT_TRUE(Xr4WorkerMessages::ReadResult(*message, result));
    EXPECT_EQ(result.m_kind, Xr4MessageKind::GROUP);
    EXPECT_EQ(result.m_archiveId, 61);
    EXPECT_EQ(result.m_groupId, -7);
    EXPECT_TRUE(result.m_urgent);
    EXPECT_EQ(result.m_status, 0);
    EXPECT_EQ(Bytes(result.m_diskForm.begin(), result.m_diskForm.end()), disk);
    EXPECT_EQ(Bytes(result.m_memoryForm.begin(), result.m_memoryForm.end()), memory);

    message = Xr4WorkerMessages::MakeGroupResult(1, 2, true, Xr4GroupStatus::CRC_MISMATCH, disk, memory);
    ASSERT_TRUE(Xr4WorkerMessages::ReadResult(*message, result));
    EXPECT_EQ(result.m_status, 1);
    EXPECT_TRUE(result.m_diskForm.empty());

    message = Xr4WorkerMessages::MakeConnectionStatusResult(2, 77);
    ASSERT_TRUE(Xr4WorkerMessages::ReadResult(*message, result));
    EXPECT_EQ(result.m_kind, Xr4MessageKind::CONNECTION_STATUS);
    EXPECT_EQ(result.m_failureCount, 2);
    EXPECT_EQ(result.m_connectionStatus, 77);

    message = Xr4WorkerMessages::MakeTextResult("note");
    ASSERT_TRUE(Xr4WorkerMessages::ReadResult(*message, result));
    EXPECT_EQ(result.m_text, "note");

    message = Xr4WorkerMessages::MakeMasterIndexResult(true, disk);
    ASSERT_TRUE(Xr4WorkerMessages::ReadResult(*message, result));
    EXPECT_EQ(result.m_kind, Xr4MessageKind::MASTER_INDEX_HTTP);
    EXPECT_EQ(Bytes(result.m_masterIndex.begin(), result.m_masterIndex.end()), disk);

    message = Xr4WorkerMessages::MakeArchiveIndexResult(3, Xr4IndexStatus::OK, memory);
    ASSERT_TRUE(Xr4WorkerMessages::ReadResult(*message, result));
    EXPECT_EQ(result.m_archiveId, 3);
    EXPECT_EQ(Bytes(result.m_index.begin(), result.m_index.end()), memory);

    // A kind the provider does not handle is read as that kind alone.
    ASSERT_TRUE(Xr4WorkerMessages::ReadResult(PacketOf({99, 1, 2}), result));
    EXPECT_EQ(uint8_t(result.m_kind), 99);
}

// Results cut short or claiming more than they hold are refused.
class Xr4WorkerResultRefused : public ::testing::TestWithParam<Bytes> {};

TEST_P(Xr4WorkerResultRefused, WithoutReadingPastTheMessage)
{
    Xr4WorkerResult result;
    result.m_archiveId = 55;
    EXPECT_FALSE(Xr4WorkerMessages::ReadResult(PacketOf(GetParam()), result));
    EXPECT_EQ(result.m_archiveId, 55);
}

INSTANTIATE_TEST_SUITE_P(Cases, Xr4WorkerResultRefused,
                         ::testing::Values(Bytes{}, Bytes{1, 'a'}, Bytes{6, 0, 0, 0, 1}, Bytes{10, 0, 5, 1, 2},
                                           Bytes{20, 1}, Bytes{20, 1, 0, 0, 0, 0, 9, 1}, Bytes{30, 1, 0, 0, 0},
                                           Bytes{30, 1, 0, 0, 0, 2, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1},
                                           // Urgent success without its second payload.
                                           Bytes{30, 1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 9}));

TEST(Xr4WorkerMessages, TasksReadBackWhatWasWritten)
{
    const Bytes handshake = {1, 2, 3, 4};
    Xr4ConfigureTask configure;
    ASSERT_TRUE(Xr4WorkerMessages::ReadConfigureTask(
        *Xr4WorkerMessages::MakeConfigureTask("p", "h", "s", zun::ModeGame::SCRATCH, handshake, 12), configure));
    EXPECT_EQ(configure.m_primaryAddress, "p");
    EXPECT_EQ(configure.m_httpBaseAddress, "h");
    EXPECT_EQ(configure.m_secondaryAddress, "s");
    EXPECT_EQ(configure.m_modeGameId, zun::ModeGame::SCRATCH->id);
    EXPECT_EQ(Bytes(configure.m_handshakeBlock.begin(), configure.m_handshakeBlock.end()), handshake);
    EXPECT_EQ(configure.m_wordCount, 12);

    ASSERT_TRUE(Xr4WorkerMessages::ReadChangeAddressesTask(*Xr4WorkerMessages::MakeChangeAddressesTask("q", "", "r"),
                                                           configure));
    EXPECT_EQ(configure.m_primaryAddress, "q");
    EXPECT_EQ(configure.m_wordCount, 12) << "only the addresses change";

    const Bytes digest = Digest(40);
    zun::Xr4ArchiveIndexTask index;
    ASSERT_TRUE(Xr4WorkerMessages::ReadArchiveIndexTask(
        *Xr4WorkerMessages::MakeArchiveIndexTask(9, 0x01020304, std::span<const uint8_t, 64>(digest.data(), 64)),
        index));
    EXPECT_EQ(index.m_archiveId, 9);
    EXPECT_EQ(index.m_crc, 0x01020304u);
    EXPECT_EQ(Bytes(index.m_digest, index.m_digest + 64), digest);

    EXPECT_FALSE(Xr4WorkerMessages::ReadArchiveIndexTask(PacketOf({20, 1, 2, 3}), index));
    EXPECT_FALSE(Xr4WorkerMessages::ReadConfigureTask(PacketOf({2, 'a', 0, 0, 0, 5, 0, 9}), configure));
    EXPECT_FALSE(Xr4WorkerMessages::ReadConfigureTask(PacketOf({7, 0, 0, 0}), configure));
}

TEST(Xr4WorkerRequestMessage, OneByteTaskStandsForTheDefaults)
{
    Xr4WorkerRequestMessage record;
    record.m_archiveId = 3;
    record.m_urgent = true;
    ASSERT_TRUE(Xr4WorkerRequestMessage::Deserialise(PacketOf({30}), record));
    EXPECT_EQ(record.m_kind, 30);
    EXPECT_EQ(record.m_archiveId, -1);
    EXPECT_EQ(record.m_groupId, -1);
    EXPECT_EQ(record.m_fileCount, 0);
    EXPECT_EQ(record.m_pEncodeType->id, 0);
    EXPECT_FALSE(record.m_overHttp);
    EXPECT_FALSE(record.m_urgent);
    EXPECT_FALSE(record.m_sent);
    EXPECT_EQ(record.m_diskFormat, Xr4DiskCacheFormat::ZLIB_COMPRESSED);
    EXPECT_EQ(record.m_crc, 0);
    EXPECT_EQ(record.m_version, 0);
    EXPECT_EQ(record.m_pPriority, Priority::LOW);
    EXPECT_TRUE(record.m_digest.empty());
}

TEST(Xr4WorkerRequestMessage, SerialisesEveryFieldAndFlag)
{
    vmk::shared_ptr<Xr4WorkerRequestMessage> record = Xr4WorkerRequestMessage::Create();
    EXPECT_EQ(record->m_groupId, -1) << "pooled records start at the defaults";
    record->m_archiveId = 200;
    record->m_groupId = 0x01020304;
    record->m_fileCount = 6;
    record->m_pEncodeType = EncodeType::PNG_MIPPED;
    record->m_overHttp = true;
    record->m_sent = true;
    record->m_diskFormat = Xr4DiskCacheFormat::SERVER_COMPRESSED;
    record->m_crc = -2;
    record->m_version = 77;
    record->m_pPriority = Priority::HIGH;
    const Bytes digest = Digest(100);
    record->m_digest.assign(digest.begin(), digest.end());

    Bytes expected = {30, 200, 1, 2, 3, 4, 0, 0, 0, 6, 3, 0x1D, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 77, 1};
    AppendBytes(expected, digest);
    const vmk::shared_ptr<CheckedPacket> task = record->Serialise();
    EXPECT_EQ(BytesOfPacket(task), expected);

    Xr4WorkerRequestMessage back;
    ASSERT_TRUE(Xr4WorkerRequestMessage::Deserialise(*task, back));
    EXPECT_EQ(back.m_archiveId, 200);
    EXPECT_EQ(back.m_groupId, 0x01020304);
    EXPECT_EQ(back.m_fileCount, 6);
    EXPECT_EQ(back.m_pEncodeType, EncodeType::PNG_MIPPED);
    EXPECT_TRUE(back.m_overHttp);
    EXPECT_FALSE(back.m_urgent);
    EXPECT_TRUE(back.m_sent);
    EXPECT_EQ(back.m_diskFormat, Xr4DiskCacheFormat::SERVER_COMPRESSED);
    EXPECT_EQ(back.m_crc, -2);
    EXPECT_EQ(back.m_version, 77);
    EXPECT_EQ(back.m_pPriority, Priority::HIGH);
    EXPECT_EQ(Bytes(back.m_digest.begin(), back.m_digest.end()), digest);

    // Urgent alone, no digest: 21 bytes.
    Xr4WorkerRequestMessage urgent;
    urgent.m_archiveId = 1;
    urgent.m_urgent = true;
    const Bytes urgentBytes = BytesOfPacket(urgent.Serialise());
    ASSERT_EQ(urgentBytes.size(), 21u);
    EXPECT_EQ(urgentBytes[11], 0x02);
}

TEST(Xr4WorkerRequestMessage, RefusesTasksThatDoNotDecode)
{
    Xr4WorkerRequestMessage record;
    record.m_archiveId = 1;
    record.m_digest.resize(64);
    const Bytes good = BytesOfPacket(record.Serialise());
    const std::vector<Bytes> bad = {
        {},
        {20},
        Bytes(good.begin(), good.begin() + 10),
        Bytes(good.begin(), good.end() - 1), // digest cut short
    };
    Bytes unknownEncoding = good;
    unknownEncoding[10] = 9;
    Bytes unknownPriority = good;
    unknownPriority[20] = 4;
    for (const Bytes& bytes : {bad[0], bad[1], bad[2], bad[3], unknownEncoding, unknownPriority}) {
        Xr4WorkerRequestMessage out;
        out.m_groupId = 5;
        EXPECT_FALSE(Xr4WorkerRequestMessage::Deserialise(PacketOf(bytes), out)) << bytes.size();
        EXPECT_EQ(out.m_groupId, 5);
    }
}

} // namespace
