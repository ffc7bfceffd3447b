// Library source 39: the pixel body of lit model geometry (type 0) for KS7
// materials: source 32's body over KS7's texel functions (source 87), with
// metalness and the emissive texture.
#define MODEL_GEOMETRY_KS7_BODY
#include "032_ModelGeometryPixelBody.glsl"
