#pragma once
// What renderer objects hand their debug geometry to: boxes, triangles,
// labels and screen shapes, each with a style. Concrete collectors (how they
// store and draw what they are given) belong to the debug layer, which
// registers them by name with DebugPrimitiveCollectorBasic.

#include "libs/graphics/primitive/debugbasic/DebugPrimitiveStyle.h"
#include "libs/math/Vector.h"

#include <cstdint>

namespace zun {
class AABB;
class OrientedBox;
} // namespace zun

namespace zun::graphics {

class DebugPrimitiveCollector {
public:
    virtual ~DebugPrimitiveCollector() = default;

    // `pPoints` holds the three corners one after another.
    virtual void AddTriangle(const Vector3* pPoints, const DebugPrimitiveStyle& style) = 0;
    // A cross of `width` by `height` world units centred on `position`.
    virtual void AddMarker(const Vector3& position, float width, float height, const DebugPrimitiveStyle& style) = 0;
    // A segment between two world positions.
    virtual void AddLine(const Vector3& from, const Vector3& to, const DebugPrimitiveStyle& style) = 0;
    virtual void AddAABB(const AABB& box, const DebugPrimitiveStyle& style) = 0;
    virtual void AddOrientedBox(const OrientedBox& box, const DebugPrimitiveStyle& style) = 0;
    virtual void AddText(const Vector3& position, const char* text, const DebugPrimitiveStyle& style) = 0;
    // `pRectangles` holds `count` rectangles of four integers each: x, y,
    // width and height in screen pixels.
    virtual void AddScreenRectangles(const int32_t* pRectangles, uint32_t count, const DebugPrimitiveStyle& style) = 0;
    // `pCentres` holds `count` screen positions of two floats each.
    virtual void AddScreenCircles(const float* pCentres, uint32_t count, const DebugPrimitiveStyle& style,
                                  float radius) = 0;
};

} // namespace zun::graphics
