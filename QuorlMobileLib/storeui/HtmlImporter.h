#pragma once
// The package descriptions' HTML made into styled text. Keeps the text and
// simple styles only: bold, italic and underline (tags or inline style),
// colours, line and paragraph breaks, list items, and the body's font
// family, size and colour from a leading <style> rule. Nothing is fetched:
// images, links' targets, scripts, frames and embedded objects are dropped.
// Bounded: input beyond MAX_BYTES is cut there and nesting beyond
// MAX_DEPTH keeps the style it has; time is linear in the input. Any
// thread.

#include "platform/uikit/app/AttributedText.h"

#include <string_view>

namespace zun {

class HtmlImporter {
public:
    static constexpr size_t MAX_BYTES = 256u << 10;
    static constexpr size_t MAX_DEPTH = 64;
    static constexpr double DEFAULT_FONT_SIZE = 12.0;

    static platform::AttributedText Import(std::string_view html);

    // "#RRGGBBAA" or "#RRGGBB" (any case); none for anything else.
    static std::optional<platform::Color> ParseColor(std::string_view text);
};

} // namespace zun
