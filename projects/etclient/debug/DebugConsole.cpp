#include "projects/etclient/debug/DebugConsole.h"

#include "libs/clientapp/ClientApp.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/debug/ConsoleCommands.h"

#include <algorithm>
#include <cmath>

namespace zun {

DebugConsole::DebugConsole(Client& client) : m_client(client), m_inputHandler(*this)
{
    SetBounds(DEFAULT_BOUNDS.x, DEFAULT_BOUNDS.y, DEFAULT_BOUNDS.width, DEFAULT_BOUNDS.height);
    m_layoutDirty = true;
    CreatePanes();
    RegisterCommands();
}

DebugConsole::~DebugConsole() = default;

void DebugConsole::CreatePanes()
{
    m_outputPane = ConsolePane();
    m_outputPane.m_background = 0x1E1E1E;
    m_outputPane.m_borderColour = 0xAAAAAA;
    m_outputPane.m_foreground = 0xFFFFFF;

    m_inputBox = ConsolePane();
    m_inputBox.m_background = 0x1E1E1E;
    m_inputBox.m_borderColour = 0x666666;
    m_inputBox.m_borderTop = true;
    m_inputBox.m_padLeft = 8;
    m_inputBox.m_padTop = 4;
    m_inputBox.m_padRight = 8;
    m_inputBox.m_padBottom = 4;
    m_inputBox.m_foreground = 0xFFFFFF;

    m_scrollBar = ConsolePane();
    m_scrollBar.m_background = 0x1E1E1E;
    m_scrollBar.m_borderColour = 0xAAAAAA;
    m_scrollBar.m_borderLeft = true;
    m_scrollBar.m_padLeft = 2;
    m_scrollBar.m_padTop = 2;
    m_scrollBar.m_padRight = 2;
    m_scrollBar.m_padBottom = 2;
    m_scrollBar.m_foreground = 0x666666;
    m_scrollBar.m_visible = false;
}

void DebugConsole::RegisterCommands()
{
    RegisterCommands(m_client.GetSession().GetRightsLevel());
}

void DebugConsole::RegisterCommands(int32_t privilegeLevel)
{
    ClearCommands();
    m_pCommands = nullptr;
    m_pCommands = vmk::make_unique<ConsoleCommands>(*this, privilegeLevel);
    m_fallbackHandler = [this](const vmk::string& line, bool, bool) { m_client.SendConsoleCommand(line); };
}

bool DebugConsole::PrintCommandHelp(std::string_view name)
{
    const ConsoleCommandHelp* pHelp = m_pCommands != nullptr ? m_pCommands->FindHelp(name) : nullptr;
    if (pHelp == nullptr) {
        return false;
    }
    if (!pHelp->m_usage.empty()) {
        AddOutputLine(pHelp->m_usage, KIND_INFO);
    }
    if (!pHelp->m_description.empty()) {
        AddOutputLine(pHelp->m_description, KIND_INFO);
    }
    return true;
}

void DebugConsole::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const ConsoleRect bounds{x, y, width, height};
    if (!(bounds == m_bounds)) {
        m_bounds = bounds;
        m_layoutDirty = true;
    }
}

float DebugConsole::GetInterfaceScale() const
{
    const tidemark::KVRPixToolkit* pToolkit = m_client.GetToolkit();
    const float scale = pToolkit != nullptr ? pToolkit->GetUIScale() : 1.0f;
    return scale > 0.0f ? scale : 1.0f;
}

uint32_t DebugConsole::ColourOfKind(int32_t kind)
{
    switch (kind) {
    case 1:
        return 0xE0E0E0;
    case 2:
    case 6:
        return 0xA0FFA0;
    case 3:
        return 0xC0C040;
    case 4:
        return 0xFF6060;
    case 5:
        return 0xC0C0A0;
    default:
        return 0x808080FF;
    }
}

int32_t DebugConsole::GetRowHeight()
{
    return m_pFont != nullptr ? m_pFont->GetLineHeight() : 0;
}

int32_t DebugConsole::GetOutputAreaTop()
{
    // The input box's height: the engine subtracts it from the output
    // pane's when it counts the visible lines.
    return m_inputBox.m_padTop + GetRowHeight() + m_inputBox.m_padBottom;
}

