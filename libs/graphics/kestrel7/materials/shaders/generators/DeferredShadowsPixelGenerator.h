#pragma once
// The pixel stage of the full-screen sunlight shadow pass
// (ShaderType::DEFERRED_SHADOWS): the scene's depth turned back into world
// positions and the cascaded sunlight shadow looked up there. The body is
// library source 9.
//
// MSAA is optional only on devices that read multisample textures.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/GeneratorDeviceSupport.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class DeferredShadowsPixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    DeferredShadowsPixelGenerator();
    // For a device with `caps` (its texts need not compile here).
    explicit DeferredShadowsPixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
