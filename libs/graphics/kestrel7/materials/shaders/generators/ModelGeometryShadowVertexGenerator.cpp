#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShadowVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShaderText.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

using D = EffectDefine;

namespace {

bool IsPointLightShadow(ShaderType type)
{
    ZUN_ASSERT_MSG(type == ShaderType::MODEL_GEOMETRY_SHADOW || type == ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW,
                   "Shader type %u is no model-geometry shadow type", ToIndex(type));
    return type == ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW;
}

EffectDefines ShadowVertexOptionalDefines(bool pointLight)
{
    EffectDefines defines{D::TEXTURE_ATLAS, D::ALPHA_ENABLED, D::ANIMATION_VERTEX, D::VIEW_TRANSFORMS,
                          D::VERTEX_COLOUR};
    if (pointLight) {
        defines.Set(D::POINT_LIGHT_SHADOWS_PASS);
    }
    return defines;
}

} // namespace

ModelGeometryShadowVertexGenerator::ModelGeometryShadowVertexGenerator(ShaderType type)
    : ShaderGenerator(EffectDefines(), ShadowVertexOptionalDefines(IsPointLightShadow(type)))
    , m_pointLight(IsPointLightShadow(type))
{
}

std::string ModelGeometryShadowVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS);
    WriteEffectDefines(text, defines);
    text << WriteModelGeometryAttributes();
    text << (m_pointLight ? "uniform mat4 uModelMatrix;\nuniform mat4 uWorldMatrix;\nuniform float uVertexScale;\n"
                          : "uniform mat4 uModelMatrix;\nuniform float uVertexScale;\n");
    text << WriteViewTransformsBlock();
    const bool animated = defines.Test(D::ANIMATION_VERTEX);
    const bool vertexColour = defines.Test(D::VERTEX_COLOUR);
    const bool atlas = defines.Test(D::TEXTURE_ATLAS);
    if (animated) {
        text << WriteModelGeometryBoneArrays(true);
    }
    if (m_pointLight) {
        text << "out highp vec4 vWorldPos;\n";
    }
    if (animated || vertexColour) {
        text << "out vec4 vVertexAlbedo;\n";
    }
    if (atlas) {
        text << "out vec2 vTextureUV;\n" << "flat out vec2 vMaterialSettingsSlotXY;\n";
    }
    text << "#define MODEL_GEOMETRY_SHADOW_VS\n";
    text.WriteLibrarySource(69);

    text << "\nvoid main()\n{\n";
    text << "   vec3 vertexPosition = aVertexPosition_BoneLabel.xyz;\n";
    if (animated) {
        text << "   float label = floor(aVertexPosition_BoneLabel.w / 256.0);\n"
             << "   float bone = aVertexPosition_BoneLabel.w - label * 256.0;\n";
    }
    if (animated || vertexColour) {
        text << (vertexColour ? "   vVertexAlbedo = aVertexColour;\n" : "   vVertexAlbedo = vec4(1.0, 1.0, 1.0, 1.0);\n");
        if (animated) {
            text << "   vVertexAlbedo = clamp(vVertexAlbedo + uLabelDeltas[int(label)], 0.0, 1.0);\n";
        }
    }
    if (atlas) {
        text << "   AssignTextureAtlasVaryings(vTextureUV, vMaterialSettingsSlotXY, aTextureUV, "
                "aMaterialSettingsSlotXY_TilePositionXZ.xy);\n";
    }
    const char* pModelMatrix = animated ? "uModelMatrix * GetBoneFromIndex(bone)" : "uModelMatrix";
    if (m_pointLight) {
        text << "   vec4 scaledVertexPos = vec4(vertexPosition * uVertexScale, 1.0);\n";
        text << "   gl_Position = " << pModelMatrix << " * scaledVertexPos;\n";
        // The distance to the light is measured where the vertex is drawn:
        // an animated vertex goes through its bone first.
        text << (animated ? "   vWorldPos = uWorldMatrix * (GetBoneFromIndex(bone) * scaledVertexPos);\n"
                          : "   vWorldPos = uWorldMatrix * scaledVertexPos;\n");
    } else {
        text << "   gl_Position = " << pModelMatrix << " * vec4(vertexPosition * uVertexScale, 1.0);\n";
    }
    text << "   gl_Position.z = (gl_Position.z - 0.5) * 2.0;\n";
    if (!RenderDevice::Instance().SupportsDepthClamp()) {
        text << "   const float shadowProjMatNearClip = -1.0;\n"
             << "   gl_Position.z = max(shadowProjMatNearClip, gl_Position.z);\n";
    }
    text << "}\n";
    return text.GetText();
}

} // namespace zun::graphics