int32_t DebugConsole::GetOutputAreaBottom()
{
    return m_outputPane.m_outer.height;
}

int32_t DebugConsole::HitTest(int32_t px, int32_t py) const
{
    const ConsoleRect& thumb = m_scrollBar.m_thumb;
    if (m_scrollBar.m_visible && px >= thumb.x && py >= thumb.y && px < thumb.x + thumb.width &&
        py < thumb.y + thumb.height) {
        return ZONE_THUMB;
    }
    const ConsoleRect& b = m_bounds;
    const bool right = std::abs(px - (b.x + b.width)) <= 15 && py >= b.y - 16 && py < b.y + b.height + 16;
    const bool bottom = px >= b.x - 16 && px < b.x + b.width + 16 && std::abs(py - (b.y + b.height)) <= 15;
    if (right && bottom) {
        return ZONE_CORNER;
    }
    if (right) {
        return ZONE_RIGHT;
    }
    if (bottom) {
        return ZONE_BOTTOM;
    }
    if (m_outputPane.m_outer.Contains(px, py)) {
        return ZONE_MOVE;
    }
    return ZONE_NONE;
}

void DebugConsole::ApplyDrag(int32_t zone, int32_t dx, int32_t dy)
{
    ConsoleRect b = m_bounds;
    if (zone == ZONE_THUMB) {
        const int32_t travel = m_scrollBar.m_inner.height - m_scrollBar.m_thumb.height;
        // A thumb as tall as its bar has nowhere to go.
        if (travel <= 0) {
            return;
        }
        m_scrollBar.m_thumbPosition =
            std::clamp(m_scrollBar.m_thumbPosition + float(dy) / float(travel), 0.0f, 1.0f);
        m_scrollBar.ComputeThumb();
        const int32_t rowHeight = GetRowHeight();
        const int32_t visible = rowHeight > 0 ? (GetOutputAreaBottom() - GetOutputAreaTop()) / rowHeight : 0;
        const int32_t hidden = std::max(0, GetTotalRows() - visible);
        ScrollBy(int32_t(std::lround((1.0 - m_scrollBar.m_thumbPosition) * hidden)) - GetScrollPosition());
        return;
    }
    if (zone == ZONE_MOVE) {
        const int32_t extentX = m_client.GetCanvasWidth();
        const int32_t extentY = m_client.GetCanvasHeight();
        b.x = std::max(0, b.x + dx);
        b.y = std::max(0, b.y + dy);
        if (b.x + b.width > extentX) {
            b.x = extentX - b.width;
        }
        if (b.y + b.height > extentY) {
            b.y = extentY - b.height;
        }
    }
    if (zone == ZONE_RIGHT || zone == ZONE_CORNER) {
        b.width = std::max(MIN_WIDTH, b.width + dx);
    }
    if (zone == ZONE_BOTTOM || zone == ZONE_CORNER) {
        b.height = std::max(MIN_HEIGHT, b.height + dy);
    }
    SetBounds(b.x, b.y, b.width, b.height);
}

void DebugConsole::Layout()
{
    const ConsoleRect& b = m_bounds;
    const int32_t e = GetOutputAreaTop();
    m_outputPane.SetOuter({b.x + 1, b.y + 1, b.width - 18, b.height - e - 2});
    m_inputBox.SetOuter({b.x + 1, b.y + b.height - e - 1, b.width - 2, e});
    m_scrollBar.SetOuter({b.x + b.width - 17, b.y + 1, 16, b.height - e - 2});
    RemeasureOutput();
    m_layoutDirty = false;
}

void DebugConsole::MeasureOutputLine(int32_t& height, int32_t& rows, const char* text)
{
    if (m_pFont == nullptr) {
        height = 0;
        rows = 0;
        return;
    }
    rows = m_pFont->GetLineCount(text, m_outputPane.m_inner.width);
    height = rows * GetRowHeight();
}

void DebugConsole::UpdateScrollBar()
{
    const int32_t rowHeight = GetRowHeight();
    if (rowHeight <= 0) {
        return;
    }
    const int32_t visible = (GetOutputAreaBottom() - GetOutputAreaTop()) / rowHeight;
    if (GetTotalRows() > visible) {
        m_scrollBar.m_thumbPosition =
            std::clamp(1.0f - float(GetScrollPosition()) / float(GetTotalRows() - visible), 0.0f, 1.0f);
        m_scrollBar.ComputeThumb();
    }
}

