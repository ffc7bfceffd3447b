#include "libs/graphics/kestrel7/materials/shaders/generators/SkyBoxVertexGenerator.h"

#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

SkyBoxVertexGenerator::SkyBoxVertexGenerator()
    : ShaderGenerator({}, {})
{
}

std::string SkyBoxVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    const bool scattering = defines.Test(SUNLIGHT_DIRECT_LIGHTING) && defines.Test(LIGHT_SCATTERING);
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS);
    text << "attribute vec2 aVertexPosition2D;\nattribute vec3 aVertexNormal;\nattribute vec3 aScatteringViewDirection;\n";
    text << "uniform mat4 uProjectionMatrix;\n" << "out vec3 vViewSpaceNormal;\n";
    if (scattering) {
        text << "out vec4 vViewVectorAndLength;\n";
    }
    // The sky sits on the far plane.
    text << "\nvoid main()\n{\n"
            " vec4 projVertex = uProjectionMatrix * vec4(aVertexPosition2D, 1.0, 1.0);\n"
            " projVertex /= projVertex.w;\n"
            " gl_Position = vec4(projVertex.x, projVertex.y, 1.0, 1.0);\n"
            " vViewSpaceNormal = aVertexNormal;\n";
    if (scattering) {
        text << " vViewVectorAndLength = vec4(normalize(aScatteringViewDirection), length(aScatteringViewDirection));\n";
    }
    text << "}\n";
    return text.GetText();
}

} // namespace zun::graphics
