// The GL half of render-target sets: framebuffer objects, their
// attachments and renderbuffers, completeness, destruction on the render
// thread, and the discard set.

#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/TextureFormats_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

namespace zun {

namespace {

struct DiscardSet {
    std::mutex m_mutex;
    // Ordered by address, so the frame-end walk has one order.
    std::set<RenderTargets*> m_members;
};

DiscardSet& GetDiscardSet()
{
    static DiscardSet s_set;
    return s_set;
}

constexpr const char* RENDERBUFFER_RECORD = "Texture2D";

} // namespace

RenderTargets::RenderTargets() = default;

RenderTargets::~RenderTargets()
{
    ZUN_ASSERT((m_flags & NO_KEEP_ALIVE) == 0 || GetFBO() == 0);
    RenderDevice* pDevice = RenderDevice::InstancePtr();
    const bool empty = !HasColourTargets() && !HasDepthTarget() && m_ownedColourTargetTextures.empty() &&
                       m_pOwnedDepthStencilTargetTexture == nullptr && GetFBO() == 0;
    ZUN_ASSERT(!RenderDevice::InstancePtr() || RenderDevice::Instance().IsRenderThread() || empty);
    if (pDevice != nullptr && pDevice->GetRenderThreadRenderContext() != nullptr) {
        Destroy();
    } else {
        // Without a device the GL objects went with their context.
        m_FBO = 0;
        ReleaseRenderThreadTargets();
        RemoveFromDiscardSet();
    }
}

vmk::shared_ptr<RenderTargets> RenderTargets::MakeShared()
{
    vmk::shared_ptr<RenderTargets> shared = vmk::make_shared<RenderTargets>();
    ZUN_ASSERT(shared->m_internal_weak_ptr.expired());
    shared->m_internal_weak_ptr = shared;
    return shared;
}

bool RenderTargets::IsOnRenderThread() const
{
    const RenderDevice* pDevice = RenderDevice::InstancePtr();
    return pDevice != nullptr && pDevice->IsRenderThread();
}

const RenderTargets::TextureList& RenderTargets::GetColourTargetTextures() const
{
    return IsOnRenderThread() ? m_renderThreadColourTargetTextures : m_colourTargetTextures;
}

render::Texture* RenderTargets::GetDepthStencilTargetTexture() const
{
    return IsOnRenderThread() ? m_pRenderThreadDepthStencilTargetTexture : m_pDepthStencilTargetTexture;
}

bool RenderTargets::HasDepthTarget() const
{
    return GetDepthStencilTargetTexture() != nullptr || m_depthRenderbuffer != 0 || m_stencilRenderbuffer != 0;
}

render::TextureFormat RenderTargets::GetDepthFormat(uint32_t depthBits, uint32_t stencilBits)
{
    switch (depthBits) {
    case 16:
        return render::FORMAT_D16;
    case 32:
        return render::FORMAT_D32;
    case 24:
        return stencilBits == 8 ? render::FORMAT_D24S8 : render::FORMAT_D24X8;
    default:
        return render::FORMAT_UNKNOWN;
    }
}

bool RenderTargets::BeginCreate(bool requireNoDepth)
{
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    ZUN_ASSERT(m_FBO == 0 && m_renderThreadColourTargetTextures.empty());
    if (requireNoDepth) {
        ZUN_ASSERT(m_pRenderThreadDepthStencilTargetTexture == nullptr);
    }
    m_resetId.Update();
    GLuint name = 0;
    ZUN_GL(glGenFramebuffers(1, &name));
    CheckGLCall("glGenFramebuffers");
    m_FBO.store(name, std::memory_order_release);
    BindFramebuffer(*RenderDevice::Instance().GetRenderThreadRenderContext());
    return true;
}

bool RenderTargets::EndCreate(RenderContext& renderContext, bool result)
{
    RestoreContextFramebuffer(renderContext);
    if (!result) {
        Destroy();
    }
    m_colourTargetTextures = m_renderThreadColourTargetTextures;
    m_pDepthStencilTargetTexture = m_pRenderThreadDepthStencilTargetTexture;
    return result;
}

bool RenderTargets::CheckCompleteness()
{
    const GLenum status = ZUN_GL(glCheckFramebufferStatus(GL_FRAMEBUFFER));
    CheckGLCall("glCheckFramebufferStatus");
    return status == GL_FRAMEBUFFER_COMPLETE;
}

bool RenderTargets::CreateFromTextures(const TextureList& colourTargetTextures,
                                       render::Texture* pDepthStencilTargetTexture, uint32_t targetMipLevel,
                                       uint32_t targetArraySlice, uint32_t flags, CubeFace targetCubeMapFace)
{
    (void)targetArraySlice;
    ZUN_ASSERT((m_flags & IMMUTABLE_RENDER_TARGET) == 0);
    m_flags = flags;
    bool result = true;
    RenderDevice::Instance().GetRenderThreadRenderContext()->RunOnContextThread([&](RenderContext& context) {
        BeginCreate(false);
        ZUN_ASSERT_MSG(colourTargetTextures.size() <= 1, "Only one colour target texture FBO attachement supported");
        for (render::Texture* pTexture : colourTargetTextures) {
            ZUN_ASSERT(pTexture != nullptr);
            m_width = pTexture->GetDesc().m_Width;
            m_height = pTexture->GetDesc().m_Height;
            AttachColourTexture(pTexture, targetMipLevel, targetCubeMapFace);
            m_renderThreadColourTargetTextures.push_back(pTexture);
            result = CheckCompleteness() && result;
        }
        if (pDepthStencilTargetTexture != nullptr) {
            ZUN_ASSERT_MSG(RenderDevice::Instance().GetDeviceCaps().m_DepthTextures,
                           "Trying to attach a depth texture to a render target, but depth textures not support");
            ZUN_ASSERT(!m_pOwnedDepthStencilTargetTexture);
            m_width = pDepthStencilTargetTexture->GetDesc().m_Width;
            m_height = pDepthStencilTargetTexture->GetDesc().m_Height;
            AttachDepthStencilTexture(pDepthStencilTargetTexture,
                                      pDepthStencilTargetTexture->GetDesc().m_Format == render::FORMAT_D24S8);
            m_pRenderThreadDepthStencilTargetTexture = pDepthStencilTargetTexture;
            result = CheckCompleteness() && result;
        }
        result = EndCreate(context, result);
    });
    return result;
}

bool RenderTargets::CreateFromTexturesWithDepthBuffer(const TextureList& colourTargetTextures, uint32_t depthBits,
                                                      uint32_t stencilBits, uint32_t targetMipLevel,
                                                      uint32_t targetArraySlice, uint32_t flags,
                                                      CubeFace targetCubeMapFace)
{
    (void)targetArraySlice;
    ZUN_ASSERT((m_flags & IMMUTABLE_RENDER_TARGET) == 0);
    m_flags = flags;
    bool result = true;
    RenderDevice::Instance().GetRenderThreadRenderContext()->RunOnContextThread([&](RenderContext& context) {
        BeginCreate(false);
        ZUN_ASSERT_MSG(colourTargetTextures.size() <= 1, "Only one colour target texture FBO attachement supported");
        uint32_t maxWidth = 1;
        uint32_t maxHeight = 1;
        for (render::Texture* pTexture : colourTargetTextures) {
            ZUN_ASSERT(pTexture != nullptr);
            m_width = pTexture->GetDesc().m_Width;
            m_height = pTexture->GetDesc().m_Height;
            maxWidth = std::max(maxWidth, m_width);
            maxHeight = std::max(maxHeight, m_height);
            AttachColourTexture(pTexture, targetMipLevel, targetCubeMapFace);
            m_renderThreadColourTargetTextures.push_back(pTexture);
            result = CheckCompleteness() && result;
        }
        if (depthBits != 0 || stencilBits != 0) {
            result = CreateDepthStencil(maxWidth, maxHeight, depthBits, stencilBits) && result;
        }
        result = EndCreate(context, result);
    });
    return result;
}

bool RenderTargets::CreateColourTarget(uint32_t width, uint32_t height, render::TextureFormat format, bool mipChain,
                                       bool readBack, uint32_t depthBits, uint32_t stencilBits, uint32_t flags)
{
    ZUN_ASSERT((m_flags & IMMUTABLE_RENDER_TARGET) == 0);
    m_flags = flags;
    m_width = width;
    m_height = height;
    bool result = true;
    RenderDevice::Instance().GetRenderThreadRenderContext()->RunOnContextThread([&](RenderContext& context) {
        ZUN_ASSERT_MSG(depthBits == 0 || depthBits == 8 || depthBits == 16 || depthBits == 24 || depthBits == 32,
                       "depthBits must be either 0, 16, 24 or 32");
        ZUN_ASSERT_MSG(stencilBits == 0 || stencilBits == 8, "stencilBits must be either 0 or 8");
        ZUN_ASSERT_MSG(width > 0 && height > 0, "Attempting to create zero-sized render target");
        BeginCreate(true);
        if (CreateOwnedColourTexture(width, height, format, mipChain, readBack)) {
            ZUN_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                          m_renderThreadColourTargetTextures[0]->GetNativeTextureId(), 0));
            CheckGLCall("glFramebufferTexture2D");
            result = CheckCompleteness() && result;
        }
        if (depthBits != 0 || stencilBits != 0) {
            result = CreateDepthStencil(width, height, depthBits, stencilBits) && result;
        }
        result = EndCreate(context, result);
    });
    return result;
}

