#pragma once
// One line of console output: the text as it was added, its kind (which the
// deriving console turns into a look) and the rows and pixels that the
// deriving console's measuring reported for it.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

struct ConsoleOutputLine {
    vmk::string m_text;
    int32_t m_kind = 0;
    int32_t m_rows = 0;
    int32_t m_height = 0;
};

} // namespace zun
