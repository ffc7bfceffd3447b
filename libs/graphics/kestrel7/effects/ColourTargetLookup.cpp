#include "libs/graphics/kestrel7/effects/ColourTargetLookup.h"

#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

render::Texture* GetFirstColourTargetTexture(const vmk::shared_ptr<RenderTargets>& renderTargets)
{
    ZUN_ASSERT(renderTargets != nullptr);
    renderTargets->KeepAlive();
    // The view's choice follows the device's render-thread test; without a
    // device there is no render thread to tell apart, which is our fault.
    (void)RenderDevice::Instance();
    const RenderTargets::TextureList& textures = renderTargets->GetColourTargetTextures();
    return textures.empty() ? nullptr : textures.front();
}

} // namespace zun::graphics
