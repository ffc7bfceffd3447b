#pragma once
// The lines of one section of the configuration document, by kind. Keys are
// kept sorted, so every walk over them is the same on every run; a later
// line for a key replaces an earlier one.

#include "libs/vmk/Containers.h"

#include <functional>

namespace zun::tidemark {

using ConfigTextMap = vmk::map<vmk::string, vmk::string, std::less<>>;

struct ConfigSection {
    vmk::string m_name;
    // Plain key=value lines.
    ConfigTextMap m_values;
    // "param" lines: parameter name (its number as text) to value.
    ConfigTextMap m_params;
    // "msg" lines: lower-cased message key to text.
    ConfigTextMap m_messages;
};

} // namespace zun::tidemark
