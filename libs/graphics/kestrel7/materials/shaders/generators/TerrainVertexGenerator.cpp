#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

TerrainVertexGenerator::TerrainVertexGenerator()
    : ShaderGenerator({VIEW_TRANSFORMS, VERTEX_COLOUR}, {DEBUG_NORMALS, DEBUG_TANGENTS, DEBUG_BITANGENTS, GAMMA_CORRECT_INPUTS, IRRADIANCE_LIGHTING, SUNLIGHT_DIRECT_LIGHTING, SUNLIGHT_SHADOWS, LIGHT_SCATTERING, FOG_DISTANCE, NORMAL_MAP, TEXTURE_ATLAS})
{
}

std::string TerrainVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    const bool scattering = defines.Test(SUNLIGHT_DIRECT_LIGHTING) && defines.Test(LIGHT_SCATTERING);
    const bool irradiance = defines.Test(IRRADIANCE_LIGHTING);
    ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
    text << "attribute vec3 aVertexPosition;\n"
            "attribute vec4 aVertexNormal_FogProportion;\n"
            "attribute vec4 aMaterialSettingsSlotXY_MaterialSettingsSlotXY2;\n"
            "attribute vec2 aMaterialSettingsSlotXY3;\n"
            "attribute vec4 aTextureScale;\n"
            "attribute vec4 aVertexColour;\n"
            "attribute vec4 aTextureWeight;\n"
            "attribute vec4 aMaterialProperties;\n";
    text << "uniform mat4 uModelMatrix;\n" << WriteViewTransformsBlock();
    if (scattering || irradiance) {
        text << WriteSunlightBlock();
        text.WriteLibrarySource(64);
    }
    if (irradiance) {
        text << WriteIrradianceBlock();
    }
    if (defines.Test(TEXTURE_ATLAS)) {
        text << "uniform mediump vec4 uAtlasMeta;\n";
    }
    text << "uniform float uFade;\n";
    text << "out highp vec4 vWorldPos_ViewSpaceDepth;\n" << "out vec4 vVertexAlbedo;\n";
    if (defines.Test(SUNLIGHT_DIRECT_LIGHTING) || defines.Test(NORMAL_MAP) || defines.Test(DEBUG_NORMALS)) {
        text << "out vec3 vWorldNormal;\n";
    }
    if (irradiance && !defines.Test(NORMAL_MAP)) {
        text << "out vec3 vAmbientColour;\n";
    }
    if (defines.Test(TEXTURE_ATLAS)) {
        text << "flat out highp vec4 vMaterialSettingsSlots1D;\nflat out highp vec4 vTextureScale;\nout vec4 vTextureWeight;\n";
    }
    text << "flat out vec4 vMaterialProperties;\n";
    if (scattering) {
        text.WriteLibrarySource(63);
    }
    if (irradiance) {
        text << WriteSHLightingFunction();
    }
    text.WriteLibrarySource(94);
    return text.GetText();
}

} // namespace zun::graphics
