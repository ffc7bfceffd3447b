#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShadowPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShaderText.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

using D = EffectDefine;

namespace {

bool IsPointLightShadowType(ShaderType type)
{
    ZUN_ASSERT_MSG(type == ShaderType::MODEL_GEOMETRY_SHADOW || type == ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW,
                   "Shader type %u is no model-geometry shadow type", ToIndex(type));
    return type == ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW;
}

EffectDefines ShadowPixelOptionalDefines(bool pointLight)
{
    EffectDefines defines{D::KS7_MATERIAL, D::TEXTURE_ATLAS, D::TEXTURE_ALPHA_USAGE, D::ALPHA_ENABLED,
                          D::VERTEX_COLOUR};
    if (pointLight) {
        defines.Set(D::POINT_LIGHT_SHADOWS_PASS);
    }
    return defines;
}

} // namespace

ModelGeometryShadowPixelGenerator::ModelGeometryShadowPixelGenerator(ShaderType type)
    : ShaderGenerator(EffectDefines(), ShadowPixelOptionalDefines(IsPointLightShadowType(type)))
    , m_pointLight(IsPointLightShadowType(type))
{
}

std::string ModelGeometryShadowPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    if (m_pointLight) {
        text << "UNIFORM_BUFFER_BEGIN(PointLightShadowPass)\n   uniform highp mat4 uLightViewProjTrans;"
                "   uniform highp vec4 uLightPos;\n   uniform highp vec4 uLightNearFarClip;\nUNIFORM_BUFFER_END\n";
    }
    const bool atlas = defines.Test(D::TEXTURE_ATLAS);
    const bool vertexAlbedo = defines.Test(D::ANIMATION_VERTEX) || defines.Test(D::VERTEX_COLOUR);
    const bool alphaTested =
        (defines.Test(D::ALPHA_ENABLED) || defines.Test(D::REFRACTION)) && (atlas || vertexAlbedo);
    if (alphaTested) {
        text << "uniform highp float uTextureAnimationTime;\n";
        if (atlas) {
            text << WriteModelGeometryAtlasUniforms();
        }
        text << "uniform float uAlphaTestThreshold;\n";
        if (m_pointLight) {
            text << "in highp vec4 vWorldPos;\n";
        }
        if (vertexAlbedo) {
            text << "in mediump vec4 vVertexAlbedo;\n";
        }
        if (atlas) {
            text << "in vec2 vTextureUV;\n" << "flat in vec2 vMaterialSettingsSlotXY;\n";
            text << WriteTextureAtlasLookup(2);
            text.WriteLibrarySource(defines.Test(D::KS7_MATERIAL) ? 87 : 86);
        }
        text << "\nvoid main()\n{\n";
        if (vertexAlbedo) {
            text << "   if (vVertexAlbedo.a == 0.0) {\n      discard;\n   }\n";
        }
        text << "   float alpha = 1.0;\n";
        if (atlas) {
            // The texel the lookup fills is declared here: the lookup only
            // writes through its out parameter.
            text << "   TextureSettings textureSettings;\n"
                    "   getTextureSettings(vMaterialSettingsSlotXY, textureSettings);\n"
                    "   vec4 texelAlbedo;\n"
                    "   getTexel(vTextureUV, textureSettings.textureMeta1, uAtlasMeta, textureSettings.wrapping, "
                    "uTextureAtlas, texelAlbedo);\n"
                    "   alpha = texelAlbedo.a;\n";
        }
        if (vertexAlbedo) {
            text << "   alpha *= vVertexAlbedo.a;\n";
        }
        text << "   if (alpha <= uAlphaTestThreshold) {\n      discard;\n   }\n";
        text << "   gl_FragColor.r = 0.0;\n";
    } else {
        if (m_pointLight) {
            text << "in highp vec4 vWorldPos;\n";
        }
        text << "\nvoid main()\n{\n";
    }

    if (m_pointLight) {
        text << "   vec3 toLightVec = uLightPos.xyz - vWorldPos.xyz;   float dstToLightSqrd = dot(toLightVec, "
                "toLightVec);\n   gl_FragDepth = dstToLightSqrd * uLightNearFarClip.z;\n";
    } else if (!RenderDevice::Instance().GetDeviceCaps().m_DepthTextures) {
        text << " gl_FragColor = PackFloatToRGBA(gl_FragCoord.z);\n";
    }
    text << "}\n";
    return text.GetText();
}

} // namespace zun::graphics