void RenderTargets::AttachColourTexture(render::Texture* pTexture, uint32_t targetMipLevel,
                                        CubeFace targetCubeMapFace)
{
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    ZUN_ASSERT(pTexture);
    ZUN_ASSERT(pTexture->IsCreated());
    const uint32_t name = pTexture->GetNativeTextureId();
    switch (static_cast<uint32_t>(pTexture->GetType())) {
    case GL_TEXTURE_2D:
        ZUN_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name,
                                      static_cast<GLint>(targetMipLevel)));
        CheckGLCall("glFramebufferTexture2D");
        break;
    case GL_TEXTURE_CUBE_MAP:
        ZUN_ASSERT(targetCubeMapFace != CubeFace::CUBEFACE_UNKNOWN);
        ZUN_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, static_cast<GLenum>(targetCubeMapFace),
                                      name, static_cast<GLint>(targetMipLevel)));
        CheckGLCall("glFramebufferTexture2D");
        break;
    case GL_TEXTURE_2D_MULTISAMPLE:
        ZUN_ASSERT(targetMipLevel == 0);
        ZUN_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, name, 0));
        CheckGLCall("glFramebufferTexture2D");
        break;
    case GL_TEXTURE_3D:
    case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
        ZUN_FAIL("Render-target attachments of texture type 0x%x are not supported", pTexture->GetType());
    default:
        break;
    }
}

