#include "libs/hal/render/CommonRenderStates.h"

#include "libs/vmk/Assert.h"

namespace zun {

namespace {

SamplerStateDesc ClampedSampler(uint32_t filter)
{
    SamplerStateDesc desc;
    desc.m_Filter = filter;
    desc.m_WrapS = WRAP_CLAMP_TO_EDGE;
    desc.m_WrapT = WRAP_CLAMP_TO_EDGE;
    desc.m_WrapR = WRAP_CLAMP_TO_EDGE;
    return desc;
}

DepthStencilStateDesc DepthOnly(bool test, bool write, uint32_t func)
{
    DepthStencilStateDesc desc;
    desc.m_DepthEnable = test;
    desc.m_DepthWriteEnable = write;
    desc.m_DepthFunc = func;
    return desc;
}

} // namespace

CommonRenderStates::CommonRenderStates()
{
    m_samplerStates[SAMPLER_POINT_CLAMP].SetDesc(ClampedSampler(0));
    m_samplerStates[SAMPLER_LINEAR_CLAMP].SetDesc(ClampedSampler(6));
    m_defaultDepthSampler.SetDesc(ClampedSampler(0));

    m_depthStencilStates[DEPTH_STENCIL_ALWAYS].SetDesc(DepthOnly(true, true, COMPARE_ALWAYS));
    m_depthStencilStates[DEPTH_STENCIL_LESS_NO_WRITE].SetDesc(DepthOnly(true, false, COMPARE_LESS));
    m_depthStencilStates[DEPTH_STENCIL_DISABLED].SetDesc(DepthOnly(false, false, COMPARE_LESS));
    m_depthStencilStates[DEPTH_STENCIL_LEQUAL_NO_WRITE].SetDesc(DepthOnly(true, false, COMPARE_LEQUAL));

    BlendStateDesc multiply;
    RenderTargetBlendDesc& target = multiply.m_RenderTargetBlend[0];
    target.m_BlendEnable = true;
    target.m_SrcBlend = BLEND_DST_COLOUR;
    target.m_DestBlend = BLEND_ZERO;
    target.m_SrcBlendAlpha = BLEND_DST_ALPHA;
    target.m_DestBlendAlpha = BLEND_ZERO;
    target.m_RenderTargetWriteMask = COLOUR_WRITE_RED;
    m_blendStates[BLEND_MULTIPLY_RED].SetDesc(multiply);
}

const SamplerState& CommonRenderStates::GetSamplerState(uint32_t index) const
{
    ZUN_ASSERT_MSG(index < NUM_SAMPLER_STATES, "Index of %d outside range 0 to %d", static_cast<int>(index),
                   static_cast<int>(NUM_SAMPLER_STATES) - 1);
    return m_samplerStates[index];
}

const DepthStencilState& CommonRenderStates::GetDepthStencilState(uint32_t index) const
{
    ZUN_ASSERT_MSG(index < NUM_DEPTH_STENCIL_STATES, "Index of %d outside range 0 to %d", static_cast<int>(index),
                   static_cast<int>(NUM_DEPTH_STENCIL_STATES) - 1);
    return m_depthStencilStates[index];
}

const RasterState& CommonRenderStates::GetRasterState(uint32_t index) const
{
    ZUN_ASSERT_MSG(index < NUM_RASTER_STATES, "Index of %d outside range 0 to %d", static_cast<int>(index),
                   static_cast<int>(NUM_RASTER_STATES) - 1);
    return m_rasterStates[index];
}

const BlendState& CommonRenderStates::GetBlendState(uint32_t index) const
{
    ZUN_ASSERT_MSG(index < NUM_BLEND_STATES, "Index of %d outside range 0 to %d", static_cast<int>(index),
                   static_cast<int>(NUM_BLEND_STATES) - 1);
    return m_blendStates[index];
}

} // namespace zun
