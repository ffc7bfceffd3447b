#include "libs/tidemark/sv2lib/worldmap/WorldMapToolkit.h"

namespace zun::tidemark {

namespace {

WorldMapToolkit* MakeWorldMapToolkit()
{
    // Never deleted (see the header): reachable for the whole run.
    auto* pToolkit = new OffscreenSoftwarePixToolkit();
    return new WorldMapToolkit{*pToolkit, pToolkit->GetPix2D(), pToolkit->GetSoftwareRasteriser3D()};
}

} // namespace

WorldMapToolkit& WorldMapToolkit::Instance()
{
    static WorldMapToolkit* const s_pToolkit = MakeWorldMapToolkit();
    return *s_pToolkit;
}

} // namespace zun::tidemark
