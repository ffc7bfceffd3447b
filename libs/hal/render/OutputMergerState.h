#pragma once
// Where and how a draw lands: viewport, scissor rectangle, render-target set
// (none: the drawable) and the clears to run before the next draw.

#include "libs/hal/render/RenderTypes.h"
#include "libs/math/Vector.h"
#include "libs/vmk/SmallContainers.h"

#include <cstdint>

namespace zun {

class RenderTargets;

class OutputMergerState {
public:
    // Sets the render-target set (null: the drawable).
    void SetRenderTargets(RenderTargets* pRenderTargets) { m_pRenderTargets = pRenderTargets; }
    RenderTargets* GetRenderTargets() const { return m_pRenderTargets; }

    // Empties the pending clears.
    void ResetClears()
    {
        m_ClearColours.clear();
        m_ClearDepth = 1.0f;
        m_ClearStencil = 0;
        m_ClearFlags = 0;
    }

    vmk::small_vector<Viewport, MAX_RENDER_TARGET_TEXTURES> m_Viewports;
    // An empty list turns the scissor test off.
    vmk::small_vector<ScissorRect, MAX_RENDER_TARGET_TEXTURES> m_ScissorRects;
    vmk::small_vector<Vector4, MAX_RENDER_TARGET_TEXTURES> m_ClearColours;
    float m_ClearDepth = 1.0f;
    int32_t m_ClearStencil = 0;
    // CLEAR_COLOUR, CLEAR_DEPTH, CLEAR_STENCIL.
    uint32_t m_ClearFlags = 0;

private:
    RenderTargets* m_pRenderTargets = nullptr;
};

} // namespace zun
