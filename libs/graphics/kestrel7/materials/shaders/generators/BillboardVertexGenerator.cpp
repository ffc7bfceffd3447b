#include "libs/graphics/kestrel7/materials/shaders/generators/BillboardVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SceneGeneratorTexts.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

// Bone transforms as three rows each (56 bones), label colour deltas, and
// the billboard labels' transforms as two rows each (10 labels).
constexpr int32_t BONE_TRANSFORM_VECTORS = 168;
constexpr int32_t LABEL_DELTA_VECTORS = 32;
constexpr int32_t BILLBOARD_LABEL_TRANSFORM_VECTORS = 20;

} // namespace

BillboardVertexGenerator::BillboardVertexGenerator()
    : BillboardVertexGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

BillboardVertexGenerator::BillboardVertexGenerator(const RenderDeviceCaps&)
    : ShaderGenerator({VIEW_TRANSFORMS},
                      {LOW_PRECISION, SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE, ANIMATION_VERTEX,
                       ANIMATION_BILLBOARD, ANIMATION_COLOUR_HSL, ANIMATION_COLOUR_RGB, PUSH_TO_FARPLANE})
{
}

std::string BillboardVertexGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    const bool scattered = defines.Test(SUNLIGHT_DIRECT_LIGHTING) && defines.Test(LIGHT_SCATTERING);
    const bool fog = defines.Test(FOG_DISTANCE);
    ShaderSourceStream text = BeginSource(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS, defines);
    text << scene_texts::BILLBOARD_ATTRIBUTES << scene_texts::MODEL_MATRIX << WriteViewTransformsBlock();
    if (defines.Test(ANIMATION_VERTEX)) {
        text << "uniform vec4 uBoneTransforms[" << BONE_TRANSFORM_VECTORS << "];\n";
    }
    if (defines.Test(ANIMATION_BILLBOARD)) {
        text << "uniform vec4 uLabelDeltas[" << LABEL_DELTA_VECTORS << "];\n";
        text << "uniform vec4 uBillboardLabelTransforms[" << BILLBOARD_LABEL_TRANSFORM_VECTORS << "];\n";
    }
    text << "uniform float uFade;\n";
    if (scattered) {
        text << WriteSunlightBlock();
        text.WriteLibrarySource(64);
    }
    if (fog) {
        text.WriteLibrarySource(56);
    }
    text << "out vec4 vVertexAlbedo;\nout vec2 vTextureUV;\nflat out vec2 vMaterialSettingsSlotXY;\n";
    if (scattered || fog) {
        text.WriteLibrarySource(65);
    }
    if (scattered) {
        text.WriteLibrarySource(63);
    }
    if (fog) {
        text.WriteLibrarySource(55);
    }
    text.WriteLibrarySource(30);
    return text.GetText();
}

} // namespace zun::graphics
