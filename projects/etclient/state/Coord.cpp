#include "projects/etclient/state/Coord.h"

#include <cstdio>

namespace zun {

vmk::string Coord::ToText() const
{
    char text[64];
    std::snprintf(text, sizeof(text), "%i%s%i%s%i%s%i%s%i", level, ",", x >> 6, ",", z >> 6, ",", x & 63, ",",
                  z & 63);
    return vmk::string(text);
}

} // namespace zun
