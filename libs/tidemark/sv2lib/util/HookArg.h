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

    // Same kind and the same value (a text byte for byte); the queued-hook
    // purges compare a request's arguments with a hook list this way.
    bool operator==(const HookArg& other) const
    {
        return m_isString == other.m_isString &&
               (m_isString ? m_string == other.m_string : m_int == other.m_int);
    }
    bool operator!=(const HookArg& other) const { return !(*this == other); }
};

using HookList = vmk::vector<HookArg>;

} // namespace zun::tidemark
