#pragma once
// A stand-in for the lit terrain's vertex generator in the tests: it
// writes the declarations and outputs the terrain pixel stage reads, with
// the masks of the terrain vertex stage, so the pixel stage can be linked.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/hal/render/RenderStateValues.h"

#include <string>

namespace zun::graphics::testing {

class TestTerrainVertexStage final : public ShaderGenerator {
public:
    TestTerrainVertexStage()
        : ShaderGenerator({EffectDefine::VIEW_TRANSFORMS, EffectDefine::VERTEX_COLOUR},
                          {EffectDefine::DEBUG_NORMALS, EffectDefine::DEBUG_TANGENTS, EffectDefine::DEBUG_BITANGENTS,
                           EffectDefine::GAMMA_CORRECT_INPUTS, EffectDefine::IRRADIANCE_LIGHTING,
                           EffectDefine::SUNLIGHT_DIRECT_LIGHTING, EffectDefine::SUNLIGHT_SHADOWS,
                           EffectDefine::LIGHT_SCATTERING, EffectDefine::FOG_DISTANCE, EffectDefine::NORMAL_MAP,
                           EffectDefine::TEXTURE_ATLAS})
    {
    }

    std::string Generate(const EffectManager&, const EffectDefines& defines) const override
    {
        const bool atlas = defines.Test(EffectDefine::TEXTURE_ATLAS);
        const bool normalMap = defines.Test(EffectDefine::NORMAL_MAP);
        const bool irradiance = defines.Test(EffectDefine::IRRADIANCE_LIGHTING);
        const bool worldNormal = defines.Test(EffectDefine::SUNLIGHT_DIRECT_LIGHTING) || normalMap ||
                                 defines.Test(EffectDefine::DEBUG_NORMALS);
        ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
        text << "attribute vec3 aVertexPosition;\nattribute vec4 aVertexNormal_FogProportion;\n"
                "attribute vec4 aMaterialSettingsSlotXY_MaterialSettingsSlotXY2;\nattribute vec2 aMaterialSettingsSlotXY3;\n"
                "attribute vec4 aTextureScale;\nattribute vec4 aVertexColour;\nattribute vec4 aTextureWeight;\n"
                "attribute vec4 aMaterialProperties;\n";
        text << "uniform mat4 uModelMatrix;\n" << WriteViewTransformsBlock();
        if (irradiance) {
            text << WriteSunlightBlock() << WriteIrradianceBlock();
        }
        if (atlas) {
            text << "uniform mediump vec4 uAtlasMeta;\n";
        }
        text << "out highp vec4 vWorldPos_ViewSpaceDepth;\nout vec4 vVertexAlbedo;\n";
        if (worldNormal) {
            text << "out vec3 vWorldNormal;\n";
        }
        if (irradiance && !normalMap) {
            text << "out vec3 vAmbientColour;\n";
        }
        if (atlas) {
            text << "flat out highp vec4 vMaterialSettingsSlots1D;\nflat out highp vec4 vTextureScale;\nout vec4 "
                    "vTextureWeight;\n";
        }
        text << "flat out vec4 vMaterialProperties;\n";
        if (irradiance) {
            text << WriteSHLightingFunction();
        }
        text << "\nvoid main()\n{\n"
                "    highp vec4 worldPosition = uModelMatrix * vec4(aVertexPosition, 1.0);\n"
                "    highp vec4 viewPosition = uViewMatrix * worldPosition;\n"
                "    vWorldPos_ViewSpaceDepth = vec4(worldPosition.xyz, -viewPosition.z);\n"
                "    vVertexAlbedo = aVertexColour;\n"
                "    vMaterialProperties = aMaterialProperties;\n";
        if (worldNormal) {
            text << "    vWorldNormal = aVertexNormal_FogProportion.xyz;\n";
        }
        if (irradiance && !normalMap) {
            text << "    vAmbientColour = EvaluateSHLighting2ndOrder(aVertexNormal_FogProportion.xyz, "
                    "uIrradianceSHCoefs) + uAmbientColour;\n";
        }
        if (atlas) {
            text << "    vMaterialSettingsSlots1D = aMaterialSettingsSlotXY_MaterialSettingsSlotXY2 + "
                    "vec4(aMaterialSettingsSlotXY3, 0.0, 0.0) * uAtlasMeta.x;\n"
                    "    vTextureScale = aTextureScale;\n    vTextureWeight = aTextureWeight;\n";
        }
        text << "    gl_Position = uProjectionMatrix * viewPosition;\n}\n";
        return text.GetText();
    }
};

} // namespace zun::graphics::testing
