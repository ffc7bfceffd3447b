// The OpenGL ES half of the render device: the GPU's identity and
// capabilities from the first context, the memory classes, and two
// render-context operations whose backend halves live here.

#include "libs/hal/render/OGL/GLCapsProbe_OGL.h"
#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/system/DeviceInfo.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/windowing/ios/OpenGLView.h"
#include "libs/vmk/Assert.h"

namespace zun {

void RenderDevice::InitDeviceInfo(ImmediateRenderContext& immediateContext)
{
    ZUN_ASSERT_MSG(!IsRenderContextInit(),
                   "Only the first render context to be initialised should call this (check IsRenderContextInit)");
    GetGLString(GL_RENDERER, m_GLRenderer);
    GetGLString(GL_VENDOR, m_GLVendor);
    GetGLString(GL_VERSION, m_GLVersion);
    m_GPUVendor = GetGPUVendorCode(m_GLVendor);
    GLCapsProbe probe;
    const vmk::string renderer = m_GLRenderer;
    m_DeviceCaps.Init(m_GPUVendor, renderer, immediateContext.GetAPIMajorVersion(),
                      immediateContext.GetAPIMinorVersion(), probe);
    InitMemoryClasses();
}

void RenderDevice::InitMemoryClasses()
{
    const uint64_t physicalMemory = DeviceInfo::Instance().GetPhysicalMemory();
    const int32_t apiMajor = m_renderThreadRenderContext ? m_renderThreadRenderContext->GetAPIMajorVersion() : -1;
    const RenderMemoryClasses classes = ComputeMemoryClasses(physicalMemory, HasCompressedTextureSupport(m_DeviceCaps),
                                                             m_GPUVendor, apiMajor, m_DeviceCaps.m_FeatureLevel);
    m_PhysicalMemoryMB = classes.m_PhysicalMemoryMB;
    m_SystemMemoryBudgetMB = classes.m_SystemMemoryBudgetMB;
    m_SystemMemoryClass = classes.m_SystemMemoryClass;
    m_GPUMemoryMB = classes.m_GPUMemoryMB;
    m_GPUMemoryBudgetMB = classes.m_GPUMemoryBudgetMB;
    m_GPUMemoryClass = classes.m_GPUMemoryClass;
    m_LowMemoryDevice = classes.m_LowMemoryDevice;
}

void RenderContext::CheckViewResize(bool force)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    RenderContextDesc& desc = m_pImmediate->GetDescForResize();
    if (!force) {
        ZUN_ASSERT_MSG(desc.m_OpenGLView.get() != nullptr, "m_data != nullptr");
        // The drawable follows the window; only the listeners need telling.
        const vmk::shared_ptr<OpenGLView> view = desc.m_OpenGLView;
        if (!view->UpdateDrawableSize(desc)) {
            return;
        }
    }
    RenderDevice& device = RenderDevice::Instance();
    ZUN_ASSERT(device.GetReadyState() == RenderContextReadyState::STATE_READY);
    device.CallViewResizeCallbacks(desc.m_Width, desc.m_Height);
}

void RenderContext::BindImageTexture(uint32_t unit, render::Texture* pTexture, uint32_t mipLevel, uint32_t access)
{
    (void)unit;
    (void)pTexture;
    (void)mipLevel;
    (void)access;
    ZUN_ASSERT(IsContextThread());
    // Image load/store needs OpenGL ES 3.1, which the contexts here never
    // report (m_GLImageLoadStore).
    ZUN_FAIL("Image load/store is not available on this device");
}

} // namespace zun
