#pragma once
// The vertex stage of billboards (ShaderType::BILLBOARD): camera-facing quads
// of a billboard batch, optionally animated by bones, labels and colour.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class BillboardVertexGenerator final : public ShaderGenerator {
public:
    // For the render device.
    BillboardVertexGenerator();
    // For a device with `caps` (texts only need not compile there).
    explicit BillboardVertexGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