void DebugConsole::OnOpen()
{
    if (m_firstOpen) {
        m_firstOpen = false;
        m_pFont = m_client.GetDrawing().GetFont(3);
        m_layoutDirty = true;
        vmk::string banner(BANNER);
        if (!m_bannerTag.empty()) {
            banner += " [";
            banner += m_bannerTag;
            banner += "]";
        }
        AddOutputLine(banner, KIND_PLAIN);
        AddOutputLine("* Enter <col=FFFFFF>?</col> for the usage guide.", KIND_PLAIN);
        AddOutputLine(" ", KIND_PLAIN);
    }
    if (!m_focused) {
        SetFocused(true);
    }
}

void DebugConsole::OnClose()
{
    Console::OnClose();
    if (m_focused) {
        SetFocused(false);
    }
}

void DebugConsole::SetFocused(bool focused)
{
    m_focused = focused;
    OnFocusChanged();
}

void DebugConsole::OnFocusChanged()
{
    m_alpha = m_focused ? 0.85f : 0.5f;
    GetInputLine().m_showCaret = m_focused;
    ClientApp* pApplication = m_client.GetApplication();
    if (pApplication == nullptr) {
        return;
    }
    const bool focused = m_focused;
    pApplication->PostMainThreadTask([focused](BaseApp& application) {
        InputHAL* pInput = application.GetInput();
        if (pInput == nullptr) {
            return;
        }
        if (pInput->IsTextInputActive() && !focused) {
            pInput->StopTextInput();
        } else if (!pInput->IsTextInputActive() && focused) {
            pInput->StartTextInput(0, "", 0, false);
        }
    });
}

void DebugConsole::DrawOn(tidemark::Pix2D& target)
{
    m_pTarget = &target;
    Draw();
    m_pTarget = nullptr;
}

void DebugConsole::BeginDraw()
{
    if (m_pTarget == nullptr) {
        return;
    }
    tidemark::Pix2D& target = *m_pTarget;
    ++m_drawCount;
    // The window stays inside the canvas, in interface units.
    const float inverse = 1.0f / GetInterfaceScale();
    const int32_t canvasWidth = int32_t(float(m_client.GetCanvasWidth()) * inverse);
    const int32_t canvasHeight = int32_t(float(m_client.GetCanvasHeight()) * inverse);
    ConsoleRect b = m_bounds;
    b.x = std::max(b.x, 0);
    b.y = std::max(b.y, 0);
    b.width = std::max(0, std::min(b.width, canvasWidth - b.x));
    b.height = std::max(0, std::min(b.height, canvasHeight - b.y));
    SetBounds(b.x, b.y, b.width, b.height);
    if (m_layoutDirty) {
        Layout();
    }
    const int32_t outputHeight = GetOutputAreaBottom();
    if (GetTotalHeight() > outputHeight && GetTotalHeight() > 0) {
        m_scrollBar.m_thumbLength = std::clamp(float(outputHeight) / float(GetTotalHeight()), 0.0f, 1.0f);
        if (!m_scrollBar.m_visible) {
            m_scrollBar.m_visible = true;
            UpdateScrollBar();
        }
        m_scrollBar.ComputeThumb();
    } else if (m_scrollBar.m_visible) {
        m_scrollBar.m_visible = false;
        m_scrollBar.ComputeThumb();
    }
    const int32_t alpha = std::clamp(int32_t(m_alpha * 255.0f), 0, 255);
    target.DrawRectAlpha(b.x, b.y, b.width, b.height, m_focused ? FRAME_FOCUSED : FRAME_UNFOCUSED, alpha);
    m_outputPane.DrawFrame(target, alpha);
    if (m_outputPane.m_inner.width >= 1 && m_outputPane.m_inner.height >= 1) {
        DrawOutput(target, alpha);
    }
    m_inputBox.DrawFrame(target, alpha);
    if (m_inputBox.m_inner.width >= 1 && m_inputBox.m_inner.height >= 1) {
        DrawInputBox(target, alpha);
    }
    m_scrollBar.DrawFrame(target, alpha);
    if (m_scrollBar.m_visible && m_scrollBar.m_thumb.height > 0) {
        const ConsoleRect& t = m_scrollBar.m_thumb;
        target.FillRectAlpha(t.x, t.y, t.width, t.height, m_scrollBar.m_foreground, alpha);
    }
}

