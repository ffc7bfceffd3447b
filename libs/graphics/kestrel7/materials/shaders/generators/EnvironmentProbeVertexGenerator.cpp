#include "libs/graphics/kestrel7/materials/shaders/generators/EnvironmentProbeVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

EnvironmentProbeVertexGenerator::EnvironmentProbeVertexGenerator()
    : ShaderGenerator({VIEW_TRANSFORMS}, {ANIMATION_VERTEX})
{
}

std::string EnvironmentProbeVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
    text << "attribute vec3 aVertexPosition;\n" << "attribute vec3 aVertexNormal;\n" << "uniform mat4 uModelMatrix;\n";
    text << WriteViewTransformsBlock();
    text << "out vec3 vInvViewDirection;\n" << "out vec3 vNormal;\n";
    text << "void main()\n" << "{\n" << "vec4 position = uModelMatrix * vec4(aVertexPosition, 1.0);\n"
         << "gl_Position = uViewProjMatrix * position;\n" << "vec3 viewDirection = position.xyz - uCameraPosition;\n"
         << "vInvViewDirection = -normalize(viewDirection);\n" << "vNormal = aVertexNormal;\n" << "}\n";
    return text.GetText();
}

} // namespace zun::graphics
