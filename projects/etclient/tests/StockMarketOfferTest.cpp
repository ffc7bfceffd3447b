#include "libs/hal/system/callstack/ErrorInfo.h"
#include "projects/etclient/session/StockMarketOffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zun {
namespace {

using Bytes = std::vector<uint8_t>;

tidemark::CheckedPacket PacketOf(const Bytes& bytes)
{
    return tidemark::CheckedPacket(bytes.data(), bytes.size());
}

Bytes Record(uint8_t first, uint16_t objectId, int32_t a1, int32_t a2, int32_t a3, int32_t a4)
{
    Bytes bytes = {first, uint8_t(objectId >> 8), uint8_t(objectId)};
    for (const int32_t v : {a1, a2, a3, a4}) {
        const auto u = static_cast<uint32_t>(v);
        bytes.insert(bytes.end(), {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)});
    }
    return bytes;
}

TEST(StockMarketOfferTest, TheFirstByteGivesStatusAndTypeAndTheNumbersFollowBigEndian)
{
    struct Row {
        uint8_t first;
        int32_t status;
        int32_t type;
    };
    for (const Row row : {Row{0x0D, 5, 1}, Row{0xF2, 2, 0}, Row{0x07, 7, 0}, Row{0xF8, 0, 1}}) {
        tidemark::CheckedPacket packet = PacketOf(Record(row.first, 0xFFFE, -1, 2, 300000, INT32_MIN));
        ErrorInfo error(false);
        const StockMarketOffer offer = StockMarketOffer::Decode(packet, false, error);
        EXPECT_FALSE(packet.HasFailed());
        EXPECT_EQ(packet.GetPos(), StockMarketOffer::RECORD_SIZE);
        EXPECT_EQ(offer.GetStatus(), row.status) << int(row.first);
        EXPECT_EQ(offer.GetType(), row.type) << int(row.first);
        EXPECT_EQ(offer.GetObjectId(), 0xFFFE) << "unsigned on the wire";
        EXPECT_EQ(offer.GetAmount(0), -1);
        EXPECT_EQ(offer.GetAmount(1), 2);
        EXPECT_EQ(offer.GetAmount(2), 300000);
        EXPECT_EQ(offer.GetAmount(3), INT32_MIN);
        EXPECT_FALSE(offer.HasObjVar());
    }
    const StockMarketOffer empty;
    EXPECT_EQ(empty.GetStatus(), 0);
    EXPECT_EQ(empty.GetType(), 1);
}

TEST(StockMarketOfferTest, ObjectVariableBlocks)
{
    struct Row {
        const char* name;
        Bytes block;
        bool hasObjVar;
        int32_t value;
        const char* error; // null: none
    };
    const Row rows[] = {
        {"end only", {0xFF}, false, 0, nullptr},
        {"one value", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2A, 0xFF, 0xFF}, true, 42, nullptr},
        {"empty group", {0x00, 0xFF, 0xFF}, false, 0, nullptr},
        {"the id twice",
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF},
         true,
         0,
         "Received the same objvar twice when unpacking stockmarket offer!"},
        {"another id", {0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF}, false, 0,
         "Only the legacty objvar, id=0, is supported in tidemark!"},
        {"another base type", {0x01, 0xFF}, false, 0, "Only vars of base type integer are supported in tidemark!"},
    };
    for (const Row& row : rows) {
        Bytes bytes = Record(1, 7, 0, 0, 0, 0);
        bytes.insert(bytes.end(), row.block.begin(), row.block.end());
        tidemark::CheckedPacket packet = PacketOf(bytes);
        ErrorInfo error;
        const StockMarketOffer offer = StockMarketOffer::Decode(packet, true, error);
        EXPECT_FALSE(packet.HasFailed()) << row.name;
        EXPECT_EQ(offer.HasObjVar(), row.hasObjVar) << row.name;
        EXPECT_EQ(offer.GetObjVarValue(), row.value) << row.name;
        EXPECT_EQ(error.HasError(), row.error != nullptr) << row.name;
        if (row.error != nullptr) {
            EXPECT_NE(error.GetMessage().find(row.error), vmk::string::npos) << row.name << ": " << error.GetMessage();
        }
    }
}

