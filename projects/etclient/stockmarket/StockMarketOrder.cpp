#include "projects/etclient/stockmarket/StockMarketOrder.h"

#include "projects/etclient/session/StockMarketOffer.h"

#include <string_view>

namespace zun {

namespace {

bool EarlierTime(const StockMarketListEntry& a, const StockMarketListEntry& b)
{
    return a.GetTime() < b.GetTime();
}

bool LowerWorld(const StockMarketListEntry& a, const StockMarketListEntry& b)
{
    return a.GetWorld() < b.GetWorld();
}

bool LowerValue1(const StockMarketListEntry& a, const StockMarketListEntry& b)
{
    return a.GetValue1() < b.GetValue1();
}

bool LowerText1(const StockMarketListEntry& a, const StockMarketListEntry& b)
{
    // char_traits<char> compares unsigned bytes, and a prefix comes first.
    return std::string_view(a.GetText1()) < std::string_view(b.GetText1());
}

bool LowerValue2(const StockMarketListEntry& a, const StockMarketListEntry& b)
{
    return a.GetValue2() < b.GetValue2();
}

} // namespace

constinit const StockMarketOrder StockMarketOrder::ByTime{&EarlierTime};
constinit const StockMarketOrder StockMarketOrder::ByWorld{&LowerWorld};
constinit const StockMarketOrder StockMarketOrder::ByValue1{&LowerValue1};
constinit const StockMarketOrder StockMarketOrder::ByText1{&LowerText1};
constinit const StockMarketOrder StockMarketOrder::ByValue2{&LowerValue2};

} // namespace zun
