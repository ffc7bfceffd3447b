#pragma once
// A command line waiting in the console's queue, with where it came from: a
// command file's path, "Clipboard", or nothing for lines the program queued.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

struct QueuedCommand {
    // Trimmed of leading and trailing spaces and tabs.
    vmk::string m_text;
    vmk::string m_source;
    // The line number in the source; -1 when there is none.
    int32_t m_line = -1;
    // How many command files deep the line sits: 0 for typed, pasted and
    // program lines, 1 for a file's lines, 2 for the lines of a file that
    // file included, and so on. Bounds includes that include themselves.
    int32_t m_includeDepth = 0;
};

} // namespace zun
