#pragma once
// The ground under a placed model, as Model::FitToGround needs it: the
// scene layer's per-point contour rule (floor heights of the map grid,
// turned by the placement's rotation) behind one call, so the model does
// not depend on the map. Tests give flat or sloped grounds.

#include "libs/math/Vector.h"

#include <cstdint>

namespace zun::graphics {

class GroundHeightSource {
public:
    // What the contour rule knows of the model being placed.
    struct ContourContext {
        int32_t sizeX = 0;      // footprint, world units
        int32_t sizeZ = 0;
        uint8_t rotation = 0;   // quarter turns, 0 to 3
        int32_t baseHeight = 0;
        int32_t top = 0;        // max y of the model's box, toward zero
        int32_t height = 0;     // (max y - min y), toward zero
    };

    GroundHeightSource() = default;
    GroundHeightSource(const GroundHeightSource&) = delete;
    GroundHeightSource& operator=(const GroundHeightSource&) = delete;
    virtual ~GroundHeightSource() = default;

    // The new height of `point` (a whole number) for the contour type and
    // parameter. Types the rule does not fit point by point give the
    // point's own y truncated toward zero.
    virtual int32_t ContourHeight(int32_t contourType, int32_t contourParameter, const ContourContext& context,
                                  const Vector3& point) const = 0;
};

} // namespace zun::graphics
