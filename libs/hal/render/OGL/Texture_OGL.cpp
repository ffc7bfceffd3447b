#include "libs/hal/render/Texture.h"

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/TextureFormats_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <bit>

namespace zun::render {

Texture::Texture(const char* debugName) : RenderResource(false)
{
    (void)debugName;
}

Texture::~Texture()
{
    ZUN_ASSERT(!m_GLTexture);
}

SamplerStateDesc Texture::GetSamplerState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_samplerState;
}

bool Texture::IsSamplerOverridden() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_samplerOverride;
}

void Texture::SetSamplerState(const SamplerStateDesc& desc, bool force)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_samplerOverride) {
        m_savedSamplerState = desc;
        return;
    }
    ApplySamplerStateLocked(desc, force);
}

void Texture::ApplySamplerOverride(const SamplerStateDesc* pDesc)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_samplerOverride) {
        if (pDesc == nullptr) {
            ApplySamplerStateLocked(m_savedSamplerState, false);
            m_samplerOverride = false;
        } else {
            // Compared with the applied state, not the saved one: a slot
            // that asks for the texture's own state after another slot's
            // must get it.
            ApplySamplerStateLocked(*pDesc, false);
        }
        return;
    }
    if (pDesc != nullptr) {
        m_savedSamplerState = m_samplerState;
        m_samplerOverride = true;
        ApplySamplerStateLocked(*pDesc, false);
    }
}

void Texture::ValidateUpdateRegion(uint32_t mip, uint32_t x, uint32_t y, uint32_t z, uint32_t width, uint32_t height,
                                   uint32_t depth) const
{
    const uint32_t mipWidth = std::max(1u, mip < 32 ? m_Desc.m_Width >> mip : 0u);
    const uint32_t mipHeight = std::max(1u, mip < 32 ? m_Desc.m_Height >> mip : 0u);
    // In 64 bits, so that a huge offset cannot wrap into range.
    ZUN_ASSERT_MSG(mip < std::max(1u, m_faceMipLevels), "Mip %u of a texture of %u levels", mip, m_faceMipLevels);
    ZUN_ASSERT_MSG(uint64_t(x) + width <= mipWidth && uint64_t(y) + height <= mipHeight,
                   "Region (%u, %u) %u x %u outside mip %u of %u x %u", x, y, width, height, mip, mipWidth,
                   mipHeight);
    ZUN_ASSERT((uint64_t(z) + depth) <= m_Desc.m_ArraySize);
    RenderDevice& device = RenderDevice::Instance();
    ZUN_ASSERT(device.GetReadyState() == RenderContextReadyState::STATE_READY);
    if (const RenderContext* pContext = device.GetCurrentThreadRenderContext()) {
        ZUN_ASSERT(pContext->IsLocked());
    }
}

void Texture::CreateNative(uint32_t target)
{
    RenderDevice& device = RenderDevice::Instance();
    ZUN_ASSERT(device.GetReadyState() == RenderContextReadyState::STATE_READY);
    const RenderContext* pContext = device.GetCurrentThreadRenderContext();
    ZUN_ASSERT(pContext != nullptr && pContext->IsLocked());

    ZUN_GL(glBindTexture(target, 0));
    CheckGLCall("glBindTexture");
    GLuint name = 0;
    ZUN_GL(glGenTextures(1, &name));
    CheckGLCall("glGenTextures");
    ZUN_GL(glBindTexture(target, name));
    CheckGLCall("glBindTexture");
    m_GLTexture = name;
    const auto IsCreatedNative = [this]() { return m_GLTexture != 0 && glIsTexture(m_GLTexture) == GL_TRUE; };
    ZUN_ASSERT(IsCreatedNative());
    GetContextResetId().Update();
}

void Texture::ComputeMipLevels()
{
    if (!m_Desc.m_MipChain || m_Desc.m_SampleCount >= 2) {
        m_faceMipLevels = 1;
    } else if (m_Desc.m_DataMipLevels > 1) {
        m_faceMipLevels = m_Desc.m_DataMipLevels;
    } else if (!IsCompressedFormat(m_Desc.m_Format)) {
        const uint32_t width = m_Desc.m_Width;
        const uint32_t height = m_Desc.m_Height;
        ZUN_ASSERT(width >= 1 && height >= 1);
        m_faceMipLevels = static_cast<uint32_t>(std::bit_width(std::max(width, height)));
    } else {
        const TextureDesc& textureDesc = m_Desc;
        ZUN_ASSERT(textureDesc.m_DataMipLevels > 1);
    }
}