void RenderTargets::AttachDepthStencilTexture(render::Texture* pDepthStencilTargetTexture, bool withStencil)
{
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    ZUN_ASSERT(pDepthStencilTargetTexture);
    ZUN_ASSERT(pDepthStencilTargetTexture->IsCreated());
    const auto target = static_cast<GLenum>(pDepthStencilTargetTexture->GetType());
    const uint32_t name = pDepthStencilTargetTexture->GetNativeTextureId();
    ZUN_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, name, 0));
    CheckGLCall("glFramebufferTexture2D");
    if (withStencil) {
        ZUN_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, target, name, 0));
        CheckGLCall("glFramebufferTexture2D");
    }
}

bool RenderTargets::CreateOwnedColourTexture(uint32_t width, uint32_t height, render::TextureFormat format,
                                             bool mipChain, bool readBack)
{
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    if (format == render::FORMAT_UNKNOWN) {
        return false;
    }
    char name[128];
    snprintf(name, sizeof(name), "%s//ColourTargetTexture", m_name.c_str());
    auto texture = vmk::make_unique<render::Texture2D>(name);
    render::TextureDesc desc;
    desc.m_Width = width;
    desc.m_Height = height;
    desc.m_Format = format;
    desc.m_MipChain = mipChain;
    desc.m_ReadBack = readBack;
    desc.m_RenderTarget = true;
    if (!texture->Create(desc, nullptr, 0)) {
        texture->Destroy("");
        return false;
    }
    m_renderThreadColourTargetTextures.push_back(texture.get());
    m_ownedColourTargetTextures.push_back(std::move(texture));
    return true;
}

