#pragma once
// The record of GL state an immediate context has set, so that unchanged
// state is never sent again. Nothing in it is read back from GL: between
// resets every setter keeps it equal to what it set.
//
// A full reset forgets everything (first use, device reset, shutdown); a
// partial reset, at every frame start, forgets only the state that the
// frame start applies again (depth-stencil, raster and blend descriptions,
// viewport, depth range, scissor).

#include "libs/hal/render/BlendState.h"
#include "libs/hal/render/DepthStencilState.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RasterState.h"

#include <array>
#include <cstdint>

namespace zun {

class RenderTargets;

struct GLStateCache {
    static constexpr uint32_t MAX_VERTEX_STREAMS = 8;
    static constexpr uint32_t MAX_UNIFORM_BUFFERS = 32;
    static constexpr uint32_t MAX_TEXTURE_UNITS = 32;

    GLStateCache() { Reset(true); }

    void Reset(bool full)
    {
        if (full) {
            m_pRenderTargets = nullptr;
            m_RenderTargetsFBO = 0;
            m_GLProgram = 0;
            m_GLVertexBuffers.fill(0);
            m_GLIndexBuffer = 0;
            m_GLUniformBuffers.fill(0);
            ResetTextures();
            m_VAO = 0;
        }
        // The stencil operations and functions survive every reset.
        const StencilFaceDesc front = m_DepthStencilStateDesc.m_FrontFace;
        const StencilFaceDesc back = m_DepthStencilStateDesc.m_BackFace;
        m_DepthStencilStateDesc = DepthStencilStateDesc();
        m_DepthStencilStateDesc.m_FrontFace = front;
        m_DepthStencilStateDesc.m_BackFace = back;
        m_RasterStateDesc = RasterStateDesc();
        m_BlendStateDesc = BlendStateDesc();
        m_DepthStencilStamp = 0;
        m_RasterStamp = 0;
        m_BlendStamp = 0;
        m_Viewport.fill(0);
        m_DepthRange = {0.0f, 1.0f};
        m_ScissorEnable = false;
        m_ScissorRect.fill(0);
        m_Option = 0;
    }

    void ResetTextures()
    {
        m_ActiveTextureSlot = 0;
        m_GLTextures.fill(0);
        m_GLTextureTargets.fill(GL_TEXTURE_2D);
    }

    // Bound render-target set; null is the drawable.
    RenderTargets* m_pRenderTargets = nullptr;
    uint32_t m_RenderTargetsFBO = 0;
    uint32_t m_GLProgram = 0;
    std::array<uint32_t, MAX_VERTEX_STREAMS> m_GLVertexBuffers{};
    uint32_t m_GLIndexBuffer = 0;
    std::array<uint32_t, MAX_UNIFORM_BUFFERS> m_GLUniformBuffers{};
    DepthStencilStateDesc m_DepthStencilStateDesc;
    RasterStateDesc m_RasterStateDesc;
    BlendStateDesc m_BlendStateDesc;
    // The description stamp of the state object whose description the
    // entry above holds, or 0 where that is not known: a draw with the same
    // object, not given a new description since, skips comparing it. Only
    // set where the description equals itself, so one with a NaN field is
    // compared, and applied, every time, as it was before the stamps.
    uint64_t m_DepthStencilStamp = 0;
    uint64_t m_RasterStamp = 0;
    uint64_t m_BlendStamp = 0;
    uint32_t m_ActiveTextureSlot = 0;
    std::array<uint32_t, MAX_TEXTURE_UNITS> m_GLTextures{};
    std::array<uint32_t, MAX_TEXTURE_UNITS> m_GLTextureTargets{};
    // x, y, width, height.
    std::array<int32_t, 4> m_Viewport{};
    // Near, far.
    std::array<float, 2> m_DepthRange{0.0f, 1.0f};
    bool m_ScissorEnable = false;
    std::array<int32_t, 4> m_ScissorRect{};
    uint32_t m_VAO = 0;
    int32_t m_Option = 0;
};

} // namespace zun
