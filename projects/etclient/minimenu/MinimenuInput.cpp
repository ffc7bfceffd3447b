// The minimenu over time: taps, long presses, the open menu's rows, and the
// box's place in the game view.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/minimenu/MinimenuHost.h"

#include <algorithm>

namespace zun {

namespace {

using MenuTouch = tidemark::TouchInputController;

// The box may be left open while the pointer stays this close to it.
constexpr int32_t OPEN_MARGIN = 10;

bool IsItemOpCode(int32_t code)
{
    return (code >= 33 && code <= 43) || code == 1005;
}

} // namespace

void Minimenu::ViewInCanvas(int32_t& x0, int32_t& y0, int32_t& width, int32_t& height) const
{
    const MinimenuView view = m_host.GetGameView();
    float scale = m_host.GetUiScale();
    if (!(scale > 0.0f)) {
        scale = 1.0f;
    }
    x0 = int32_t(float(view.m_x) / scale);
    y0 = int32_t(float(view.m_y) / scale);
    width = int32_t(float(view.m_width) / scale);
    height = int32_t(float(view.m_height) / scale);
}

void Minimenu::GetActionPosition(int32_t& x, int32_t& y) const
{
    if (m_host.IsMobileLayout()) {
        m_host.GetPressPosition(x, y);
    } else {
        m_host.GetMousePosition(x, y);
    }
}

void Minimenu::Update()
{
    ++m_clickFrame;
    MenuTouch& touch = m_host.GetTouch();
    if (touch.m_state != MenuTouch::STATE_IDLE) {
        if (m_pickStale) {
            return;
        }
        touch.UpdateLongPress();
    }
    SortEntries();
    if (m_host.HasPressedItem() || m_host.HasPressedComponent()) {
        return;
    }
    if (m_open) {
        HandleOpenInput();
        return;
    }
    if (touch.m_state == MenuTouch::STATE_COMPONENT_DRAG && m_count > 0) {
        const MinimenuEntry& entry = EntryAt(m_count - 1);
        const int32_t code = entry.action;
        if (IsItemOpCode(code) && m_host.BeginItemPress(entry.param1, entry.param0)) {
            return;
        }
        if (code == CODE_USE_ON_ITEM) {
            touch.SetState(MenuTouch::STATE_COMPONENT_DROP);
        }
    }
    HandleInput();
}

void Minimenu::HandleInput()
{
    MenuTouch& touch = m_host.GetTouch();
    int32_t state = touch.m_state;
    if (state == MenuTouch::STATE_MENU_ACTED) {
        touch.SetState(MenuTouch::STATE_RELEASED);
        return;
    }
    if (state == MenuTouch::STATE_TAP && m_count > 0) {
        const MinimenuEntry& top = EntryAt(m_count - 1);
        if (m_host.IsOneButtonMode() && m_count >= 3) {
            const bool definite = (top.flags & MinimenuEntry::FLAG_COMPONENT_OP) != 0 || IsDefaultEntryFlagged();
            if (!definite) {
                state = MenuTouch::STATE_MENU_HELD;
            }
        }
        if (StripPriority(top.action) == CODE_COMPONENT_OP_LOW) {
            state = MenuTouch::STATE_MENU_HELD;
        }
        if (state != touch.m_state) {
            touch.SetState(state);
        }
    }
    if (state == MenuTouch::STATE_MENU_HELD || state == MenuTouch::STATE_MENU_RELEASED) {
        int32_t px = -1;
        int32_t py = -1;
        m_host.GetPointer(px, py);
        int32_t x0 = 0;
        int32_t y0 = 0;
        int32_t width = 0;
        int32_t height = 0;
        ViewInCanvas(x0, y0, width, height);
        if (m_count >= 1 && x0 <= px && px <= x0 + width && y0 <= py && py <= y0 + height) {
            Open(px, py);
        } else {
            touch.SetState(MenuTouch::STATE_RELEASED);
        }
        return;
    }
    if (state == MenuTouch::STATE_COMPONENT_DROP || state == MenuTouch::STATE_TAP) {
        if (m_count > 0) {
            int32_t x = 0;
            int32_t y = 0;
            GetActionPosition(x, y);
            // The entry is copied: executing it may rebuild the list.
            const MinimenuEntry entry = EntryAt(m_count - 1);
            ExecuteEntry(entry, x, y);
            touch.SetState(MenuTouch::STATE_MENU_ACTED);
        }
    }
}

void Minimenu::Open(int32_t x, int32_t y)
{
    Layout(x, y);
    m_host.RequestWorldClick(x, y);
    m_open = true;
    m_host.GetTouch().SetState(MenuTouch::STATE_MENU_HELD);
    m_host.RunTrigger(TRIGGER_OPENED);
    m_host.PlayHaptic(MinimenuHost::Haptic::MenuOpen);
}

void Minimenu::Layout(int32_t x, int32_t y)
{
    int32_t w = 0;
    if (m_pFont != nullptr) {
        w = m_pFont->StringWidth(TITLE);
        for (int32_t i = 0; i < m_count; ++i) {
            w = std::max(w, m_pFont->StringWidth(GetEntryText(i)));
        }
    }
    const int32_t boxWidth = w + 2 * m_textInset;
    const int32_t boxHeight = m_lineHeight * (m_count + 1) + 7;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    ViewInCanvas(x0, y0, viewWidth, viewHeight);

    int32_t left = std::max(x - boxWidth / 2, x0);
    if (left + boxWidth >= x0 + viewWidth) {
        left = x0 + viewWidth - boxWidth;
    }
    int32_t top = std::max(y, y0);
    if (top + boxHeight >= y0 + viewHeight) {
        top = y0 + viewHeight - boxHeight;
    }
    if (top < y0 || top >= y0 + viewHeight) {
        top = y0;
    }
    m_x = left;
    m_y = top;
    m_width = boxWidth;
    m_height = boxHeight;
}

void Minimenu::HandleOpenInput()
{
    MenuTouch& touch = m_host.GetTouch();
    int32_t px = -1;
    int32_t py = -1;
    m_host.GetPointer(px, py);
    if (touch.m_state == MenuTouch::STATE_TAP) {
        ChooseAt(px, py);
        return;
    }
    if (px == -1 || py == -1) {
        return;
    }
    if (m_x - OPEN_MARGIN <= px && px <= m_x + m_width + OPEN_MARGIN && m_y - OPEN_MARGIN <= py &&
        py <= m_y + m_height + OPEN_MARGIN) {
        return;
    }
    CloseMenu();
    m_host.InvalidateScreenRect(m_x, m_y, m_width, m_height);
}

void Minimenu::ChooseAt(int32_t px, int32_t py)
{
    if (!m_open) {
        return;
    }
    MenuTouch& touch = m_host.GetTouch();
    if (m_count > 0 && touch.m_state != MenuTouch::STATE_MENU_HELD) {
        for (int32_t i = 0; i < m_count; ++i) {
            const int32_t top = GetRowTop(i);
            if (m_x < px && px < m_x + m_width && top <= py && py < top + m_lineHeight) {
                int32_t x = 0;
                int32_t y = 0;
                GetActionPosition(x, y);
                const MinimenuEntry entry = EntryAt(i);
                ExecuteEntry(entry, x, y);
                break;
            }
        }
    }
    // A row's action may have closed the menu already; otherwise it closes
    // now, as after a release outside the rows.
    if (m_open) {
        CloseMenu();
    }
    m_host.InvalidateScreenRect(m_x, m_y, m_width, m_height);
}

void Minimenu::ExecuteEntry(const MinimenuEntry& entry, int32_t x, int32_t y)
{
    const vmk::string option = entry.option;
    const vmk::shared_ptr<tidemark::IfType> pComponent = entry.GetComponent();
    const MinimenuTargetPart target{entry.target, entry.subjectTypecode, entry.subjectCount};
    m_host.DoMinimenuAction(entry.param0, entry.param1, entry.action, entry.identifier, option, target, x, y,
                            pComponent);
    if (IsClickCrossCode(entry.action)) {
        ShowClickCrossWithText(x, y, true, entry.target, option);
    }
    m_host.GetTouch().SetState(MenuTouch::STATE_RELEASED);
}

int32_t Minimenu::GetActiveEntryIndex() const
{
    if (m_open && m_hovered >= 0 && m_hovered < m_count) {
        return m_hovered;
    }
    return GetDefaultEntryIndex();
}

} // namespace zun
