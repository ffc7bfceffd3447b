#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainDepthVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SceneGeneratorTexts.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

TerrainDepthVertexGenerator::TerrainDepthVertexGenerator()
    : TerrainDepthVertexGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

TerrainDepthVertexGenerator::TerrainDepthVertexGenerator(const RenderDeviceCaps&)
    : ShaderGenerator({VIEW_TRANSFORMS}, {NORMAL_MAP, TEXTURE_ATLAS, COMPRESSED_NORMALS})
{
}

std::string TerrainDepthVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    // Normals come from the atlas's normal maps only when both are there.
    const bool atlasNormals = defines.Test(NORMAL_MAP) && defines.Test(TEXTURE_ATLAS);
    ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
    text << scene_texts::TERRAIN_ATTRIBUTES << scene_texts::MODEL_MATRIX << WriteViewTransformsBlock();
    if (atlasNormals) {
        text << "uniform mediump vec4 uAtlasMeta;\n";
    }
    text << "out highp vec3 vWorldPosition;\nout vec3 vNormal;\n";
    if (atlasNormals) {
        text << scene_texts::TERRAIN_ATLAS_VARYINGS_OUT;
    }
    text.WriteLibrarySource(96);
    return text.GetText();
}

} // namespace zun::graphics