bool RenderTargets::CreateOwnedDepthStencilTexture(uint32_t width, uint32_t height, uint32_t depthBits,
                                                   uint32_t stencilBits)
{
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    // A stencil-only request has no depth-texture format: it is served by a
    // stencil renderbuffer alone.
    if (!RenderDevice::Instance().GetDeviceCaps().m_DepthTextures || depthBits == 0) {
        return false;
    }
    char name[128];
    snprintf(name, sizeof(name), "%s//DepthStencilTargetTexture", m_name.c_str());
    auto texture = vmk::make_unique<render::Texture2D>(name);
    render::TextureDesc desc;
    desc.m_Width = width;
    desc.m_Height = height;
    desc.m_Format = GetDepthFormat(depthBits, stencilBits);
    desc.m_RenderTarget = true;
    if (desc.m_Format == render::FORMAT_UNKNOWN || !texture->Create(desc, nullptr, 0)) {
        if (texture->IsCreated()) {
            texture->Destroy("");
        }
        return false;
    }
    texture->SetSamplerState(CommonRenderStates::Instance().GetDefaultSamplerDesc());
    m_pRenderThreadDepthStencilTargetTexture = texture.get();
    m_pOwnedDepthStencilTargetTexture = std::move(texture);
    return true;
}

bool RenderTargets::CreateDepthStencil(uint32_t width, uint32_t height, uint32_t depthBits, uint32_t stencilBits)
{
    ZUN_ASSERT(depthBits || stencilBits);
    if (CreateOwnedDepthStencilTexture(width, height, depthBits, stencilBits)) {
        AttachDepthStencilTexture(m_pRenderThreadDepthStencilTargetTexture, stencilBits > 0);
        return CheckCompleteness();
    }
    const RenderDeviceCaps& caps = RenderDevice::Instance().GetDeviceCaps();
    const bool packed = caps.m_DepthStencilTextures && caps.m_PackedDepthStencil;
    if (depthBits == 32 && !caps.m_Depth32Textures) {
        ZUN_FAIL("32-bit depth textures are not supported on this device!");
    }
    uint64_t bytes = 0;
    const auto w = static_cast<GLsizei>(width);
    const auto h = static_cast<GLsizei>(height);
    if (depthBits != 0) {
        const render::TextureFormat depthFormat = GetDepthFormat(depthBits, stencilBits);
        const uint32_t internalFormat = packed && depthFormat != render::FORMAT_UNKNOWN
                                            ? render::GetGLFormat(depthFormat).m_SizedFormat
                                            : GL_DEPTH_COMPONENT16;
        ZUN_GL(glGenRenderbuffers(1, &m_depthRenderbuffer));
        CheckGLCall("glGenRenderbuffers");
        ZUN_GL(glBindRenderbuffer(GL_RENDERBUFFER, m_depthRenderbuffer));
        CheckGLCall("glBindRenderbuffer");
        ZUN_GL(glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, w, h));
        CheckGLCall("glRenderbufferStorage");
        ZUN_GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthRenderbuffer));
        CheckGLCall("glFramebufferRenderbuffer");
        const render::TextureFormat sizeFormat = depthBits == 16   ? render::FORMAT_D16
                                                 : depthBits == 32 ? render::FORMAT_D32
                                                 : depthBits == 24 ? render::FORMAT_D24X8
                                                                   : render::FORMAT_UNKNOWN;
        if (sizeFormat != render::FORMAT_UNKNOWN) {
            bytes += render::GetTextureDataSize(width, height, sizeFormat, 0);
        }
    }
    if (stencilBits != 0) {
        if (packed && depthBits != 0) {
            ZUN_ASSERT_MSG(stencilBits == 8 && depthBits == 24, "Depth and stencil bits are incompatible");
            ZUN_GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                             m_depthRenderbuffer));
            CheckGLCall("glFramebufferRenderbuffer");
        } else {
            ZUN_GL(glGenRenderbuffers(1, &m_stencilRenderbuffer));
            CheckGLCall("glGenRenderbuffers");
            ZUN_GL(glBindRenderbuffer(GL_RENDERBUFFER, m_stencilRenderbuffer));
            CheckGLCall("glBindRenderbuffer");
            ZUN_GL(glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, w, h));
            CheckGLCall("glRenderbufferStorage");
            ZUN_GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                             m_stencilRenderbuffer));
            CheckGLCall("glFramebufferRenderbuffer");
            bytes += uint64_t(width) * height * (stencilBits / 8);
        }
    }
    RenderDevice::Instance().AddGPUMemoryAllocation(this, RENDERBUFFER_RECORD, bytes);
    m_ownsRenderbuffers = true;
    return CheckCompleteness();
}

