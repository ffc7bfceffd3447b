// The world select: a grid of world cells under a header of sortable
// columns, scrolled by whole columns when the list does not fit.

#include "projects/etclient/titlescreen/TitleScreen.h"

#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "projects/etclient/Client.h"

#include <algorithm>
#include <cstdio>

namespace zun {

TitleScreen::WorldGrid TitleScreen::m_worldGrid;
int32_t TitleScreen::m_worldGridScroll = 0;
bool TitleScreen::m_worldGridValid = false;
int32_t TitleScreen::m_hoveredWorld = -1;
vmk::vector<vmk::shared_ptr<tidemark::Sprite32>> TitleScreen::m_worldBacks;
vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> TitleScreen::m_worldFlags;
vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> TitleScreen::m_worldArrows;
vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> TitleScreen::m_worldStars;
vmk::shared_ptr<tidemark::IndexedSprite> TitleScreen::m_leftArrow;
vmk::shared_ptr<tidemark::IndexedSprite> TitleScreen::m_rightArrow;

namespace {

using tidemark::IndexedSprite;
using tidemark::Pix2D;
using tidemark::PixFont;

constexpr int32_t WORLD_SPRITE_ARCHIVE = 8;
constexpr int32_t AREA_WIDTH = TitleScreen::TITLE_WIDTH;
constexpr int32_t AREA_HEIGHT = 480;
constexpr int32_t MAX_COLUMNS = 7;
constexpr int32_t MAX_ROWS = 24;
constexpr int32_t MAX_GAP = 5;
constexpr int32_t COLUMN_X[4] = {280, 390, 500, 610};
constexpr const char* COLUMN_LABELS[4] = {"World", "Players", "Location", "Type"};
constexpr uint32_t SELECT_WHITE = 0xFFFFFF;
constexpr uint32_t SELECT_BLACK = 0x000000;
constexpr uint32_t SELECT_RED = 0xFF0000;
constexpr uint32_t TOOLTIP = 0xFFFFA0;
// Given to the font as it stands.
constexpr uint32_t POPULATION_COLOUR = 0x0FFFFFFF;
constexpr int32_t SCROLL_BAND = 100;

// The cell background's world type: first match wins.
int32_t WorldType(int32_t flags)
{
    if ((flags & WorldEntry::FLAG_TYPE_3) != 0) {
        return 3;
    }
    if ((flags & WorldEntry::FLAG_GAME_MODE_1) != 0) {
        return 2;
    }
    if ((flags & WorldEntry::FLAG_GAME_MODE_2) != 0) {
        return 4;
    }
    if ((flags & WorldEntry::FLAG_TYPE_1) != 0) {
        return 1;
    }
    return 0;
}

// "OFF", "FULL" or the count; empty for a count the cell can take.
bool PopulationText(const WorldEntry& entry, char (&text)[16])
{
    if (entry.players == WorldEntry::PLAYERS_OFFLINE) {
        snprintf(text, sizeof text, "OFF");
        return false;
    }
    if (entry.players >= TitleScreen::WORLD_FULL_PLAYERS) {
        snprintf(text, sizeof text, "FULL");
        return false;
    }
    snprintf(text, sizeof text, "%d", static_cast<int>(entry.players));
    return true;
}

struct CellPosition {
    int32_t x;
    int32_t y;
};

// Cell `offset` (from the first visible entry) of the grid: columns fill
// top to bottom.
CellPosition CellAt(const TitleScreen::WorldGrid& grid, int32_t offset)
{
    const int32_t column = offset / grid.m_rows;
    const int32_t row = offset % grid.m_rows;
    return {TitleScreen::m_originX + grid.m_left + column * (TitleScreen::WORLD_CELL_WIDTH + grid.m_hGap),
            TitleScreen::WORLD_HEADER_HEIGHT + grid.m_top + row * (TitleScreen::WORLD_CELL_HEIGHT + grid.m_vGap)};
}

bool Inside(int32_t px, int32_t py, const CellPosition& cell)
{
    return px >= cell.x && px < cell.x + TitleScreen::WORLD_CELL_WIDTH && py >= cell.y &&
           py < cell.y + TitleScreen::WORLD_CELL_HEIGHT;
}

template <class T>
const T* SpriteOf(const vmk::vector<vmk::shared_ptr<T>>& set, int64_t index)
{
    return index >= 0 && static_cast<uint64_t>(index) < set.size() ? set[static_cast<size_t>(index)].get() : nullptr;
}

void CloseWorldSelect()
{
    TitleScreen::m_worldSelectOpen = false;
}

// The tapped column first with the tapped direction; the others follow in
// their order with their directions.
void SortByColumn(int32_t column, int32_t direction)
{
    int32_t keys[TitleScreen::WORLD_SORT_KEYS] = {column, 0, 0, 0};
    int32_t directions[TitleScreen::WORLD_SORT_KEYS] = {direction, 0, 0, 0};
    int32_t next = 1;
    for (int32_t k = 0; k < TitleScreen::WORLD_SORT_KEYS; ++k) {
        if (TitleScreen::m_worldSortKeys[k] != column && next < TitleScreen::WORLD_SORT_KEYS) {
            keys[next] = TitleScreen::m_worldSortKeys[k];
            directions[next] = TitleScreen::m_worldSortDirections[k];
            ++next;
        }
    }
    std::copy(std::begin(keys), std::end(keys), TitleScreen::m_worldSortKeys);
    std::copy(std::begin(directions), std::end(directions), TitleScreen::m_worldSortDirections);
    TitleScreen::SortWorldList(0, TitleScreen::m_worldCount - 1, TitleScreen::m_worldSortKeys,
                               TitleScreen::m_worldSortDirections);
}

} // namespace

TitleScreen::WorldGrid TitleScreen::FitWorldGrid(int32_t count)
{
    WorldGrid grid;
    if (count <= 0) {
        // No cells and nothing to scroll to (the fit has no end here).
        return grid;
    }
    int32_t columns = MAX_COLUMNS;
    int32_t rows = MAX_ROWS;
    for (bool changed = true; changed;) {
        changed = false;
        if ((columns - 1) * rows >= count) {
            --columns;
            changed = true;
        }
        if (columns * (rows - 1) >= count) {
            rows -= columns * (rows - 2) >= count ? 2 : 1;
            changed = true;
        }
    }
    grid.m_columns = columns;
    grid.m_rows = rows;
    grid.m_hGap = std::min((AREA_WIDTH - WORLD_CELL_WIDTH * columns) / (columns + 1), MAX_GAP);
    grid.m_vGap = std::min((AREA_HEIGHT - WORLD_CELL_HEIGHT * rows) / (rows + 1), MAX_GAP);
    grid.m_left = (AREA_WIDTH - WORLD_CELL_WIDTH * columns - grid.m_hGap * (columns - 1)) / 2;
    grid.m_right = columns * (WORLD_CELL_WIDTH + grid.m_hGap) - grid.m_hGap + grid.m_left;
    grid.m_top = (AREA_HEIGHT - WORLD_CELL_HEIGHT * rows - grid.m_vGap * (rows - 1)) / 2;
    grid.m_maxScroll = (count + rows - 1) / rows - columns;
    return grid;
}

int32_t TitleScreen::WorldBackgroundIndex(const WorldEntry& entry)
{
    static constexpr int32_t BASE[5] = {0, 2, 4, 6, 8};
    return BASE[WorldType(entry.flags)] + (entry.IsMembers() ? 1 : 0);
}

void TitleScreen::OpenWorldSelect()
{
    m_worldSelectOpen = true;
    m_worldGridScroll = 0;
    m_worldGrid.m_maxScroll = 0;
    m_worldGridValid = false;
}

void TitleScreen::LoadWorldSelectSprites(Client& client)
{
    tidemark::Xr4* pSprites = client.GetArchive(WORLD_SPRITE_ARCHIVE);
    if (pSprites == nullptr) {
        return;
    }
    if (m_worldBacks.empty()) {
        m_worldBacks = tidemark::Sprite32::LoadSetByName(*pSprites, "", "sl_back");
    }
    if (m_worldFlags.empty()) {
        m_worldFlags = IndexedSprite::LoadAllByName(*pSprites, "", "sl_flags");
    }
    if (m_worldArrows.empty()) {
        m_worldArrows = IndexedSprite::LoadAllByName(*pSprites, "", "sl_arrows");
    }
    if (m_worldStars.empty()) {
        m_worldStars = IndexedSprite::LoadAllByName(*pSprites, "", "sl_stars");
    }
    if (m_leftArrow == nullptr) {
        m_leftArrow = IndexedSprite::LoadByName(*pSprites, "", "leftarrow");
    }
    if (m_rightArrow == nullptr) {
        m_rightArrow = IndexedSprite::LoadByName(*pSprites, "", "rightarrow");
    }
}

int32_t TitleScreen::GetWorldAtPointer(int32_t px, int32_t py)
{
    const WorldGrid grid = FitWorldGrid(m_worldCount);
    if (grid.m_rows <= 0) {
        return -1;
    }
    const int64_t first = static_cast<int64_t>(m_worldGridScroll) * grid.m_rows;
    for (int64_t index = std::max<int64_t>(first, 0); index < m_worldCount; ++index) {
        if (Inside(px, py, CellAt(grid, static_cast<int32_t>(index - first)))) {
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

void TitleScreen::DrawWorldSelect(const FrameContext& frame, Pix2D& surface)
{
    const int32_t x0 = m_originX;
    const PixFont* pBold = frame.m_pTitleFont;
    const PixFont* pPlain = frame.m_pSmallFont;
    const auto text = [&surface](const PixFont* pFont, std::string_view line, int32_t x, int32_t y, uint32_t colour) {
        if (pFont != nullptr) {
            pFont->DrawString(line, x, y, colour, 0, surface);
        }
    };
    const auto centre = [&surface](const PixFont* pFont, std::string_view line, int32_t x, int32_t y,
                                   uint32_t colour) {
        if (pFont != nullptr) {
            pFont->DrawStringCentre(line, x, y, colour, 0, surface);
        }
    };
    const auto sprite = [&surface](const IndexedSprite* pSprite, int32_t x, int32_t y) {
        if (pSprite != nullptr) {
            surface.DrawIndexedSprite(*pSprite, x, y);
        }
    };

    surface.FillRect(x0, WORLD_HEADER_HEIGHT, AREA_WIDTH, AREA_HEIGHT, SELECT_BLACK);
    surface.FillRectGradient(x0, 0, 125, WORLD_HEADER_HEIGHT, 0xBD9839, 0x8B6608);
    surface.FillRectGradient(x0 + 125, 0, 640, WORLD_HEADER_HEIGHT, 0x4F4F4F, 0x292929);
    centre(pBold, "Select a world", x0 + 62, 15, SELECT_BLACK);
    if (!m_worldStars.empty()) {
        sprite(SpriteOf(m_worldStars, 1), x0 + 140, 1);
        text(pPlain, "Members only world", x0 + 152, 10, SELECT_WHITE);
        sprite(SpriteOf(m_worldStars, 0), x0 + 140, 12);
        text(pPlain, "Free world", x0 + 152, 21, SELECT_WHITE);
    }
    if (!m_worldArrows.empty()) {
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t x = x0 + COLUMN_X[k];
            const bool first = m_worldSortKeys[0] == k;
            const bool ascending = m_worldSortDirections[0] == 1;
            sprite(SpriteOf(m_worldArrows, first && !ascending ? 2 : 0), x, 4);
            sprite(SpriteOf(m_worldArrows, first && ascending ? 3 : 1), x + 15, 4);
            text(pBold, COLUMN_LABELS[k], x + 32, 17, SELECT_WHITE);
        }
    }
    char line[64];
    if (frame.m_defaultWorldId >= 1) {
        snprintf(line, sizeof line, "Current default world is %d", static_cast<int>(frame.m_defaultWorldId));
    } else {
        snprintf(line, sizeof line, "No default world currently set");
    }
    text(pPlain, line, x0 + 280, 525, SELECT_WHITE);
    surface.FillRect(x0 + 708, 4, 50, 16, SELECT_BLACK);
    centre(pPlain, "Cancel", x0 + 733, 16, SELECT_WHITE);

    m_hoveredWorld = -1;
    if (m_worldBacks.empty()) {
        return;
    }
    m_worldGridValid = true;
    m_worldGrid = FitWorldGrid(m_worldCount);
    const WorldGrid& grid = m_worldGrid;
    m_worldGridScroll = std::clamp(m_worldGridScroll, 0, std::max(grid.m_maxScroll, 0));
    const float scale = frame.m_uiScale > 0.0f ? frame.m_uiScale : 1.0f;
    const int32_t cy = static_cast<int32_t>(static_cast<float>(frame.m_canvasHeight) / scale) / 2;
    if (m_leftArrow != nullptr && m_worldGridScroll > 0) {
        sprite(m_leftArrow.get(), x0 + grid.m_left - 2 * grid.m_hGap - m_leftArrow->GetWidth(),
               cy - m_leftArrow->GetHeight() / 2);
    }
    if (m_rightArrow != nullptr && m_worldGridScroll < grid.m_maxScroll) {
        sprite(m_rightArrow.get(), x0 + grid.m_right + 2 * grid.m_hGap, cy - m_rightArrow->GetHeight() / 2);
    }
    if (grid.m_rows <= 0) {
        return;
    }
    const int32_t px = m_input.pointerX;
    const int32_t py = m_input.pointerY;
    const int32_t first = m_worldGridScroll * grid.m_rows;
    const int32_t last = std::min(m_worldCount, first + grid.m_columns * grid.m_rows);
    for (int32_t index = first; index < last; ++index) {
        const WorldEntry* pEntry = GetWorld(index);
        if (pEntry == nullptr) {
            break;
        }
        const CellPosition cell = CellAt(grid, index - first);
        char population[16];
        const bool choosable = PopulationText(*pEntry, population);
        const tidemark::Sprite32* pBack = SpriteOf(m_worldBacks, WorldBackgroundIndex(*pEntry));
        if (choosable && Inside(px, py, cell)) {
            if (pBack != nullptr) {
                surface.DrawSpriteTinted(*pBack, cell.x, cell.y, 128, SELECT_WHITE);
            }
            m_hoveredWorld = index;
        } else if (pBack != nullptr) {
            surface.DrawSpriteOpaque(*pBack, cell.x, cell.y);
        }
        // A location the flag set lacks has no flag.
        sprite(SpriteOf(m_worldFlags, int64_t(pEntry->location) + (pEntry->IsMembers() ? 8 : 0)), cell.x + 29,
               cell.y);
        char number[16];
        snprintf(number, sizeof number, "%d", static_cast<int>(pEntry->id));
        centre(pBold, number, cell.x + 15, cell.y + 14, WorldType(pEntry->flags) == 2 ? SELECT_RED : SELECT_BLACK);
        centre(pPlain, population, cell.x + 60, cell.y + 14, POPULATION_COLOUR);
    }
    const WorldEntry* pHovered = GetWorld(m_hoveredWorld);
    if (pHovered != nullptr && pPlain != nullptr) {
        const int32_t fontHeight = pPlain->GetHeight();
        const int32_t w = pPlain->StringWidth(pHovered->activity) + 6;
        const int32_t h = fontHeight + 8;
        const int32_t ty = py + 25 + h > AREA_HEIGHT ? py - fontHeight - 33 : py + 25;
        const int32_t tx = px - w / 2;
        surface.FillRect(tx, ty, w, h, TOOLTIP);
        surface.DrawRect(tx, ty, w, h, SELECT_BLACK);
        centre(pPlain, pHovered->activity, px, ty + fontHeight + 4, SELECT_BLACK);
    }
}

void TitleScreen::UpdateWorldSelect(Client& client)
{
    const TitleInput in = m_input;
    m_input.click = false;
    m_input.enter = false;
    m_input.backspace = false;
    m_input.escape = false;
    m_input.tab = false;
    m_input.left = false;
    m_input.right = false;
    m_input.keyChar = 255;
    if (in.escape) {
        CloseWorldSelect();
        return;
    }
    if (in.left && m_worldGridScroll > 0 && m_leftArrow != nullptr) {
        --m_worldGridScroll;
    }
    if (in.right && m_worldGridScroll < m_worldGrid.m_maxScroll && m_rightArrow != nullptr) {
        ++m_worldGridScroll;
    }
    if (!in.click) {
        return;
    }
    const int32_t x0 = m_originX;
    const int32_t px = in.pointerX;
    const int32_t py = in.pointerY;
    if (py >= 4 && py <= 18) {
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t x = x0 + COLUMN_X[k];
            if (px >= x && px <= x + 14) {
                SortByColumn(k, 0);
                return;
            }
            if (px >= x + 15 && px <= x + 80) {
                SortByColumn(k, 1);
                return;
            }
        }
    }
    if (px >= x0 + 708 && px <= x0 + 758 && py >= 4 && py <= 20) {
        CloseWorldSelect();
        return;
    }
    // Only the cell the last draw highlighted is chosen; a tap on a cell
    // past the visible columns (in the right margin) still scrolls.
    const int32_t atPointer = GetWorldAtPointer(px, py);
    if (atPointer != -1 && atPointer == m_hoveredWorld) {
        const WorldEntry* pEntry = GetWorld(atPointer);
        if (pEntry != nullptr) {
            client.SetCurrentWorld(*pEntry);
        }
        CloseWorldSelect();
        m_defaultWorldChecked =
            client.GetServices().m_pDeviceOptions->GetValue("DefaultWorldId", -1) == client.GetConfig().GetWorldId();
        return;
    }
    if (!m_worldGridValid) {
        return;
    }
    const tidemark::KVRPixToolkit* pToolkit = client.GetToolkit();
    const float scale = pToolkit != nullptr && pToolkit->GetUIScale() > 0.0f ? pToolkit->GetUIScale() : 1.0f;
    const int32_t height = static_cast<int32_t>(static_cast<float>(client.GetCanvasHeight()) / scale);
    const int32_t width = static_cast<int32_t>(static_cast<float>(client.GetCanvasWidth()) / scale);
    if (py < height / 2 - SCROLL_BAND || py > height / 2 + SCROLL_BAND) {
        return;
    }
    const WorldGrid& grid = m_worldGrid;
    if (px >= 0 && px <= x0 + grid.m_left - 2 * grid.m_hGap && m_worldGridScroll > 0 && m_leftArrow != nullptr) {
        --m_worldGridScroll;
    }
    if (px >= width - x0 - grid.m_left + 2 * grid.m_hGap && px <= width && m_worldGridScroll < grid.m_maxScroll &&
        m_rightArrow != nullptr) {
        ++m_worldGridScroll;
    }
}

} // namespace zun
