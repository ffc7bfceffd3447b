#include "libs/graphics/kestrel7/materials/shaders/generators/ShadowCascadeIndexVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

ShadowCascadeIndexVertexGenerator::ShadowCascadeIndexVertexGenerator()
    : ShaderGenerator({}, {})
{
}

std::string ShadowCascadeIndexVertexGenerator::Generate(const EffectManager&, const EffectDefines&) const
{
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS);
    text << WriteShadowCascadeIndexFunctions();
    text.WriteLibrarySource(49);
    return text.GetText();
}

} // namespace zun::graphics
