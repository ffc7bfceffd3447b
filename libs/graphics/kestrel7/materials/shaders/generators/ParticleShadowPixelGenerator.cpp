#include "libs/graphics/kestrel7/materials/shaders/generators/ParticleShadowPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/generators/SceneGeneratorTexts.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

ParticleShadowPixelGenerator::ParticleShadowPixelGenerator()
    : ParticleShadowPixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

ParticleShadowPixelGenerator::ParticleShadowPixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({}, {EffectDefine::KS7_MATERIAL})
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string ParticleShadowPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << "in vec4 vVertexAlbedo;\nin vec2 vTextureUV;\nflat in vec2 vMaterialSettingsSlotXY;\n"
         << scene_texts::ATLAS_UNIFORMS;
    // The lookup goes first: the material texel functions call it.
    text << WriteTextureAtlasLookup(scene_texts::PARTICLE_LOOKUP_MODE, m_caps);
    text << scene_texts::STILL_MATERIAL_TEXTURES;
    text.WriteLibrarySource(defines.Test(EffectDefine::KS7_MATERIAL) ? 87 : 86);
    text << "void main()\n{\n";
    if (m_caps.m_depthTextures) {
        // The depth buffer holds the depth; the colour target keeps how
        // much sunlight passes the particle.
        text << "   TextureSettings textureSettings;\n"
                "   getTextureSettings(vMaterialSettingsSlotXY, textureSettings);\n"
                "   vec4 texelAlbedo;\n"
                "   getTexel(vTextureUV, textureSettings.textureMeta1, uAtlasMeta, 0.0, uTextureAtlas, texelAlbedo);\n"
                "   vec4 fragColour = vVertexAlbedo * texelAlbedo;\n"
                "   if (fragColour.a < 0.001)\n   {\n      discard;\n   }\n"
                "   float transmittance = 1.0 - fragColour.a;\n"
                "   gl_FragColor.r = transmittance;\n";
    } else {
        text << scene_texts::PACKED_DEPTH_OUTPUT;
    }
    text << "}\n";
    return text.GetText();
}

} // namespace zun::graphics
