#pragma once
// Small value types shared by the render device layer and its backend.

#include <cstdint>

namespace zun {

// Whether a render context may reach the GPU. A lost context (the
// application is in the background, or a reset failed) begins no frames.
enum class RenderContextReadyState : int32_t {
    STATE_READY = 0,
    STATE_LOST = 1,
};

// The device draws into one colour target at a time.
constexpr uint32_t MAX_RENDER_TARGET_TEXTURES = 1;

// Pending-clear flags of an output-merger state; ClearDepthStencil takes the
// depth and stencil bits.
constexpr uint32_t CLEAR_COLOUR = 0x1;
constexpr uint32_t CLEAR_DEPTH = 0x2;
constexpr uint32_t CLEAR_STENCIL = 0x4;

struct Viewport {
    int32_t m_X = 0;
    int32_t m_Y = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    float m_MinDepth = 0.0f;
    float m_MaxDepth = 1.0f;
};

struct ScissorRect {
    int32_t m_X = 0;
    int32_t m_Y = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// What a view-resize listener is told.
struct ViewResizeInfo {
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
};

} // namespace zun