void RenderTargets::Destroy()
{
    RenderDevice* pDevice = RenderDevice::InstancePtr();
    RenderContext* pRenderContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
    if (pRenderContext != nullptr && pRenderContext->IsContextThread()) {
        DeleteGLObjects(*pRenderContext);
        ReleaseRenderThreadTargets();
        m_colourTargetTextures.clear();
        m_pDepthStencilTargetTexture = nullptr;
        RemoveFromDiscardSet();
        return;
    }
    if (GetFBO() != 0) {
        ZUN_ASSERT(RenderDevice::InstancePtr());
        ZUN_ASSERT(pRenderContext != nullptr);
        KeepAlive();
        m_pDepthStencilTargetTexture = nullptr;
        m_colourTargetTextures.clear();
        pRenderContext->ExecuteOrRecord([this](RenderContext&) { Destroy(); });
        return;
    }
    ZUN_ASSERT(!HasColourTargets() && !HasDepthTarget() && m_ownedColourTargetTextures.empty() &&
               m_pOwnedDepthStencilTargetTexture == nullptr);
}

void RenderTargets::ReleaseRenderThreadTargets()
{
    m_pRenderThreadDepthStencilTargetTexture = nullptr;
    m_pOwnedDepthStencilTargetTexture = nullptr;
    m_ownedColourTargetTextures.clear();
    m_renderThreadColourTargetTextures.clear();
}

void RenderTargets::DeleteGLObjects(RenderContext& renderContext)
{
    const uint32_t fbo = GetFBO();
    if (fbo != 0) {
        if (ZUN_GL(glIsFramebuffer(fbo)) == GL_TRUE) {
            if (renderContext.GetImmediateContext().GetStateCache().m_RenderTargetsFBO == fbo) {
                renderContext.SetRenderTargets(nullptr);
            }
            m_FBO.store(0, std::memory_order_release);
            ZUN_GL(glDeleteFramebuffers(1, &fbo));
            CheckGLCall("glDeleteFramebuffers");
        } else {
            // The context that knew the name is gone (a reset): forget it,
            // so the set can be created again.
            m_FBO.store(0, std::memory_order_release);
        }
    }
    if (m_ownsRenderbuffers) {
        // Kept by name and deleted here: otherwise every reset would leak
        // the renderbuffers while the share group lives.
        for (uint32_t* pName : {&m_stencilRenderbuffer, &m_depthRenderbuffer}) {
            if (*pName != 0 && ZUN_GL(glIsRenderbuffer(*pName)) == GL_TRUE) {
                ZUN_GL(glDeleteRenderbuffers(1, pName));
                CheckGLCall("glDeleteRenderbuffers");
            }
            *pName = 0;
        }
        RenderDevice::Instance().RemoveGPUMemoryAllocation(this, RENDERBUFFER_RECORD);
        m_ownsRenderbuffers = false;
    }
}

void RenderTargets::KeepAlive()
{
    if ((m_flags & NO_KEEP_ALIVE) != 0 || IsOnRenderThread()) {
        return;
    }
    vmk::shared_ptr<RenderTargets> sharedThis = m_internal_weak_ptr.lock();
    ZUN_ASSERT(sharedThis);
    RenderDevice::Instance().GetRenderThreadRenderContext()->AddFrameReference(std::move(sharedThis));
}

