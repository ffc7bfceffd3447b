#include "libs/graphics/kestrel7/materials/shaders/generators/DeferredShadowsVertexGenerator.h"

#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

DeferredShadowsVertexGenerator::DeferredShadowsVertexGenerator()
    : ShaderGenerator({}, {})
{
}

std::string DeferredShadowsVertexGenerator::Generate(const EffectManager&, const EffectDefines&) const
{
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS);
    text.WriteLibrarySource(10);
    return text.GetText();
}

} // namespace zun::graphics
