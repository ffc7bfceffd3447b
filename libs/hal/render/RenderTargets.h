#pragma once
// One off-screen drawing destination: a framebuffer object with at most one
// colour attachment and an optional depth (and stencil) attachment. The
// attachments are textures the caller owns, textures the set makes and
// owns, or renderbuffers it makes (depth without depth textures, separate
// stencil).
//
// GL work runs on the render thread (the main thread here): creation calls
// from other threads wait for it, destruction from other threads is queued.
// The set keeps two views of its targets, the render thread's and the
// other threads', so no thread reads lists another thread is changing; a
// creation call copies the render thread's view to the other once it is
// done.
//
// Sets bound as a drawing destination or a resolve destination join one
// process-wide discard set; at each frame end the immediate context lets
// the driver drop their contents (unless NO_DISCARD) and empties the set.
//
// The GL half is OGL/RenderTargets_OGL.cpp.

#include "libs/hal/render/ContextResetId.h"
#include "libs/hal/render/RenderTypes.h"
#include "libs/hal/render/TextureFormat.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/SmallString.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>

namespace zun {

class RenderContext;

namespace render {
class Texture;
class Texture2D;
} // namespace render

// Cube faces as GL face targets; unknown for textures that are no cube.
enum class CubeFace : int32_t {
    CUBEFACE_UNKNOWN = -1,
    CUBEFACE_POSITIVE_X = 0x8515,
};

class RenderTargets {
public:
    // Kept out of the discard set.
    static constexpr uint32_t NO_DISCARD = 1;
    // KeepAlive does nothing (the owner outlives every frame).
    static constexpr uint32_t NO_KEEP_ALIVE = 2;
    // Created once: a further creation call is a broken invariant.
    static constexpr uint32_t IMMUTABLE_RENDER_TARGET = 4;

    using TextureList = vmk::static_vector<render::Texture*, MAX_RENDER_TARGET_TEXTURES>;

    RenderTargets();
    // Destroy runs; another thread may only destroy an empty set.
    ~RenderTargets();
    RenderTargets(const RenderTargets&) = delete;
    RenderTargets& operator=(const RenderTargets&) = delete;

    // A shared set that can keep itself alive over queued work.
    static vmk::shared_ptr<RenderTargets> MakeShared();

    // Names the textures the set makes ("<name>//ColourTargetTexture").
    void SetName(const char* name) { m_name = name; }
    const char* GetName() const { return m_name.c_str(); }

    // Attaches the caller's textures (at most one colour texture; the depth
    // texture may be null). `cubeFace` is the GL face target for cube
    // textures. True when every attachment made the framebuffer complete.
    bool CreateFromTextures(const TextureList& colourTargetTextures, render::Texture* pDepthStencilTargetTexture,
                            uint32_t targetMipLevel, uint32_t targetArraySlice, uint32_t flags,
                            CubeFace targetCubeMapFace = CubeFace::CUBEFACE_POSITIVE_X);
    // The caller's colour textures and a depth (stencil) target of the
    // largest colour size that the set makes itself.
    bool CreateFromTexturesWithDepthBuffer(const TextureList& colourTargetTextures, uint32_t depthBits,
                                           uint32_t stencilBits, uint32_t targetMipLevel, uint32_t targetArraySlice,
                                           uint32_t flags,
                                           CubeFace targetCubeMapFace = CubeFace::CUBEFACE_POSITIVE_X);
    // A colour texture (none for FORMAT_UNKNOWN) and depth / stencil
    // targets of one size, all made by the set. Depth bits 0, 8, 16, 24 or
    // 32, stencil bits 0 or 8, sizes above 0.
    bool CreateColourTarget(uint32_t width, uint32_t height, render::TextureFormat format, bool mipChain,
                            bool readBack, uint32_t depthBits, uint32_t stencilBits, uint32_t flags);

    // Releases the framebuffer, the renderbuffers and the textures the set
    // made; from another thread the GL part is queued. The set can then be
    // created again (unless immutable).
    void Destroy();
    // Hands the render-thread context a reference for the queued work;
    // nothing on the render thread or with NO_KEEP_ALIVE.
    void KeepAlive();

