#pragma once
// Fixed-width shader texts: some generated stages are one fixed text whose
// every line is padded with spaces to the same width, so their sizes do not
// change when a line is edited.

#include <string>
#include <string_view>

namespace zun::graphics {

inline constexpr size_t PADDED_SHADER_LINE_WIDTH = 80;

// `text` with every line (each ending with a line feed) padded with spaces
// to PADDED_SHADER_LINE_WIDTH characters; longer lines stay as they are.
inline std::string PadShaderLines(std::string_view text)
{
    std::string padded;
    padded.reserve(text.size() + text.size() / 2);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        padded.append(line);
        if (line.size() < PADDED_SHADER_LINE_WIDTH) {
            padded.append(PADDED_SHADER_LINE_WIDTH - line.size(), ' ');
        }
        padded.push_back('\n');
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return padded;
}

} // namespace zun::graphics
