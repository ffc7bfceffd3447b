#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShaderText.h"

namespace zun::graphics {

std::string WriteModelGeometryAttributes()
{
    return "attribute vec4 aVertexPosition_BoneLabel;\n"
           "attribute vec2 aTextureUV;\n"
           "attribute vec4 aVertexNormal_BatchFlags;\n"
           "attribute vec4 aVertexTangent;\n"
           "attribute vec4 aVertexColour;\n"
           "attribute vec4 aVertexColourUnwhitenedRGB_TilePositionLevel;\n"
           "attribute vec4 aMaterialSettingsSlotXY_TilePositionXZ;\n";
}

std::string WriteModelGeometryTransformUniforms()
{
    return "uniform mat4 uModelMatrix;\nuniform float uVertexScale;\n";
}

std::string WriteModelGeometryBoneArrays(bool withLabelDeltas)
{
    std::string text = "uniform vec4 uBoneTransforms[" + std::to_string(MODEL_GEOMETRY_BONE_VECTORS) + "];\n";
    if (withLabelDeltas) {
        text += "uniform vec4 uLabelDeltas[" + std::to_string(MODEL_GEOMETRY_LABEL_DELTAS) + "];\n";
    }
    return text;
}

std::string WriteModelGeometryAtlasUniforms()
{
    return "uniform vec4 uAtlasMeta;\nuniform sampler2D uTextureAtlas;\nuniform sampler2D uTextureAtlasSettings;\n";
}

} // namespace zun::graphics
