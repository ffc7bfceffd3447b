#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryDepthVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShaderText.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

using D = EffectDefine;

ModelGeometryDepthVertexGenerator::ModelGeometryDepthVertexGenerator()
    : ShaderGenerator({D::VIEW_TRANSFORMS}, {D::NORMAL_MAP, D::TEXTURE_ATLAS, D::ALPHA_ENABLED, D::ANIMATION_VERTEX,
                                             D::VERTEX_COLOUR, D::PUSH_TO_FARPLANE})
{
}

std::string ModelGeometryDepthVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
    text << WriteModelGeometryAttributes() << WriteModelGeometryTransformUniforms() << WriteViewTransformsBlock();
    if (defines.Test(D::ANIMATION_VERTEX)) {
        text << WriteModelGeometryBoneArrays(false);
    }

    const bool alpha = defines.Test(D::ALPHA_ENABLED);
    const bool normalMap = defines.Test(D::NORMAL_MAP);
    text << "out highp vec3 vWorldPosition;\n";
    text << "out vec3 vNormal;\n";
    if (normalMap) {
        text << "out vec4 vTangent;\n";
    }
    if (defines.Test(D::VERTEX_COLOUR) && alpha) {
        text << "out vec4 vVertexAlbedo;\n";
    }
    if (defines.Test(D::TEXTURE_ATLAS) && (normalMap || alpha)) {
        text << "out vec2 vTextureUV;\n";
    }
    text << "flat out vec3 vMaterialSettingsSlotXY_BatchFlags;\n";
    text.WriteLibrarySource(37);
    return text.GetText();
}

} // namespace zun::graphics
