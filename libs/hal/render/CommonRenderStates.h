#pragma once
// The preset state objects that renderers and the backend point their
// pipelines at instead of making their own: sampler, depth-stencil, raster
// and blend states in fixed lists, created once at start-up (before the
// render contexts, which apply the first entry of each list as their default
// state) and destroyed at shutdown on the main thread.
//
// Entries without a named preset below hold the default description until a
// user gives them a meaning.

#include "libs/hal/render/BlendState.h"
#include "libs/hal/render/DepthStencilState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/SamplerState.h"
#include "libs/vmk/Singleton.h"

#include <array>
#include <cstdint>

namespace zun {

class CommonRenderStates : public vmk::Singleton<CommonRenderStates> {
public:
    static constexpr uint32_t NUM_SAMPLER_STATES = 11;
    static constexpr uint32_t NUM_DEPTH_STENCIL_STATES = 8;
    static constexpr uint32_t NUM_RASTER_STATES = 9;
    static constexpr uint32_t NUM_BLEND_STATES = 14;

    // Depth test and writes on, COMPARE_LESS, no stencil.
    static constexpr uint32_t DEPTH_STENCIL_DEFAULT = 0;
    // Depth test with COMPARE_ALWAYS, writes on.
    static constexpr uint32_t DEPTH_STENCIL_ALWAYS = 3;
    // Depth test COMPARE_LESS, no writes.
    static constexpr uint32_t DEPTH_STENCIL_LESS_NO_WRITE = 4;
    // Depth test and writes off.
    static constexpr uint32_t DEPTH_STENCIL_DISABLED = 6;
    // Depth test COMPARE_LEQUAL, no writes.
    static constexpr uint32_t DEPTH_STENCIL_LEQUAL_NO_WRITE = 7;
    // Solid, front faces culled, no polygon offset, lines 1.0 wide.
    static constexpr uint32_t RASTER_DEFAULT = 0;
    // Blending off, all channels written.
    static constexpr uint32_t BLEND_DEFAULT = 0;
    // Colour and alpha multiplied with the destination, red channel only.
    static constexpr uint32_t BLEND_MULTIPLY_RED = 6;
    // Filter mode 0, clamped to the edge.
    static constexpr uint32_t SAMPLER_POINT_CLAMP = 1;
    // Filter mode 6, clamped to the edge.
    static constexpr uint32_t SAMPLER_LINEAR_CLAMP = 4;

    CommonRenderStates();
    ~CommonRenderStates() = default;

    const SamplerState& GetSamplerState(uint32_t index) const;
    const DepthStencilState& GetDepthStencilState(uint32_t index) const;
    const RasterState& GetRasterState(uint32_t index) const;
    const BlendState& GetBlendState(uint32_t index) const;

    const DepthStencilState& GetDefaultDepthStencilState() const { return GetDepthStencilState(DEPTH_STENCIL_DEFAULT); }
    const RasterState& GetDefaultRasterState() const { return GetRasterState(RASTER_DEFAULT); }
    const BlendState& GetDefaultBlendState() const { return GetBlendState(BLEND_DEFAULT); }
    // The sampler textures get at creation.
    const SamplerState& GetDefaultSamplerState() const { return m_defaultSampler; }
    const SamplerStateDesc& GetDefaultSamplerDesc() const { return m_defaultSampler.GetDesc(); }
    // The same for textures of a depth format: nearest filtering.
    const SamplerStateDesc& GetDefaultDepthSamplerDesc() const { return m_defaultDepthSampler.GetDesc(); }

private:
    std::array<SamplerState, NUM_SAMPLER_STATES> m_samplerStates;
    std::array<DepthStencilState, NUM_DEPTH_STENCIL_STATES> m_depthStencilStates;
    std::array<RasterState, NUM_RASTER_STATES> m_rasterStates;
    std::array<BlendState, NUM_BLEND_STATES> m_blendStates;
    SamplerState m_defaultSampler;
    SamplerState m_defaultDepthSampler;
};

} // namespace zun
