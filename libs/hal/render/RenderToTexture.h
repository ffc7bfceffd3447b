#pragma once
// Draws a texture as a quad into the render target of a draw-call state:
// over the whole target with the program's world and view-projection
// matrices as the caller set them, or into a pixel rectangle (x, y from the
// target's bottom-left corner, as GL viewports count) with identity
// matrices. The program defaults to the built-in texture program; any
// program given takes TextureVertex input and samples "uTexture".
//
// Main thread, inside a frame of the context.

#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/VertexBuffer.h"

#include <cstdint>

namespace zun {

class DrawCallState;
class RenderContext;
class ShaderProgram;

namespace render {
class Texture;
}

struct PixelRect {
    int32_t m_X = 0;
    int32_t m_Y = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The quad and its input state, made on first use.
class RenderToTextureState {
public:
    RenderToTextureState() = default;
    ~RenderToTextureState();
    RenderToTextureState(const RenderToTextureState&) = delete;
    RenderToTextureState& operator=(const RenderToTextureState&) = delete;

private:
    friend bool RenderToTexture(RenderToTextureState&, RenderContext&, DrawCallState&, const render::Texture&,
                                const PixelRect*, ShaderProgram*);
    VertexBuffer m_quad;
    InputAssemblerState m_inputAssembler;
};

// False, drawing nothing, when the texture is not created.
bool RenderToTexture(RenderToTextureState& state, RenderContext& context, DrawCallState& drawCallState,
                     const render::Texture& sourceTexture, const PixelRect* pRect = nullptr,
                     ShaderProgram* pProgram = nullptr);

} // namespace zun
