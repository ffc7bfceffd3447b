#pragma once
// Text shared by the vertex and pixel generators of the five model-geometry
// shader types (lit, highlight, depth, sunlight shadow, point-light
// shadow): the geometry batch's vertex inputs, the bone and label arrays
// and the atlas uniforms.

#include <cstdint>
#include <string>

namespace zun::graphics {

// The bone array holds three vectors (the rows of a 3 x 4 transform) for
// each of 56 bones; the label array one colour delta per label.
constexpr uint32_t MODEL_GEOMETRY_BONE_VECTORS = 168;
constexpr uint32_t MODEL_GEOMETRY_LABEL_DELTAS = 32;

// The seven vertex inputs of the geometry batch's vertex declaration.
std::string WriteModelGeometryAttributes();
// "uniform mat4 uModelMatrix;" and "uniform float uVertexScale;".
std::string WriteModelGeometryTransformUniforms();
// "uniform vec4 uBoneTransforms[168];", and the label deltas when
// `withLabelDeltas`.
std::string WriteModelGeometryBoneArrays(bool withLabelDeltas);
// The texture-atlas uniforms the atlas lookup reads.
std::string WriteModelGeometryAtlasUniforms();

} // namespace zun::graphics
