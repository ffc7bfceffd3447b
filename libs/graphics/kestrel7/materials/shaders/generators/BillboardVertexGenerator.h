#pragma once
// The vertex stage of billboards (ShaderType::BILLBOARD): camera-facing quads
// of a billboard batch, optionally animated by bones, labels and colour.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class BillboardVertexGenerator final : public ShaderGenerator {
public:
    // For the render device.
    BillboardVertexGenerator();
    // For a device with `caps` (the stage does not depend on them).
    explicit BillboardVertexGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
