// Library source 35: the vertex body of the model-geometry highlight stage
// (type 1): the depth stage's body (source 37) under
// MODEL_GEOMETRY_HIGHLIGHT_VS, which the stage defines.
#include "037_ModelGeometryDepthVertexBody.glsl"
