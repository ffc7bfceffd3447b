// Drawing the open minimenu and the click feedback into the frame's canvas.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/minimenu/MinimenuHost.h"

#include <algorithm>

namespace zun {

namespace {

constexpr uint32_t MENU_BLACK = 0x000000;
constexpr uint32_t MENU_OUTLINE = 0xFF000000;
constexpr uint32_t ACTION_TEXT_FILL = 0x666666;
constexpr int32_t FULL_ALPHA = 255;
constexpr std::string_view ACTION_TEXT_END = "</col>";

} // namespace

void Minimenu::Draw(tidemark::Pix2D& canvas)
{
    canvas.FillRect(m_x, m_y, m_width, m_height, COLOUR_FRAME);
    canvas.FillRect(m_x + 1, m_y + 1, m_width - 2, m_lineHeight + 1, MENU_BLACK);
    canvas.DrawRect(m_x + 1, m_y + m_lineHeight + 3, m_width - 2, m_height - m_lineHeight - 4, MENU_OUTLINE);
    const tidemark::PixFont* pFont = m_pFont.get();
    const int32_t baseline = pFont != nullptr && m_rowBackgrounds ? -pFont->GetXHeight() - 1 : -1;
    if (pFont != nullptr) {
        pFont->DrawString(TITLE, m_x + 3, m_y + m_lineHeight + baseline, COLOUR_FRAME, -1, canvas);
    }

    int32_t px = -1;
    int32_t py = -1;
    m_host.GetPointer(px, py);
    const bool held = m_host.GetTouch().m_state == tidemark::TouchInputController::STATE_MENU_HELD;
    int32_t hovered = -1;
    for (int32_t i = 0; i < m_count; ++i) {
        const MinimenuEntry& entry = EntryAt(i);
        const int32_t top = GetRowTop(i);
        const bool isHovered = !held && m_x < px && px < m_x + m_width && top <= py && py < top + m_lineHeight;
        if (isHovered) {
            hovered = i;
            if (m_hovered != i) {
                m_hovered = i;
                m_host.PlayHaptic(MinimenuHost::Haptic::EntryHover);
            }
        }
        if (m_rowBackgrounds) {
            const bool extra = (entry.flags & MinimenuEntry::FLAG_EXTRA_OPTION) != 0;
            uint32_t colour = 0;
            if (isHovered) {
                colour = extra ? COLOUR_EXTRA_ROW_HOVERED : COLOUR_ROW_HOVERED;
            } else if ((i & 1) != 0) {
                colour = extra ? COLOUR_EXTRA_ROW_ODD : COLOUR_ROW_ODD;
            } else {
                colour = extra ? COLOUR_EXTRA_ROW_EVEN : COLOUR_FRAME;
            }
            canvas.FillRect(m_x + 2, top, m_width - 4, m_lineHeight, colour);
        }
        if (pFont != nullptr) {
            pFont->DrawString(GetEntryText(i), m_x + m_textInset, top + baseline + m_lineHeight,
                              isHovered ? COLOUR_TEXT_HOVERED : COLOUR_TEXT, 0, canvas);
        }
    }
    m_host.MarkScreenRectChanged(m_x, m_y, m_width, m_height);
    if (hovered < 0) {
        m_hovered = -1;
    }
}

void Minimenu::ShowClickCross(int32_t x, int32_t y, bool red)
{
    ShowClickCrossWithText(x, y, red, {}, {});
}

void Minimenu::ShowClickCrossWithText(int32_t x, int32_t y, bool red, std::string_view target,
                                      std::string_view option)
{
    m_clickX = x;
    m_clickY = y;
    m_clickRed = red;
    m_clickFrame = 0;
    m_clickTarget.assign(target);
    m_clickOption.assign(option);
    if (red) {
        m_host.PlayHaptic(MinimenuHost::Haptic::Op);
    }
}

int32_t Minimenu::GetClickCrossSprite() const
{
    if (m_pCrossSprites == nullptr || m_pCrossSprites->empty() || m_clickFrame < 0 ||
        m_clickFrame >= m_clickDuration) {
        return -1;
    }
    const int32_t half = int32_t(m_pCrossSprites->size()) / 2;
    return (m_clickRed ? half : 0) + int32_t((int64_t(m_clickFrame) * half) / m_clickDuration);
}

void Minimenu::DrawClickFeedback(tidemark::Pix2D& canvas)
{
    if (!m_host.IsClickFeedbackOn()) {
        return;
    }
    const int32_t c = m_clickFrame;
    const int32_t d = m_clickDuration;
    if (c >= 2 * d || c < 0) {
        return;
    }
    if (c < d) {
        LoadClickCrossSprites();
    }
    const bool hasSprites = m_pCrossSprites != nullptr && !m_pCrossSprites->empty();
    const int32_t crossWidth = hasSprites && (*m_pCrossSprites)[0] != nullptr ? (*m_pCrossSprites)[0]->GetWidth() : 0;
    if (c < d && hasSprites) {
        const int32_t index = GetClickCrossSprite();
        const tidemark::Sprite32* pSprite =
            index >= 0 && index < int32_t(m_pCrossSprites->size()) ? (*m_pCrossSprites)[size_t(index)].get() : nullptr;
        if (pSprite != nullptr) {
            int32_t x = m_clickX - 8;
            int32_t y = m_clickY - 8;
            if (m_host.IsMobileLayout()) {
                x = m_clickX + 8 - (3 * crossWidth) / 2;
                y = m_clickY + 8 - (3 * crossWidth) / 2;
            }
            if (m_clickFade) {
                canvas.DrawSpriteAlpha(*pSprite, x, y, FULL_ALPHA - (c * FULL_ALPHA) / d);
            } else {
                canvas.DrawSprite(*pSprite, x, y);
            }
        }
    }
    DrawActionText(canvas, crossWidth);
}

void Minimenu::DrawActionText(tidemark::Pix2D& canvas, int32_t crossWidth)
{
    if (!m_showActionText || m_clickOption.empty() || m_pFont == nullptr) {
        return;
    }
    vmk::string text = m_clickOption;
    if (!m_clickTarget.empty()) {
        text += ' ';
        text += m_clickTarget;
        text += ACTION_TEXT_END;
    }
    const int32_t tw = m_pFont->StringWidth(text);
    const int32_t left =
        m_clickX > canvas.GetWidth() / 2 ? m_clickX - tw - crossWidth - 8 : m_clickX + crossWidth + 8;
    const int32_t h = m_pFont->GetHeight();
    const int32_t c = m_clickFrame;
    const int32_t d = m_clickDuration;
    int32_t alpha = FULL_ALPHA;
    if (c > d && m_clickFade) {
        alpha = std::max(0, FULL_ALPHA - int32_t((int64_t(c - d) * 510) / (2 * int64_t(d))));
    }
    if (alpha >= FULL_ALPHA) {
        canvas.DrawRect(left - 5, m_clickY - 8, tw + 10, h + 10, MENU_BLACK);
        canvas.FillRect(left - 4, m_clickY - 7, tw + 8, h + 8, ACTION_TEXT_FILL);
        m_pFont->DrawString(text, left, m_clickY + h / 2, COLOUR_TEXT, 0, canvas);
    } else {
        canvas.DrawRectAlpha(left - 5, m_clickY - 8, tw + 10, h + 10, MENU_BLACK, alpha);
        canvas.FillRectAlpha(left - 4, m_clickY - 7, tw + 8, h + 8, ACTION_TEXT_FILL, alpha);
        m_pFont->DrawStringAlpha(text, left, m_clickY + h / 2, COLOUR_TEXT, alpha, canvas);
    }
}

} // namespace zun
