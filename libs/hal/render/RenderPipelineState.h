#pragma once
// The pipeline part of a draw: blend, depth-stencil and raster state
// objects, the shader program and the constant-buffer bindings. The state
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

class RenderPipelineState {
public:
    // A constant buffer bound to a uniform-block index.
    struct ConstantBufferBinding {
        uint32_t m_Index = 0;
        const BufferInterface* m_pBuffer = nullptr;
    };
    using ConstantBufferList = vmk::small_vector<ConstantBufferBinding, 8>;

    // Reset: the preset library (CommonRenderStates) must exist.
    RenderPipelineState();

    // The library's default blend, depth-stencil and raster states, no
    // program, empty lists (their storage stays).
    void Reset();

    const BlendState* m_pBlendState = nullptr;
    const DepthStencilState* m_pDepthStencilState = nullptr;
    const RasterState* m_pRasterState = nullptr;
    ShaderProgram* m_pShaderProgram = nullptr;
    // Bound before and after the texture bindings.
    ConstantBufferList m_ConstantBuffers;
    ConstantBufferList m_PostConstantBuffers;
};

} // namespace zun
