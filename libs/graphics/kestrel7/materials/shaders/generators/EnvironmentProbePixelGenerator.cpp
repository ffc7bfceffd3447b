#include "libs/graphics/kestrel7/materials/shaders/generators/EnvironmentProbePixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

EnvironmentProbePixelGenerator::EnvironmentProbePixelGenerator()
    : ShaderGenerator({}, {IRRADIANCE})
{
}

std::string EnvironmentProbePixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    const bool irradiance = defines.Test(IRRADIANCE);
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << "uniform samplerCube uGlobalEnvironmentMap;\n";
    if (irradiance) {
        text << WriteIrradianceBlock();
    }
    text << "in vec3 vInvViewDirection;\nin vec3 vNormal;\n";
    if (irradiance) {
        text << WriteSHLightingFunction();
    }
    text << "\nvoid main()\n{\n";
    text << "    vec3 envMapDirection = reflect(vInvViewDirection, vNormal);\n"
         << "    envMapDirection.x = -envMapDirection.x;\n"
         << "    envMapDirection.y = -envMapDirection.y;\n"
         << "    vec4 fragColour = vec4(0.0, 0.0, 0.0, 1.0);\n"
         << "    fragColour.rgb = textureCube(uGlobalEnvironmentMap, envMapDirection).rgb;\n";
    if (irradiance) {
        text << " vec3 diffuseIrradiance = EvaluateSHLighting2ndOrder(vNormal, uIrradianceSHCoefs);\n"
                " gl_FragColor = vec4(diffuseIrradiance, 1.0);\n";
    } else {
        text << "    gl_FragColor = fragColour;\n";
    }
    text << "}\n";
    return text.GetText();
}

} // namespace zun::graphics
