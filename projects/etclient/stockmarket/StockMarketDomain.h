#pragma once
// The stock market's domain names, one row per game and variant: constant
// data kept for the whole run (nothing in the client looks rows up). Rows
// 5 and 6 share a name, and so do rows 3, 8 and 9; a row is its id, never
// its name. The table is constant-initialised, so it exists before any
// code runs.

#include <cstdint>
#include <span>
#include <string_view>

namespace zun {

class ModeGame;

class StockMarketDomain {
public:
    static constexpr int32_t COUNT = 10;

    // The rows in id order.
    static std::span<const StockMarketDomain> GetAll();

    // The row's game; null for row 0.
    const ModeGame* GetGame() const;

    std::string_view m_name;
    // The game's id, -1 for none (kept as an id so that the table needs no
    // other constant to exist first).
    int32_t m_gameId = -1;
    int32_t m_variant = -1;
    bool m_flag1 = false;
    bool m_flag2 = false;
    int32_t m_id = 0;
};

} // namespace zun
