#pragma once
// The four kinds of world map: three numbered kinds and the invalid one.
// Constants, constant-initialised, so they exist before any code runs and
// under any first use from any thread.

#include <cstdint>

namespace zun::tidemark {

class WorldMapKind {
public:
    // The kind of a type number (0, 1 or 2); the invalid kind (-1, -1) for
    // any other.
    static const WorldMapKind& FromType(int32_t type);

    static const WorldMapKind INVALID;
    static const WorldMapKind KIND0;
    static const WorldMapKind KIND1;
    static const WorldMapKind KIND2;

    const int32_t m_id;
    const int32_t m_value;
};

} // namespace zun::tidemark
