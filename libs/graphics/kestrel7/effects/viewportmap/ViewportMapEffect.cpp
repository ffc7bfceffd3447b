// The viewport-map id of a draw, handed to the viewport-map effect before
// the draw.

#include "libs/graphics/kestrel7/effects/viewportmap/ViewportMapEffect.h"

namespace zun::graphics {

void ViewportMapEffect::SetViewportMapID(ViewportMapEffect& effect, int32_t viewportMapId)
{
    effect.m_viewportMapId = viewportMapId;
    effect.m_manager.RequestMap(viewportMapId);
}

} // namespace zun::graphics
