// Offer lists sorted by the five orderings, and the domain table.

#include "libs/constants/ModeGame.h"
#include "projects/etclient/session/StockMarketOffer.h"
#include "projects/etclient/stockmarket/StockMarketDomain.h"
#include "projects/etclient/stockmarket/StockMarketOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun {
namespace {

using Bytes = std::vector<uint8_t>;

struct EntryRow {
    std::string text1;
    uint16_t world = 0;
    int64_t time = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

void PutBig(Bytes& bytes, uint64_t value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

// An offer list block of these entries; the second text tags each entry
// with its row so that the order shows.
vmk::unique_ptr<StockMarketOfferList> ListOf(const std::vector<EntryRow>& rows)
{
    Bytes bytes;
    PutBig(bytes, 7, 2);
    bytes.push_back(1);
    PutBig(bytes, rows.size(), 2);
    for (size_t i = 0; i < rows.size(); ++i) {
        bytes.insert(bytes.end(), rows[i].text1.begin(), rows[i].text1.end());
        bytes.push_back(0);
        bytes.push_back(uint8_t('a' + i));
        bytes.push_back(0);
        PutBig(bytes, rows[i].world, 2);
        PutBig(bytes, uint64_t(rows[i].time), 8);
        PutBig(bytes, uint32_t(rows[i].value1), 4);
        PutBig(bytes, uint32_t(rows[i].value2), 4);
    }
    tidemark::CheckedPacket packet(bytes.data(), bytes.size());
    return StockMarketOfferList::Decode(packet);
}

std::string Tags(const StockMarketOfferList& list)
{
    std::string tags;
    for (int32_t i = 0; i < list.Count(); ++i) {
        tags += list.GetEntry(uint32_t(i))->GetText2();
    }
    return tags;
}

TEST(StockMarketOrder, EachOrderingSortsByItsField)
{
    const std::vector<EntryRow> rows = {
        {"abc", 300, -5, 10, 3}, {"B", 2, 1LL << 40, -1, 2}, {"ab", 65535, 0, 7, -9}, {"\xE9", 1, 7, 0, 5}};
    struct Case {
        const char* name;
        const StockMarketOrder& order;
        const char* ascending;
        const char* descending;
    };
    // Text bytes compare unsigned ('B' before 'a', 0xE9 last), a prefix
    // first; the world is unsigned on the wire.
    for (const Case& k : {Case{"time", StockMarketOrder::ByTime, "acdb", "bdca"},
                          Case{"world", StockMarketOrder::ByWorld, "dbac", "cabd"},
                          Case{"value1", StockMarketOrder::ByValue1, "bdca", "acdb"},
                          Case{"text1", StockMarketOrder::ByText1, "bcad", "dacb"},
                          Case{"value2", StockMarketOrder::ByValue2, "cbad", "dabc"}}) {
        auto pList = ListOf(rows);
        ASSERT_NE(pList, nullptr);
        pList->Sort(k.order, true);
        EXPECT_EQ(Tags(*pList), k.ascending) << k.name;
        pList->Sort(k.order, false);
        EXPECT_EQ(Tags(*pList), k.descending) << k.name;
    }
}

TEST(StockMarketOrder, DescendingKeepsGreaterValuesFirstAcrossTies)
{
    std::vector<EntryRow> rows;
    for (int32_t i = 0; i < 40; ++i) {
        rows.push_back({"", 0, 0, (i * 7) % 5, 0});
    }
    auto pList = ListOf(rows);
    ASSERT_NE(pList, nullptr);
    pList->Sort(StockMarketOrder::ByValue1, false);
    for (int32_t i = 1; i < pList->Count(); ++i) {
        EXPECT_GE(pList->GetEntry(uint32_t(i - 1))->GetValue1(), pList->GetEntry(uint32_t(i))->GetValue1());
    }
    auto pEmpty = ListOf({});
    ASSERT_NE(pEmpty, nullptr);
    pEmpty->Sort(StockMarketOrder::ByText1, true);
    EXPECT_EQ(pEmpty->Count(), 0);
}

TEST(StockMarketOrder, SortTakesAnOrderingOfTheCallersOwn)
{
    // Rows a-e by world 5, 3, 9, 3, 1; the caller puts world 3 first.
    const std::vector<EntryRow> rows = {{"", 5}, {"", 3}, {"", 9}, {"", 3}, {"", 1}};
    auto pList = ListOf(rows);
    ASSERT_NE(pList, nullptr);
    int32_t calls = 0;
    const int32_t here = int32_t(rows[1].world);
    const StockMarketOrdering worldFirst = [&calls, here](const StockMarketListEntry& a,
                                                          const StockMarketListEntry& b) {
        ++calls;
        const bool aHere = a.GetWorld() == here;
        const bool bHere = b.GetWorld() == here;
        if (aHere || bHere) {
            return aHere && !bHere;
        }
        return a.GetWorld() < b.GetWorld();
    };
    pList->Sort(worldFirst, true);
    EXPECT_GT(calls, 0);
    std::string tags = Tags(*pList);
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(std::string(tags, 2), "eac");
    EXPECT_TRUE(tags.starts_with("bd") || tags.starts_with("db")) << tags;
    pList->Sort(worldFirst, false);
    tags = Tags(*pList);
    EXPECT_EQ(std::string(tags, 0, 3), "cae");
    EXPECT_TRUE(tags.ends_with("bd") || tags.ends_with("db")) << tags;
    // No ordering: the list stays as it is.
    pList->Sort(StockMarketOrdering(), true);
    EXPECT_EQ(Tags(*pList), tags);
}

TEST(StockMarketDomain, TheTableHoldsTenRowsInIdOrder)
{
    const auto rows = StockMarketDomain::GetAll();
    ASSERT_EQ(rows.size(), 10u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].m_id, int32_t(i));
    }
    EXPECT_EQ(rows[0].m_name, "");
    EXPECT_EQ(rows[0].GetGame(), nullptr);
    EXPECT_EQ(rows[0].m_variant, -1);
    EXPECT_EQ(rows[2].m_name, "beta-stockmarket0");
    EXPECT_EQ(rows[2].GetGame(), ModeGame::STONEVEIL);
    EXPECT_EQ(rows[7].m_name, "stockmarket_eldertide_brakkenfel");
    EXPECT_EQ(rows[7].m_variant, 5);
    EXPECT_EQ(rows[9].GetGame(), ModeGame::TIDEMARK);
    EXPECT_EQ(rows[9].m_name, rows[3].m_name);
    EXPECT_TRUE(rows[9].m_flag1);
    EXPECT_FALSE(rows[9].m_flag2);
    EXPECT_TRUE(rows[3].m_flag2);
}

} // namespace
} // namespace zun
