#pragma once
// How a texture is sampled: filter mode (a row of the backend's filter
// table), wrap modes and comparison as GL values. The backend applies the
// filter, wraps, anisotropy and comparison; the other fields take part in
// comparisons only.

#include "libs/hal/render/RenderResource.h"
#include "libs/hal/render/RenderStateValues.h"

#include <array>
#include <cstdint>
#include <limits>

namespace zun {

struct SamplerStateDesc {
    uint32_t m_Filter = 7;
    uint32_t m_WrapS = WRAP_CLAMP_TO_EDGE;
    uint32_t m_WrapT = WRAP_CLAMP_TO_EDGE;
    uint32_t m_WrapR = WRAP_CLAMP_TO_EDGE;
    float m_MipLODBias = 0.0f;
    float m_MaxAnisotropy = 1.0f;
    uint32_t m_ComparisonFunc = COMPARE_NEVER;
    // Neither compared nor applied.
    uint32_t m_Reserved = 0;
    std::array<float, 4> m_BorderColour{0.0f, 0.0f, 0.0f, 0.0f};
    float m_MinLOD = std::numeric_limits<float>::lowest();
    float m_MaxLOD = std::numeric_limits<float>::max();

    // Every field but the reserved word.
    bool operator==(const SamplerStateDesc& other) const
    {
        return m_Filter == other.m_Filter && m_WrapS == other.m_WrapS && m_WrapT == other.m_WrapT &&
               m_WrapR == other.m_WrapR && m_MipLODBias == other.m_MipLODBias &&
               m_MaxAnisotropy == other.m_MaxAnisotropy && m_ComparisonFunc == other.m_ComparisonFunc &&
               m_BorderColour == other.m_BorderColour && m_MinLOD == other.m_MinLOD && m_MaxLOD == other.m_MaxLOD;
    }
};

class SamplerState : public RenderResource {
public:
    SamplerState() : RenderResource(true) {}
    explicit SamplerState(const SamplerStateDesc& desc) : RenderResource(true), m_Desc(desc) {}
    ~SamplerState() override { MarkAsDead(); }

    bool SetDesc(const SamplerStateDesc& desc)
    {
        m_Desc = desc;
        return true;
    }
    const SamplerStateDesc& GetDesc() const { return m_Desc; }

private:
    SamplerStateDesc m_Desc;
};

} // namespace zun
