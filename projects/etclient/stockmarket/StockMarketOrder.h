#pragma once
// The orderings by which scripts sort an offer list: each compares one field
// of two entries and answers whether the first comes before the second. The
// five are constants without state, constant-initialised, so they exist
// before any code runs whatever the order of static initialisation.

#include <cstdint>

namespace zun {

class StockMarketListEntry;

class StockMarketOrder {
public:
    using Compare = bool (*)(const StockMarketListEntry& a, const StockMarketListEntry& b);

    explicit constexpr StockMarketOrder(Compare compare) : m_compare(compare) {}

    bool operator()(const StockMarketListEntry& a, const StockMarketListEntry& b) const { return m_compare(a, b); }

    // Server time, then world, first value, first text (byte-wise, a prefix
    // first) and second value.
    static const StockMarketOrder ByTime;
    static const StockMarketOrder ByWorld;
    static const StockMarketOrder ByValue1;
    static const StockMarketOrder ByText1;
    static const StockMarketOrder ByValue2;

private:
    Compare m_compare;
};

} // namespace zun
