#pragma once
// The plain ground of a square: one colour per corner, optionally one
// texture over the whole square. Corner colours are 16-bit HSL (the
// lightness alone on a textured tile), or 12345678 where the ground is not
// drawn; the minimap colour is RGB in the low 24 bits, 0 for none.
// Corners: south-west, south-east, north-east, north-west (north is +z,
// east is +x). The World keeps a copy of the colours and texture for its
// draw: a tile changes by a new SetTile, not in place.

#include <cstdint>

namespace zun::tidemark {

class GroundTile {
public:
    int32_t m_minimapColour = 0;
    int32_t m_colourSW = 0;
    int32_t m_colourSE = 0;
    int32_t m_colourNE = 0;
    int32_t m_colourNW = 0;
    int32_t m_texture = -1;
    // The four corner heights are equal.
    bool m_flat = false;
};

} // namespace zun::tidemark