void RenderTargets::BindFramebuffer(RenderContext& renderContext)
{
    const uint32_t fbo = GetFBO();
    ZUN_ASSERT(fbo != 0);
    ZUN_ASSERT(renderContext.IsContextThread());
    if (renderContext.GetImmediateContext().GetStateCache().m_RenderTargetsFBO != fbo) {
        ZUN_GL(glBindFramebuffer(GL_FRAMEBUFFER, fbo));
        CheckGLCall("glBindFramebuffer");
    }
}

void RenderTargets::RestoreContextFramebuffer(RenderContext& renderContext)
{
    ZUN_ASSERT(renderContext.IsContextThread());
    ZUN_GL(glBindFramebuffer(GL_FRAMEBUFFER, renderContext.GetImmediateContext().GetStateCache().m_RenderTargetsFBO));
    CheckGLCall("glBindFramebuffer");
}

bool RenderTargets::AreTargetsAlive(RenderContext& renderContext) const
{
    for (const render::Texture* pTexture : m_renderThreadColourTargetTextures) {
        if (!renderContext.IsResourceAlive(*pTexture) || !pTexture->IsCreated()) {
            return false;
        }
    }
    const render::Texture* pDepth = m_pRenderThreadDepthStencilTargetTexture;
    return pDepth == nullptr || (renderContext.IsResourceAlive(*pDepth) && pDepth->IsCreated());
}

void RenderTargets::InvalidateContents(RenderContext& renderContext)
{
    const uint32_t fbo = GetFBO();
    ZUN_ASSERT(fbo);
    if (!AreTargetsAlive(renderContext)) {
        return;
    }
    ZUN_ASSERT(renderContext.IsContextThread());
    const RenderDeviceCaps& caps = RenderDevice::Instance().GetDeviceCaps();
    if (fbo == renderContext.GetImmediateContext().GetStateCache().m_RenderTargetsFBO) {
        // The bound framebuffer: with the capability, its own textures are
        // dropped through the framebuffer; the caller's stay.
        if (!caps.m_GLInvalidateFrameBuffer || (!OwnsColourTexture() && !OwnsDepthStencilTexture())) {
            return;
        }
        GLenum attachments[3];
        GLsizei count = 0;
        if (OwnsColourTexture()) {
            attachments[count++] = GL_COLOR_ATTACHMENT0;
        }
        if (OwnsDepthStencilTexture()) {
            attachments[count++] = GL_DEPTH_ATTACHMENT;
            attachments[count++] = GL_STENCIL_ATTACHMENT;
        }
        ZUN_GL(glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments));
        CheckGLCall("glInvalidateFramebuffer");
        return;
    }
    // Texture invalidation is not part of OpenGL ES: the device never
    // reports it, and without it nothing happens.
    if (caps.m_GLInvalidateSubData) {
        ZUN_FAIL_NO_MESSAGE();
    }
}

void RenderTargets::AddToDiscardSet()
{
    if ((m_flags & NO_DISCARD) != 0) {
        return;
    }
    DiscardSet& set = GetDiscardSet();
    std::lock_guard<std::mutex> lock(set.m_mutex);
    set.m_members.insert(this);
}

void RenderTargets::RemoveFromDiscardSet()
{
    DiscardSet& set = GetDiscardSet();
    std::lock_guard<std::mutex> lock(set.m_mutex);
    set.m_members.erase(this);
}

void RenderTargets::DiscardFrameTargets(RenderContext& renderContext, uint32_t contextFramebuffer)
{
    DiscardSet& set = GetDiscardSet();
    std::lock_guard<std::mutex> lock(set.m_mutex);
    for (RenderTargets* pTargets : set.m_members) {
        const uint32_t fbo = pTargets->GetFBO();
        if (fbo != 0 && fbo != contextFramebuffer) {
            pTargets->InvalidateContents(renderContext);
        }
    }
    set.m_members.clear();
}

uint32_t RenderTargets::GetDiscardSetSize()
{
    DiscardSet& set = GetDiscardSet();
    std::lock_guard<std::mutex> lock(set.m_mutex);
    return static_cast<uint32_t>(set.m_members.size());
}

} // namespace zun
