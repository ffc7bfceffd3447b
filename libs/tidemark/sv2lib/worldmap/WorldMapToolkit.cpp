#include "libs/tidemark/sv2lib/worldmap/WorldMapToolkit.h"

namespace zun::tidemark {

WorldMapToolkit& WorldMapToolkit::Instance()
{
    static WorldMapToolkit s_toolkit;
    return s_toolkit;
}

} // namespace zun::tidemark
