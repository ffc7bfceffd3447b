#pragma once
// Warnings about chat text that had to be refused: a bad code-length table,
// a compressed stream that does not decode, a text that cannot be sent. They
// go to standard error unless a sink is installed; tests install one to see
// them. Never the text itself: it is what a player typed.

namespace zun::game {

using ChatTextLogSink = void (*)(const char* message);

// Installs `sink` (null: standard error) and returns the previous one.
ChatTextLogSink SetChatTextLogSink(ChatTextLogSink sink);

void ChatTextLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace zun::game
