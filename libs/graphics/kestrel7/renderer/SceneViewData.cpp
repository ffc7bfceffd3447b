#include "libs/graphics/kestrel7/renderer/SceneViewData.h"

#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

const SceneRenderPass* SceneViewData::GetRenderPass(uint32_t renderPassType) const
{
    for (const SceneRenderPass* pRenderPass : renderPasses) {
        ZUN_ASSERT(pRenderPass != nullptr);
        if (pRenderPass->type == renderPassType) {
            return pRenderPass;
        }
    }
    return nullptr;
}

} // namespace zun::graphics
