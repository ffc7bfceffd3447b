#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShaderText.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

using D = EffectDefine;

ModelGeometryVertexGenerator::ModelGeometryVertexGenerator()
    : ShaderGenerator({D::SUNLIGHT_DIRECT_LIGHTING, D::VIEW_TRANSFORMS, D::VERTEX_COLOUR},
                      {D::GAMMA_CORRECT_INPUTS, D::DEBUG_VERTEX_BONE_COLOUR, D::POINT_LIGHTING,
                       D::TEXTURE_ALBEDO_GLOBAL, D::GOURAUD_SHADING, D::LIGHT_SCATTERING,
                       D::POINT_LIGHTING_VERTEX_DATA, D::FOG_DISTANCE, D::NORMAL_MAP, D::TEXTURE_ATLAS,
                       D::ANIMATION_VERTEX, D::ANIMATION_COLOUR_HSL, D::ANIMATION_COLOUR_RGB, D::TINT,
                       D::PUSH_TO_FARPLANE, D::CLIP_PLANE})
{
}

std::string ModelGeometryVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
    text << WriteModelGeometryAttributes() << WriteModelGeometryTransformUniforms() << WriteViewTransformsBlock();
    if (defines.Test(D::ANIMATION_VERTEX)) {
        text << WriteModelGeometryBoneArrays(true);
    }

    const bool scattered = defines.Test(D::SUNLIGHT_DIRECT_LIGHTING) && defines.Test(D::LIGHT_SCATTERING);
    const bool fog = defines.Test(D::FOG_DISTANCE);
    if (defines.Test(D::SUNLIGHT_SHADOWS) || defines.Test(D::GOURAUD_SHADING) || scattered) {
        text << WriteSunlightBlock();
    }
    if (scattered) {
        text.WriteLibrarySource(64);
    }
    if (fog) {
        text.WriteLibrarySource(56);
    }

    if (defines.Test(D::TINT)) {
        text << "uniform mediump vec4 uTint;\n";
    }
    if (defines.Test(D::CLIP_PLANE)) {
        text.WriteLibrarySource(52);
    }
    text << "uniform float uFade;\n";

    text << "out highp vec3 vWorldPosition;\n";
    text << "out highp vec3 vNormal;\n";
    if (defines.Test(D::NORMAL_MAP)) {
        text << "out vec4 vTangent;\n";
    }
    if (defines.Test(D::POINT_LIGHTING) && defines.Test(D::POINT_LIGHTING_VERTEX_DATA)) {
        text << "out vec3 vTilePosition;\n";
    }
    if (defines.Test(D::VERTEX_COLOUR)) {
        text << "out mediump vec4 vVertexAlbedo;\n";
    }
    if (defines.Test(D::TEXTURE_ATLAS)) {
        text << "out vec2 vTextureUV;\n";
    }
    text << "flat out vec3 vMaterialSettingsSlotXY_BatchFlags;\n";

    if (scattered || fog) {
        text.WriteLibrarySource(65);
    }
    if (scattered) {
        text.WriteLibrarySource(63);
    }
    if (fog) {
        text.WriteLibrarySource(55);
    }
    text.WriteLibrarySource(33);
    return text.GetText();
}

} // namespace zun::graphics
