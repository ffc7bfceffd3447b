#include "platform/uikit/app/Label.h"

#include "platform/coretext/fontmanager/FontManager.h"

#include <algorithm>

namespace zun::platform {

void Label::SetText(std::string_view text)
{
    m_text.assign(text.data(), text.size());
    m_attributedText.reset();
}

void Label::SetAttributedText(AttributedText text)
{
    m_text = text.GetString();
    m_attributedText = std::move(text);
}

vmk::string Label::GetShownText() const
{
    return m_attributedText ? m_attributedText->GetString() : m_text;
}

void Label::SetFont(std::string_view fontName, double pointSize)
{
    m_fontName.assign(fontName.data(), fontName.size());
    m_fontSize = pointSize;
}

double Label::MeasureTextWidth() const
{
    if (!m_attributedText) {
        return FontManager::MeasureTextWidth(m_fontName, m_fontSize, m_text);
    }
    double width = 0.0;
    for (const TextRun& run : m_attributedText->m_runs) {
        width += FontManager::MeasureTextWidth(run.m_fontName, run.m_pointSize, run.m_text);
    }
    return width;
}

void Label::SizeToFit()
{
    double height = m_fontSize;
    if (m_attributedText) {
        for (const TextRun& run : m_attributedText->m_runs) {
            height = std::max(height, run.m_pointSize);
        }
    }
    Rect frame = GetFrame();
    frame.size = Size{MeasureTextWidth(), height * 1.2};
    SetFrame(frame);
}

} // namespace zun::platform
