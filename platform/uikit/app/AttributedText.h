#pragma once
// Styled text: runs of characters, each with its font, size, colour and
// simple styles. What labels show and what the HTML importer makes.

#include "libs/vmk/Containers.h"
#include "platform/uikit/app/Color.h"

#include <optional>

namespace zun::platform {

enum class TextAlignment { NATURAL, CENTER };

struct TextRun {
    vmk::string m_text;
    vmk::string m_fontName;
    double m_pointSize = 17.0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    std::optional<Color> m_color;
    TextAlignment m_alignment = TextAlignment::NATURAL;

    bool operator==(const TextRun& other) const = default;
};

struct AttributedText {
    vmk::vector<TextRun> m_runs;

    // The characters of every run, in order.
    vmk::string GetString() const
    {
        vmk::string text;
        for (const TextRun& run : m_runs) {
            text += run.m_text;
        }
        return text;
    }
};

} // namespace zun::platform
