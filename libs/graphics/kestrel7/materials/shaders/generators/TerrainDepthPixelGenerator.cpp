#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainDepthPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SceneGeneratorTexts.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

TerrainDepthPixelGenerator::TerrainDepthPixelGenerator()
    : TerrainDepthPixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

TerrainDepthPixelGenerator::TerrainDepthPixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({VIEW_TRANSFORMS}, {KS7_MATERIAL, NORMAL_MAP, PER_FRAGMENT_TANGENTS, TEXTURE_ATLAS,
                                          COMPRESSED_NORMALS, ETC_CHANNEL_SWIZZLE, DEPTH_ONLY_GEOMETRY_PASS,
                                          STIPPLE_CLIP_PLANE_FADE})
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string TerrainDepthPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    const bool stippleFade = defines.Test(STIPPLE_CLIP_PLANE_FADE);
    // A depth-only pass writes nothing but depth, unless fading cuts pixels.
    if (defines.Test(DEPTH_ONLY_GEOMETRY_PASS) && !stippleFade) {
        text << "\nvoid main()\n{\n}\n";
        return text.GetText();
    }
    const bool atlasNormals = defines.Test(NORMAL_MAP) && defines.Test(TEXTURE_ATLAS);
    const bool ks7 = defines.Test(KS7_MATERIAL);
    text << WriteViewTransformsBlock();
    if (stippleFade) {
        text << scene_texts::STIPPLE_CLIP_FAR;
    }
    if (atlasNormals) {
        text << scene_texts::TERRAIN_ATLAS_UNIFORMS;
    }
    text << "in highp vec3 vWorldPosition;\nin vec3 vNormal;\n";
    if (atlasNormals) {
        text << scene_texts::TERRAIN_ATLAS_VARYINGS_IN;
        text << WriteTextureAtlasLookup(scene_texts::TERRAIN_LOOKUP_MODE, m_caps);
        text << scene_texts::STILL_MATERIAL_TEXTURES;
        text.WriteLibrarySource(ks7 ? 87 : 86);
    }
    text.WriteLibrarySource(ks7 ? 97 : 95);
    return text.GetText();
}

} // namespace zun::graphics
