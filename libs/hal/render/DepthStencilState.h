#pragma once
// Immutable depth and stencil state: a description, compared field by field
// by the context's state cache, wrapped in a render resource.

#include "libs/hal/render/RenderResource.h"
#include "libs/hal/render/RenderStateValues.h"

#include <cstdint>

namespace zun {

struct StencilFaceDesc {
    uint32_t m_StencilFailOp = STENCIL_OP_KEEP;
    uint32_t m_StencilDepthFailOp = STENCIL_OP_KEEP;
    uint32_t m_StencilPassOp = STENCIL_OP_KEEP;
    uint32_t m_StencilFunc = COMPARE_ALWAYS;

    bool operator==(const StencilFaceDesc&) const = default;
};

struct DepthStencilStateDesc {
    bool m_DepthEnable = true;
    // Clip against the depth range; off means depth clamping where the
    // device has it.
    bool m_DepthClipEnable = true;
    bool m_DepthWriteEnable = true;
    bool m_DepthBoundsEnable = false;
    float m_DepthBoundsMin = 0.0f;
    float m_DepthBoundsMax = 1.0f;
    uint32_t m_DepthFunc = COMPARE_LESS;
    bool m_StencilEnable = false;
    uint8_t m_StencilReadMask = 0xFF;
    uint8_t m_StencilWriteMask = 0xFF;
    uint8_t m_StencilRef = 0;
    StencilFaceDesc m_FrontFace;
    // Stored and compared; both GL faces take the front-face values.
    StencilFaceDesc m_BackFace;

    bool operator==(const DepthStencilStateDesc&) const = default;
};

class DepthStencilState : public RenderResource {
public:
    DepthStencilState() : RenderResource(true) {}
    explicit DepthStencilState(const DepthStencilStateDesc& desc) : RenderResource(true), m_Desc(desc) {}
    ~DepthStencilState() override { MarkAsDead(); }

    bool SetDesc(const DepthStencilStateDesc& desc)
    {
        m_Desc = desc;
        m_DescStamp = NextDescStamp();
        return true;
    }
    const DepthStencilStateDesc& GetDesc() const { return m_Desc; }
    // New with every description (see RenderResource::NextDescStamp).
    uint64_t GetDescStamp() const { return m_DescStamp; }

private:
    DepthStencilStateDesc m_Desc;
    uint64_t m_DescStamp = NextDescStamp();
};

} // namespace zun
