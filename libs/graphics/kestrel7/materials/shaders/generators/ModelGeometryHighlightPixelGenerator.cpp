#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryHighlightPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShaderText.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

using D = EffectDefine;

ModelGeometryHighlightPixelGenerator::ModelGeometryHighlightPixelGenerator()
    : ShaderGenerator({D::VIEW_TRANSFORMS},
                      {D::TEXTURE_ALBEDO_GLOBAL, D::KS7_MATERIAL, D::PER_FRAGMENT_TANGENTS, D::TEXTURE_ATLAS,
                       D::ALPHA_ENABLED, D::VERTEX_COLOUR, D::VIEWPORTLOOKUPSCALE})
{
}

std::string ModelGeometryHighlightPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << "uniform highp float uTextureAnimationTime;\n";
    text << "#define STIPPLE_TRANSPARENCY_CLIP_NEAR\n" << "#define STIPPLE_TRANSPARENCY_CLIP_FAR\n";
    text << WriteViewTransformsBlock() << "uniform float uAlphaTestThreshold;\n";
    const bool atlas = defines.Test(D::TEXTURE_ATLAS);
    if (atlas) {
        text << WriteModelGeometryAtlasUniforms();
    }
    text << "uniform vec4 uTint;\n";

    text << "in highp vec3 vWorldPosition;\n";
    text << "in vec3 vNormal;\n";
    if (defines.Test(D::VERTEX_COLOUR) && defines.Test(D::ALPHA_ENABLED)) {
        text << "in vec4 vVertexAlbedo;\n";
    }
    if (atlas) {
        text << "in vec2 vTextureUV;\n";
    }
    text << "flat in vec3 vMaterialSettingsSlotXY_BatchFlags;\n";

    if (atlas) {
        text << WriteTextureAtlasLookup(2);
        text.WriteLibrarySource(defines.Test(D::KS7_MATERIAL) ? 87 : 86);
    }
    text.WriteLibrarySource(34);
    return text.GetText();
}

} // namespace zun::graphics