    // Render thread: binds the framebuffer unless the context has it bound
    // (the context's record does not change), and binds back what the
    // context has bound.
    void BindFramebuffer(RenderContext& renderContext);
    void RestoreContextFramebuffer(RenderContext& renderContext);
    // Render thread: lets the driver drop the targets' contents where the
    // device can.
    void InvalidateContents(RenderContext& renderContext);
    // Render thread: every target lives and is created.
    bool AreTargetsAlive(RenderContext& renderContext) const;
    // Joins the discard set unless NO_DISCARD.
    void AddToDiscardSet();
    // The frame end: invalidates every set of the discard set that has a
    // framebuffer other than `contextFramebuffer`, and empties the set.
    static void DiscardFrameTargets(RenderContext& renderContext, uint32_t contextFramebuffer);
    static uint32_t GetDiscardSetSize();

    // The calling thread's view.
    const TextureList& GetColourTargetTextures() const;
    render::Texture* GetDepthStencilTargetTexture() const;
    bool HasColourTargets() const { return !GetColourTargetTextures().empty(); }
    // A depth texture or a depth (or stencil) renderbuffer.
    bool HasDepthTarget() const;

    uint32_t GetFBO() const { return m_FBO.load(std::memory_order_acquire); }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetDepthRenderbuffer() const { return m_depthRenderbuffer; }
    uint32_t GetStencilRenderbuffer() const { return m_stencilRenderbuffer; }
    bool OwnsDepthStencilTexture() const { return m_pOwnedDepthStencilTargetTexture != nullptr; }
    bool OwnsColourTexture() const { return !m_ownedColourTargetTextures.empty(); }

    // The texture format of a depth request: 22 for 16 bits, 12 for 32, 14
    // for 24 with 8 stencil bits, 15 for 24 otherwise, none else.
    static render::TextureFormat GetDepthFormat(uint32_t depthBits, uint32_t stencilBits);

private:
    bool IsOnRenderThread() const;
    bool BeginCreate(bool requireNoDepth);
    bool EndCreate(RenderContext& renderContext, bool result);
    bool CheckCompleteness();
    void AttachColourTexture(render::Texture* pTexture, uint32_t targetMipLevel, CubeFace targetCubeMapFace);
    void AttachDepthStencilTexture(render::Texture* pDepthStencilTargetTexture, bool withStencil);
    bool CreateOwnedColourTexture(uint32_t width, uint32_t height, render::TextureFormat format, bool mipChain,
                                  bool readBack);
    bool CreateOwnedDepthStencilTexture(uint32_t width, uint32_t height, uint32_t depthBits, uint32_t stencilBits);
    bool CreateDepthStencil(uint32_t width, uint32_t height, uint32_t depthBits, uint32_t stencilBits);
    void DeleteGLObjects(RenderContext& renderContext);
    void ReleaseRenderThreadTargets();
    void RemoveFromDiscardSet();

    ContextResetId m_resetId;
    vmk::weak_ptr<RenderTargets> m_internal_weak_ptr;
    TextureList m_colourTargetTextures;
    TextureList m_renderThreadColourTargetTextures;
    vmk::static_vector<vmk::unique_ptr<render::Texture2D>, MAX_RENDER_TARGET_TEXTURES> m_ownedColourTargetTextures;
    render::Texture* m_pDepthStencilTargetTexture = nullptr;
    render::Texture* m_pRenderThreadDepthStencilTargetTexture = nullptr;
    vmk::unique_ptr<render::Texture2D> m_pOwnedDepthStencilTargetTexture;
    uint32_t m_flags = 0;
    vmk::SmallString<64> m_name;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::atomic<uint32_t> m_FBO{0};
    uint32_t m_depthRenderbuffer = 0;
    uint32_t m_stencilRenderbuffer = 0;
    bool m_ownsRenderbuffers = false;
};

} // namespace zun
