#include "libs/game/kestrel5/coord/CoordFine.h"

#include <cstdio>

namespace zun::game {

vmk::string CoordFine::ToString() const
{
    char text[96];
    snprintf(text, sizeof(text), "CoordFine(%d, %g, %g, %g)", level, double(x), double(y), double(z));
    return vmk::string(text);
}

} // namespace zun::game
