// Decoding one geometry section of a model packet.

#include "libs/graphics/kestrel7/model/GeometryBatch.h"
