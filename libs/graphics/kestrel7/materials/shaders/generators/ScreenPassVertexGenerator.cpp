#include "libs/graphics/kestrel7/materials/shaders/generators/ScreenPassVertexGenerator.h"

#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

ScreenPassVertexGenerator::ScreenPassVertexGenerator()
    : ShaderGenerator({}, {})
{
}

std::string ScreenPassVertexGenerator::Generate(const EffectManager&, const EffectDefines&) const
{
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS);
    text.WriteLibrarySource(48);
    return text.GetText();
}

} // namespace zun::graphics
