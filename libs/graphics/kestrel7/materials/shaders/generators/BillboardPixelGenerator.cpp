#include "libs/graphics/kestrel7/materials/shaders/generators/BillboardPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/generators/SceneGeneratorTexts.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

BillboardPixelGenerator::BillboardPixelGenerator()
    : BillboardPixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

BillboardPixelGenerator::BillboardPixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({}, {SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE, KS7_MATERIAL, HDR_SCALE,
                           ETC_CHANNEL_SWIZZLE})
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string BillboardPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    const bool scattered = defines.Test(SUNLIGHT_DIRECT_LIGHTING) && defines.Test(LIGHT_SCATTERING);
    const bool fogOrScattered = scattered || defines.Test(FOG_DISTANCE);
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << "in vec4 vVertexAlbedo;\nin vec2 vTextureUV;\nflat in vec2 vMaterialSettingsSlotXY;\n";
    if (fogOrScattered) {
        text.WriteLibrarySource(62);
    }
    text << scene_texts::ATLAS_UNIFORMS << "uniform float uAlphaTestThreshold;\n";
    text << WriteTextureAtlasLookup(scene_texts::BILLBOARD_LOOKUP_MODE, m_caps);
    if (fogOrScattered) {
        text.WriteLibrarySource(61);
    }
    if (defines.Test(HDR_SCALE)) {
        text << WriteHDRScaleFunction();
    }
    const bool ks7 = defines.Test(KS7_MATERIAL);
    text << scene_texts::STILL_MATERIAL_TEXTURES;
    text.WriteLibrarySource(ks7 ? 87 : 86);
    text.WriteLibrarySource(ks7 ? 31 : 29);
    return text.GetText();
}

} // namespace zun::graphics
