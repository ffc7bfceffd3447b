#include "projects/etclient/stockmarket/StockMarketDomain.h"

#include "libs/constants/ModeGame.h"

#include <array>

namespace zun {

namespace {

constexpr int32_t GAME_STONEVEIL = 0;
constexpr int32_t GAME_TIDEMARK = 5;

constinit const std::array<StockMarketDomain, StockMarketDomain::COUNT> g_stockMarketDomains = {{
    {"", -1, -1, false, false, 0},
    {"stockmarket", GAME_STONEVEIL, 0, true, true, 1},
    {"beta-stockmarket0", GAME_STONEVEIL, 1, true, true, 2},
    {"stockmarket_eldertide", GAME_TIDEMARK, 0, true, true, 3},
    {"stockmarket_eldertide_gallowen", GAME_TIDEMARK, 2, true, true, 4},
    {"stockmarket_eldertide_moonrill", GAME_TIDEMARK, 3, true, true, 5},
    {"stockmarket_eldertide_moonrill", GAME_TIDEMARK, 4, true, true, 6},
    {"stockmarket_eldertide_brakkenfel", GAME_TIDEMARK, 5, true, true, 7},
    {"stockmarket_eldertide", GAME_TIDEMARK, 6, true, false, 8},
    {"stockmarket_eldertide", GAME_TIDEMARK, 0, true, false, 9},
}};

} // namespace

std::span<const StockMarketDomain> StockMarketDomain::GetAll()
{
    return g_stockMarketDomains;
}

const ModeGame* StockMarketDomain::GetGame() const
{
    return m_gameId < 0 ? nullptr : ModeGame::TryFromId(m_gameId);
}

} // namespace zun
