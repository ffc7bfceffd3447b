#pragma once
// Stand-in for a text label: plain text in one font, or styled text, a text
// colour and an alignment. Sizes itself to its text with the registered
// fonts' measures. Main thread only.

#include "platform/uikit/app/AttributedText.h"
#include "platform/uikit/app/View.h"

#include <optional>
#include <string_view>

namespace zun::platform {

class Label : public View {
public:
    explicit Label(const Rect& frame = Rect{}) : View(frame) {}

    // Plain text replaces styled text, and the other way round.
    const vmk::string& GetText() const { return m_text; }
    void SetText(std::string_view text);
    const std::optional<AttributedText>& GetAttributedText() const { return m_attributedText; }
    void SetAttributedText(AttributedText text);
    // The characters shown, plain or styled.
    vmk::string GetShownText() const;

    const vmk::string& GetFontName() const { return m_fontName; }
    double GetFontSize() const { return m_fontSize; }
    void SetFont(std::string_view fontName, double pointSize);

    // None when the colour cannot be read as red, green, blue and alpha.
    const std::optional<Color>& GetTextColor() const { return m_textColor; }
    void SetTextColor(std::optional<Color> color) { m_textColor = color; }
    TextAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TextAlignment alignment) { m_alignment = alignment; }

    // Width of the shown text in points.
    double MeasureTextWidth() const;
    // The frame keeps its origin and takes the text's size on one line.
    void SizeToFit();

private:
    vmk::string m_text;
    std::optional<AttributedText> m_attributedText;
    vmk::string m_fontName = "HelveticaNeue";
    double m_fontSize = 17.0;
    std::optional<Color> m_textColor = Color::Black();
    TextAlignment m_alignment = TextAlignment::NATURAL;
};

} // namespace zun::platform