void DebugConsole::DrawOutput(tidemark::Pix2D& target, int32_t alpha)
{
    (void)alpha;
    if (m_pFont == nullptr) {
        return;
    }
    const ConsoleRect& inner = m_outputPane.m_inner;
    const int32_t rowHeight = GetRowHeight();
    target.SaveClip();
    target.IntersectClip(inner.x, inner.y, inner.x + inner.width, inner.y + inner.height);
    int32_t bottom = inner.y + inner.height + rowHeight * GetScrollPosition();
    for (const ConsoleOutputLine& line : GetOutputLines()) {
        const int32_t top = bottom - line.m_height;
        bottom = top;
        if (top < inner.y + inner.height) {
            m_pFont->DrawStringWrapped(line.m_text, inner.x, top, inner.width, line.m_height,
                                       ColourOfKind(line.m_kind), -1, 0, 0, rowHeight, target);
        }
        if (top < inner.y) {
            break;
        }
    }
    target.RestoreClip();
}

void DebugConsole::DrawInputBox(tidemark::Pix2D& target, int32_t alpha)
{
    if (m_pFont == nullptr) {
        return;
    }
    const ConsoleRect& inner = m_inputBox.m_inner;
    const tidemark::PixFont& font = *m_pFont;
    const int32_t block = font.GetLineHeight();
    const int32_t top = inner.y + (inner.height - block) / 2;
    const int32_t baseline = top + font.GetAscent();
    font.DrawString(">", inner.x, baseline, m_inputBox.m_foreground, -1, target);
    const int32_t textX = inner.x + font.StringWidth(">") + 6;
    const ConsoleInputLine& line = GetInputLine();
    const vmk::string text(line.GetText());
    const vmk::string escaped = tidemark::PixFont::EscapeTags(text);
    font.DrawString(escaped, textX, baseline, m_inputBox.m_foreground, -1, target);
    int32_t first = 0;
    int32_t last = 0;
    if (line.GetSelection(first, last)) {
        const vmk::string before = tidemark::PixFont::EscapeTags(std::string_view(text).substr(0, size_t(first)));
        const vmk::string selected =
            tidemark::PixFont::EscapeTags(std::string_view(text).substr(size_t(first), size_t(last - first)));
        const int32_t selX = textX + font.StringWidth(before);
        target.FillRectAlpha(selX, top, font.StringWidth(selected), block, 0xA0A0A0, alpha);
        font.DrawString(selected, selX, baseline, 0x222222, -1, target);
    }
    if (line.m_showCaret && m_drawCount % 30 > 15) {
        const vmk::string before =
            tidemark::PixFont::EscapeTags(std::string_view(text).substr(0, size_t(std::min(line.m_cursor, line.GetLength()))));
        target.VLine(textX + font.StringWidth(before), top, block, m_inputBox.m_foreground);
    }
}

ConsoleEffectArea DebugConsole::GetEffectArea()
{
    const ConsoleRect& outer = m_outputPane.m_outer;
    ConsoleEffectArea area;
    area.x = outer.x;
    area.y = outer.y;
    area.width = outer.width;
    area.height = outer.height;
    return area;
}

void DebugConsole::DrawEffectParticle(const ConsoleParticle& particle, int32_t areaX, int32_t areaY)
{
    if (m_pTarget != nullptr) {
        m_pTarget->FillRectAlpha(areaX + int32_t(std::lround(particle.m_x)), areaY + int32_t(std::lround(particle.m_y)),
                                 2, 2, 0xFFFFFF, particle.m_alpha);
    }
}

void DebugConsole::DrawEffectPile(int32_t x, int32_t y, int32_t height)
{
    if (m_pTarget != nullptr) {
        m_pTarget->LineAlpha(x, y, x, y + height, 0xFFFFFF, 40);
    }
}

} // namespace zun
