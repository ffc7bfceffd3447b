#pragma once
// The pipeline part of a draw: blend, depth-stencil and raster state
// objects, the shader program, the constant-buffer bindings and the
// texture bindings. The state
// objects and the program are not owned. Pooled pipeline states are reset
// when taken from their pool.

#include "libs/vmk/SmallContainers.h"

#include <cstdint>

namespace zun {

class BlendState;
class BufferInterface;
class DepthStencilState;
class RasterState;
class ShaderProgram;
class SamplerState;

namespace render {
class Texture;
}

class RenderPipelineState {
public:
    // A constant buffer bound to a uniform-block index.
    struct ConstantBufferBinding {
        uint32_t m_Index = 0;
        const BufferInterface* m_pBuffer = nullptr;
    };
    using ConstantBufferList = vmk::small_vector<ConstantBufferBinding, 8>;
    // A texture bound to a slot (GL unit slot + 1) and a sampler uniform,
    // with the slot's sampler overriding the texture's own (none: the
    // texture's own).
    struct TextureBinding {
        const render::Texture* m_pTexture = nullptr;
        const SamplerState* m_pSamplerState = nullptr;
        uint32_t m_TextureUnit = 0;
        int32_t m_SamplerLocation = -1;
        uint8_t m_Flags = 0;

        bool operator==(const TextureBinding&) const = default;
    };
    using TextureBindingList = vmk::small_vector<TextureBinding, 10>;

    // Reset: the preset library (CommonRenderStates) must exist.
    RenderPipelineState();

    // The library's default blend, depth-stencil and raster states, no
    // program, empty lists (their storage stays).
    void Reset();
    // Appends a binding; bound in the order they were added. A binding
    // equal in every field to one already there is a broken invariant.
    void AddTextureSampler(uint32_t textureUnit, const render::Texture* pTexture, int32_t samplerLocation,
                           const SamplerState* pSamplerState, uint8_t flags = 0);

    const BlendState* m_pBlendState = nullptr;
    const DepthStencilState* m_pDepthStencilState = nullptr;
    const RasterState* m_pRasterState = nullptr;
    ShaderProgram* m_pShaderProgram = nullptr;
    // Bound before and after the texture bindings.
    ConstantBufferList m_ConstantBuffers;
    ConstantBufferList m_PostConstantBuffers;
    TextureBindingList m_TextureBindings;
};

} // namespace zun