bool Texture::FinishCreate(const char* pTextureTypeName)
{
    ZUN_ASSERT(pTextureTypeName != nullptr);
    const TextureDesc& textureDesc = m_Desc;
    ZUN_ASSERT(textureDesc.m_SampleMipLevels <= m_faceMipLevels);
    m_creationTime = FrameClock::Get().GetElapsedSeconds();

    const CommonRenderStates& states = CommonRenderStates::Instance();
    const SamplerStateDesc& defaultSampler =
        GetFormatDepthBits(m_Desc.m_Format) > 0 ? states.GetDefaultDepthSamplerDesc() : states.GetDefaultSamplerDesc();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_samplerOverride) {
            m_savedSamplerState = defaultSampler;
        } else {
            ApplySamplerStateLocked(defaultSampler, true);
        }
    }

    EnableMarkAsDead(true);
    RenderDevice& device = RenderDevice::Instance();
    if (RenderContext* pContext = device.GetCurrentThreadRenderContext()) {
        pContext->RestoreTextureBinding();
    }
    device.AddGPUMemoryAllocation(this, pTextureTypeName,
                                  GetTextureSize(static_cast<uint32_t>(m_type), m_Desc.m_Width, m_Desc.m_Height,
                                                 m_Desc.m_ArraySize, m_Desc.m_Format, m_faceMipLevels));
    MarkAsAlive();
    return m_GLTexture != 0 && glIsTexture(m_GLTexture) == GL_TRUE;
}

void Texture::ApplySamplerStateLocked(const SamplerStateDesc& desc, bool force)
{
    ZUN_ASSERT_MSG(m_GLTexture, "Texture has no native resources set up for it!");
    ZUN_ASSERT((GetNativeTextureId() > 0) && (GetType() != TEXTURE_TYPE_UNKNOWN));
    const uint32_t type = static_cast<uint32_t>(m_type);
    if (type == GL_TEXTURE_2D_MULTISAMPLE || (!force && desc == m_samplerState)) {
        return;
    }
    const RenderDeviceCaps& caps = RenderDevice::Instance().GetDeviceCaps();
    ZUN_GL(glBindTexture(type, m_GLTexture));
    CheckGLCall("glBindTexture");
    const GLSamplerFilter& filter = GetSamplerFilter(desc.m_Filter);
    const uint32_t minFilter = AdjustMinFilterForMipLevels(filter.m_MinFilter, m_faceMipLevels);
    ZUN_GL(glTexParameteri(type, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter)));
    CheckGLCall("glTexParameteri GL_TEXTURE_MIN_FILTER");
    ZUN_GL(glTexParameteri(type, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter.m_MagFilter)));
    CheckGLCall("glTexParameteri GL_TEXTURE_MAG_FILTER");
    if (caps.m_AnisotropicFiltering && type == GL_TEXTURE_2D) {
        ZUN_GL(glTexParameterf(type, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(desc.m_MaxAnisotropy, caps.m_MaxAnisotropy)));
        CheckGLCall("glTexParameterf GL_TEXTURE_MAX_ANISOTROPY_EXT");
    }
    ZUN_GL(glTexParameteri(type, GL_TEXTURE_WRAP_S, static_cast<GLint>(desc.m_WrapS)));
    CheckGLCall("glTexParameteri GL_TEXTURE_WRAP_S");
    ZUN_GL(glTexParameteri(type, GL_TEXTURE_WRAP_T, static_cast<GLint>(desc.m_WrapT)));
    CheckGLCall("glTexParameteri GL_TEXTURE_WRAP_T");
    if (caps.m_3DTextures) {
        ZUN_GL(glTexParameteri(type, GL_TEXTURE_WRAP_R, static_cast<GLint>(desc.m_WrapR)));
        CheckGLCall("glTexParameteri GL_TEXTURE_WRAP_R");
    }
    if (type == GL_TEXTURE_2D && caps.m_HardwarePCF && caps.m_DepthTextures) {
        ZUN_GL(glTexParameteri(type, GL_TEXTURE_COMPARE_MODE, static_cast<GLint>(filter.m_CompareMode)));
        CheckGLCall("glTexParameteri GL_TEXTURE_COMPARE_MODE");
        ZUN_GL(glTexParameteri(type, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(desc.m_ComparisonFunc)));
        CheckGLCall("glTexParameteri GL_TEXTURE_COMPARE_FUNC");
    }
    m_samplerState = desc;
    if (RenderContext* pContext = RenderDevice::Instance().GetCurrentThreadRenderContext()) {
        pContext->RestoreTextureBinding();
    }
}

void Texture::Destroy(const char* typeName)
{
    RenderDevice* pDevice = RenderDevice::InstancePtr();
    if (pDevice != nullptr) {
        pDevice->RemoveGPUMemoryAllocation(this, typeName);
    }
    if (m_GLTexture != 0) {
        ZUN_ASSERT_MSG(this_thread::IsMainThread() || (pDevice != nullptr && pDevice->IsRenderThread()),
                       "Trying to destroy a valid texture outside of the main or render threads");
        MarkAsDead();
        const uint32_t name = m_GLTexture;
        m_GLTexture = 0;
        // Without a render-thread context the GL objects went with their
        // context.
        if (RenderContext* pContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr) {
            pContext->ExecuteOrRecord([name](RenderContext& context) {
                ZUN_ASSERT(context.IsContextThread());
                if (glIsTexture(name) == GL_TRUE) {
                    ZUN_GL(glDeleteTextures(1, &name));
                    CheckGLCall("glDeleteTextures");
                }
                context.GetImmediateContext().UnbindTexture(name);
            });
        }
    }
    m_Desc = TextureDesc();
    m_Desc.m_Width = 0;
    m_Desc.m_Height = 0;
    m_faceMipLevels = 0;
}

} // namespace zun::render
