#pragma once
// One argument of a component hook list: an integer or a text. The first
// argument of a list is the id of the client script to run, the others are
// its arguments; integer arguments may be event placeholders that the
// script machine replaces when the hook runs.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

struct HookArg {
    int32_t m_int = 0;
    vmk::string m_string;
    bool m_isString = false;
};

using HookList = vmk::vector<HookArg>;

} // namespace zun::tidemark
