#include "libs/game/kestrel5/compression/huffman/ChatTextLog.h"

#include "libs/vmk/WarningChannel.h"

namespace zun::game {

namespace {
constinit WarningChannel g_chatTextWarnings{"chat"};
} // namespace

ChatTextLogSink SetChatTextLogSink(ChatTextLogSink sink)
{
    return g_chatTextWarnings.SetSink(sink);
}

void ChatTextLogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    g_chatTextWarnings.WarnV(format, args);
    va_end(args);
}

} // namespace zun::game
