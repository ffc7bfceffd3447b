#pragma once
// One argument of a component hook list or a script request: an integer, a
// text or a map position. The first argument of a list names what to run:
// the id of a client script, or the map position of a map trigger; the
// others are the script's arguments, and integer arguments may be event
// placeholders that the script machine replaces when the hook runs.

#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <utility>

namespace zun::tidemark {

// A place on the world map: the map element there and two tiles (the
// element's world tile and its map tile).
struct HookMapPos {
    int32_t m_elementId = -1;
    game::Coord m_first;
    game::Coord m_second;

    friend bool operator==(const HookMapPos&, const HookMapPos&) = default;
};

struct HookArg {
    enum ArgType : int32_t {
        INTEGER = 1,
        STRING = 2,
        MAPPOS = 3,
    };

    HookArg() = default;
    static HookArg Integer(int32_t value)
    {
        HookArg arg;
        arg.m_int = value;
        return arg;
    }
    static HookArg String(vmk::string text)
    {
        HookArg arg;
        arg.m_argType = STRING;
        arg.m_string = std::move(text);
        return arg;
    }
    static HookArg MapPos(const HookMapPos& position)
    {
        HookArg arg;
        arg.m_argType = MAPPOS;
        arg.m_mapPos = position;
        return arg;
    }

    bool IsInteger() const { return m_argType == INTEGER; }
    bool IsString() const { return m_argType == STRING; }
    bool IsMapPos() const { return m_argType == MAPPOS; }

    // Same kind and the same value (a text byte for byte, a map position
    // field by field); an argument of no known kind equals nothing. The
    // queued-hook purges compare a request's arguments with a hook list
    // this way.
    bool operator==(const HookArg& other) const
    {
        if (m_argType != other.m_argType) {
            return false;
        }
        switch (m_argType) {
        case INTEGER: return m_int == other.m_int;
        case STRING: return m_string == other.m_string;
        case MAPPOS: return m_mapPos == other.m_mapPos;
        default: return false;
        }
    }
    bool operator!=(const HookArg& other) const { return !(*this == other); }

    int32_t m_argType = INTEGER;
    int32_t m_int = 0;
    vmk::string m_string;
    HookMapPos m_mapPos;
};

using HookList = vmk::vector<HookArg>;

} // namespace zun::tidemark
