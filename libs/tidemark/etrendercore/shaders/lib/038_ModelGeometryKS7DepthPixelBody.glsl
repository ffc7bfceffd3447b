// Library source 38: the pixel body of the alpha-tested or stippled
// model-geometry depth stage (type 2) for KS7 materials: source 36's body
// over KS7's texel functions (source 87).
#include "036_ModelGeometryDepthPixelBody.glsl"
