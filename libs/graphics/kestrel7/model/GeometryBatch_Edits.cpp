// Colour and tile data, geometric edits, welding and bounds of a geometry
// batch.

#include "libs/graphics/kestrel7/model/GeometryBatch.h"
