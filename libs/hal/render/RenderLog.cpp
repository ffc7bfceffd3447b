#include "libs/hal/render/RenderLog.h"

namespace zun {

constinit WarningChannel g_renderWarnings{"render"};

void WarnRenderText(const char* title, std::string_view text)
{
    // Room for the title within the channel's 512-byte messages.
    constexpr size_t PIECE = 400;
    while (!text.empty()) {
        size_t length = text.size();
        if (length > PIECE) {
            const size_t lineEnd = text.rfind('\n', PIECE);
            length = lineEnd != std::string_view::npos && lineEnd > 0 ? lineEnd + 1 : PIECE;
        }
        g_renderWarnings.Warn("%s%.*s", title, static_cast<int>(length), text.data());
        text.remove_prefix(length);
    }
}

} // namespace zun
