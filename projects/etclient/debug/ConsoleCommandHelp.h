#pragma once
// A console command's help record: usage and description, either may be
// empty; the console font's markup may appear in both.

#include "libs/vmk/Containers.h"

namespace zun {

struct ConsoleCommandHelp {
    vmk::string m_usage;
    vmk::string m_description;
};

} // namespace zun
