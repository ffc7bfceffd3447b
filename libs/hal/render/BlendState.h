#pragma once
// Immutable blend state: a description, compared field by field by the
// context's state cache, wrapped in a render resource. One render-target
// entry: the device has one colour target.

#include "libs/hal/render/RenderResource.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/RenderTypes.h"

#include <array>
#include <cstdint>

namespace zun {

// Colour write mask bits.
constexpr uint8_t COLOUR_WRITE_RED = 0x1;
constexpr uint8_t COLOUR_WRITE_GREEN = 0x2;
constexpr uint8_t COLOUR_WRITE_BLUE = 0x4;
constexpr uint8_t COLOUR_WRITE_ALPHA = 0x8;
constexpr uint8_t COLOUR_WRITE_ALL = 0xF;

struct RenderTargetBlendDesc {
    bool m_BlendEnable = false;
    uint32_t m_SrcBlend = BLEND_ONE;
    uint32_t m_DestBlend = BLEND_ZERO;
    uint32_t m_BlendOp = BLEND_OP_ADD;
    uint32_t m_SrcBlendAlpha = BLEND_ONE;
    uint32_t m_DestBlendAlpha = BLEND_ZERO;
    uint32_t m_BlendOpAlpha = BLEND_OP_ADD;
    uint8_t m_RenderTargetWriteMask = COLOUR_WRITE_ALL;

    bool operator==(const RenderTargetBlendDesc&) const = default;
};

struct BlendStateDesc {
    bool m_AlphaToCoverageEnable = false;
    // Independent blending per target; one target here, so compared only.
    bool m_IndependentBlendEnable = false;
    std::array<RenderTargetBlendDesc, MAX_RENDER_TARGET_TEXTURES> m_RenderTargetBlend{};

    bool operator==(const BlendStateDesc&) const = default;

    // Straight alpha over the target: colour weighted by the source's alpha,
    // and the alpha the source's plus what of the target's it leaves.
    static BlendStateDesc AlphaOver()
    {
        BlendStateDesc desc;
        RenderTargetBlendDesc& target = desc.m_RenderTargetBlend[0];
        target.m_BlendEnable = true;
        target.m_SrcBlend = BLEND_SRC_ALPHA;
        target.m_DestBlend = BLEND_ONE_MINUS_SRC_ALPHA;
        target.m_SrcBlendAlpha = BLEND_ONE;
        target.m_DestBlendAlpha = BLEND_ONE_MINUS_SRC_ALPHA;
        return desc;
    }
};

class BlendState : public RenderResource {
public:
    BlendState() : RenderResource(true) {}
    explicit BlendState(const BlendStateDesc& desc) : RenderResource(true), m_Desc(desc) {}
    ~BlendState() override { MarkAsDead(); }

    bool SetDesc(const BlendStateDesc& desc)
    {
        m_Desc = desc;
        m_DescStamp = NextDescStamp();
        return true;
    }
    const BlendStateDesc& GetDesc() const { return m_Desc; }
    // New with every description (see RenderResource::NextDescStamp).
    uint64_t GetDescStamp() const { return m_DescStamp; }

private:
    BlendStateDesc m_Desc;
    uint64_t m_DescStamp = NextDescStamp();
};

} // namespace zun
