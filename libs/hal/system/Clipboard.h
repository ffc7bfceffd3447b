#pragma once
// Text on the system clipboard. Callers make one on the stack around each
// use; any thread may (the console and the game use it on the logic
// thread), and none waits for the main thread: the platform's pasteboard
// serves every thread from a mirror that the main thread keeps in step with
// the system clipboard once per frame.

#include "libs/vmk/Containers.h"

namespace zun {

class Clipboard {
public:
    // False, with `text` unchanged, when the clipboard holds no text;
    // otherwise `text` is replaced by the clipboard's UTF-8 text.
    bool GetText(vmk::string& text);
    // Replaces the clipboard's text. Always true.
    bool SetText(const char* utf8);
};

} // namespace zun