TEST(StockMarketOfferTest, ARecordOrBlockThatEndsEarlyFailsThePacketWithoutReadingBeyondIt)
{
    const Bytes whole = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2A, 0xFF, 0xFF};
    for (size_t cut = 0; cut < StockMarketOffer::RECORD_SIZE + whole.size(); ++cut) {
        Bytes bytes = Record(1, 7, 0, 0, 0, 0);
        bytes.insert(bytes.end(), whole.begin(), whole.end());
        bytes.resize(cut);
        tidemark::CheckedPacket packet = PacketOf(bytes);
        ErrorInfo error(false);
        StockMarketOffer::Decode(packet, true, error);
        EXPECT_TRUE(packet.HasFailed()) << cut;
    }
}

Bytes ListBlock(uint16_t key, uint8_t flag, uint16_t count)
{
    return {uint8_t(key >> 8), uint8_t(key), flag, uint8_t(count >> 8), uint8_t(count)};
}

void AppendEntry(Bytes& bytes, const std::string& text1, const std::string& text2, uint16_t world, int64_t time,
                 int32_t value1, int32_t value2)
{
    for (const std::string* text : {&text1, &text2}) {
        bytes.insert(bytes.end(), text->begin(), text->end());
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), {uint8_t(world >> 8), uint8_t(world)});
    for (int shift = 56; shift >= 0; shift -= 8) {
        bytes.push_back(uint8_t(uint64_t(time) >> shift));
    }
    for (const int32_t v : {value1, value2}) {
        const auto u = static_cast<uint32_t>(v);
        bytes.insert(bytes.end(), {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)});
    }
}

TEST(StockMarketOfferListTest, EntriesCarryTheHeadersKeyAndFlag)
{
    Bytes bytes = ListBlock(0xBEEF, 1, 2);
    AppendEntry(bytes, "Sword", "Seller", 301, -5, 10, -20);
    AppendEntry(bytes, "", "\xE9t\xE9", 65535, INT64_MAX, 0, 1);
    tidemark::CheckedPacket packet = PacketOf(bytes);
    const vmk::unique_ptr<StockMarketOfferList> pList = StockMarketOfferList::Decode(packet);
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->Count(), 2);
    const StockMarketListEntry& first = *pList->GetEntry(0);
    EXPECT_EQ(first.GetText1(), "Sword");
    EXPECT_EQ(first.GetText2(), "Seller");
    EXPECT_EQ(first.GetWorld(), 301);
    EXPECT_EQ(first.GetTime(), -5);
    EXPECT_EQ(first.GetValue1(), 10);
    EXPECT_EQ(first.GetValue2(), -20);
    EXPECT_TRUE(first.GetListFlag());
    EXPECT_EQ(first.GetListKey(), 0xBEEF);
    const StockMarketListEntry& second = *pList->GetEntry(1);
    EXPECT_EQ(second.GetText2(), "\xC3\xA9t\xC3\xA9") << "code-page text arrives as UTF-8";
    EXPECT_EQ(second.GetWorld(), 65535);
    EXPECT_EQ(second.GetTime(), INT64_MAX);
    EXPECT_EQ(pList->GetEntry(2), nullptr) << "an index beyond the list gives nothing";

    tidemark::CheckedPacket other = PacketOf(ListBlock(1, 0, 0));
    const vmk::unique_ptr<StockMarketOfferList> pEmpty = StockMarketOfferList::Decode(other);
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(pEmpty->Count(), 0);
}

TEST(StockMarketOfferListTest, AListCutShortOrDeclaringMoreEntriesThanItsBytesIsRefused)
{
    Bytes whole = ListBlock(1, 1, 2);
    AppendEntry(whole, "a", "b", 1, 2, 3, 4);
    AppendEntry(whole, "c", "d", 5, 6, 7, 8);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        tidemark::CheckedPacket packet = PacketOf(Bytes(whole.begin(), whole.begin() + long(cut)));
        EXPECT_EQ(StockMarketOfferList::Decode(packet), nullptr) << cut;
    }
    // 65535 entries declared, one present: refused before anything is
    // reserved for the count.
    Bytes huge = ListBlock(1, 1, 65535);
    AppendEntry(huge, "a", "b", 1, 2, 3, 4);
    tidemark::CheckedPacket packet = PacketOf(huge);
    EXPECT_EQ(StockMarketOfferList::Decode(packet), nullptr);
}

} // namespace
} // namespace zun
