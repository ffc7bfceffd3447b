#pragma once
// Immutable rasteriser state: a description, compared field by field by the
// context's state cache, wrapped in a render resource.

#include "libs/hal/render/RenderResource.h"
#include "libs/hal/render/RenderStateValues.h"

#include <array>
#include <cstdint>

namespace zun {

struct RasterStateDesc {
    // 2 solid, 1 wireframe; OpenGL ES has no fill mode, so it is compared
    // but not applied.
    uint32_t m_FillMode = 2;
    // CULL_FRONT, CULL_BACK, or 0 for no culling.
    uint32_t m_CullMode = CULL_FRONT;
    float m_PolygonOffsetFactor = 0.0f;
    float m_PolygonOffsetUnits = 0.0f;
    float m_LineWidth = 1.0f;
    // Rasteriser switches without an OpenGL ES counterpart (front-face
    // winding, multisampling, antialiased lines, scissor, conservative
    // rasterisation): compared, not applied.
    std::array<uint8_t, 5> m_RasterFlags{1, 0, 1, 0, 0};

    bool operator==(const RasterStateDesc&) const = default;

    static RasterStateDesc NoCulling()
    {
        RasterStateDesc desc;
        desc.m_CullMode = 0;
        return desc;
    }
};

class RasterState : public RenderResource {
public:
    RasterState() : RenderResource(true) {}
    explicit RasterState(const RasterStateDesc& desc) : RenderResource(true), m_Desc(desc) {}
    ~RasterState() override { MarkAsDead(); }

    bool SetDesc(const RasterStateDesc& desc)
    {
        m_Desc = desc;
        m_DescStamp = NextDescStamp();
        return true;
    }
    const RasterStateDesc& GetDesc() const { return m_Desc; }
    // New with every description (see RenderResource::NextDescStamp).
    uint64_t GetDescStamp() const { return m_DescStamp; }

private:
    RasterStateDesc m_Desc;
    uint64_t m_DescStamp = NextDescStamp();
};

} // namespace zun
