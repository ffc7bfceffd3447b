#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryDepthPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShaderText.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

using D = EffectDefine;

ModelGeometryDepthPixelGenerator::ModelGeometryDepthPixelGenerator()
    : ShaderGenerator({D::VIEW_TRANSFORMS},
                      {D::TEXTURE_ALBEDO_GLOBAL, D::KS7_MATERIAL, D::NORMAL_MAP, D::PER_FRAGMENT_TANGENTS,
                       D::TEXTURE_ATLAS, D::ALPHA_ENABLED, D::COMPRESSED_NORMALS, D::ETC_CHANNEL_SWIZZLE,
                       D::VERTEX_COLOUR, D::DEPTH_ONLY_GEOMETRY_PASS, D::VIEWPORTLOOKUPSCALE,
                       D::STIPPLE_CLIP_PLANE_FADE, D::STIPPLE_TRANSPARENCY_CUTOUT})
{
}

std::string ModelGeometryDepthPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    const bool alpha = defines.Test(D::ALPHA_ENABLED);
    const bool stippleFade = defines.Test(D::STIPPLE_CLIP_PLANE_FADE);
    const bool stippleCutout = defines.Test(D::STIPPLE_TRANSPARENCY_CUTOUT);
    if (!alpha && defines.Test(D::DEPTH_ONLY_GEOMETRY_PASS) && !stippleFade && !stippleCutout) {
        text << "\nvoid main()\n{\n}\n";
        return text.GetText();
    }

    text << "uniform highp float uTextureAnimationTime;\n" << WriteViewTransformsBlock()
         << "uniform float uAlphaTestThreshold;\n";
    const bool atlas = defines.Test(D::TEXTURE_ATLAS);
    if (atlas) {
        text << WriteModelGeometryAtlasUniforms();
    }
    if (stippleFade) {
        text << "#define STIPPLE_TRANSPARENCY_CLIP_NEAR\n#define STIPPLE_TRANSPARENCY_CLIP_FAR\n";
    }
    if (stippleCutout) {
        text << WriteStippleCutoutUniforms();
    }

    text << "in highp vec3 vWorldPosition;\nin vec3 vNormal;\n";
    if (defines.Test(D::NORMAL_MAP)) {
        text << "in vec4 vTangent;\n";
    }
    if (alpha && defines.Test(D::VERTEX_COLOUR)) {
        text << "in vec4 vVertexAlbedo;\n";
    }
    if (atlas) {
        text << "in vec2 vTextureUV;\n";
    }
    text << "flat in vec3 vMaterialSettingsSlotXY_BatchFlags;\n";

    const bool ks7 = defines.Test(D::KS7_MATERIAL);
    if (atlas) {
        text << WriteTextureAtlasLookup(2);
        text.WriteLibrarySource(ks7 ? 87 : 86);
    }
    text.WriteLibrarySource(ks7 ? 38 : 36);
    return text.GetText();
}

} // namespace zun::graphics
