#pragma once
// One key=value line of the configuration document.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

struct ConfigEntry {
    vmk::string m_key;
    vmk::string m_value;
    // -1 marks the empty entry: no further line in this section.
    int64_t m_lineIndex = -1;
    // The line, trimmed.
    vmk::string m_line;

    bool IsEmpty() const { return m_lineIndex == -1; }
};

} // namespace zun::tidemark
