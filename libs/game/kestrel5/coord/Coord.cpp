#include "libs/game/kestrel5/coord/Coord.h"

#include <cstdio>

namespace zun::game {

Coord Coord::FromPacked(int32_t packed)
{
    if (packed == NONE_PACKED) {
        return Coord{};
    }
    const uint32_t bits = static_cast<uint32_t>(packed);
    Coord coord;
    coord.level = static_cast<int32_t>((bits >> 28) & 3u);
    coord.x = static_cast<int32_t>((bits >> 14) & 0x3FFFu);
    coord.z = static_cast<int32_t>(bits & 0x3FFFu);
    return coord;
}

int32_t Coord::ToPacked() const
{
    if (level == -1) {
        return NONE_PACKED;
    }
    const uint32_t bits = ((static_cast<uint32_t>(level) & 3u) << 28) | ((static_cast<uint32_t>(x) & 0x3FFFu) << 14) |
                          (static_cast<uint32_t>(z) & 0x3FFFu);
    return static_cast<int32_t>(bits);
}

bool Coord::Less(const Coord& a, const Coord& b)
{
    if (a.level != b.level) {
        return a.level < b.level;
    }
    if (a.x != b.x) {
        return static_cast<uint32_t>(a.x) < static_cast<uint32_t>(b.x);
    }
    return static_cast<uint32_t>(a.z) < static_cast<uint32_t>(b.z);
}

vmk::string Coord::ToString() const
{
    char text[64];
    snprintf(text, sizeof(text), "Coord(%d, %d, %d)", level, x, z);
    return vmk::string(text);
}

} // namespace zun::game
