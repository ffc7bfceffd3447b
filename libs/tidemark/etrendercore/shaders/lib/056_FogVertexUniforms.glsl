// Library source 56: the distance-fog uniforms of vertex stages
// (FOG_DISTANCE). uFogParams = (start, 1 / (end - start), greatest density,
// unused); source 55 reads them.
uniform highp vec4 uFogParams;
