#pragma once
// The 32 masks of partial floor overlays at one integer scale n: n x n bytes
// each, row by row from the top, 255 where the overlay colour goes and 0
// where the colour below shows. Mask index = base shape (0-7) + 8 x
// rotation. Built once per scale and kept by the area's renderer, so that a
// partial tile is one pattern fill.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

class Pix2D;

class MapShapeMasks {
public:
    static constexpr int32_t MASK_COUNT = 32;
    // The highest overlay shape that has a mask.
    static constexpr int32_t MAX_SHAPE = 11;

    explicit MapShapeMasks(int32_t n = 0) : m_size(n) {}

    // Builds the masks for the size given at construction; a set that
    // already holds masks is left as it is.
    void Build();
    // Fills the tile rectangle through the mask of the shape and rotation:
    // `colour0` where the mask is 0, `colour1` where it is 255, blended (a
    // colour of alpha 0 leaves the pixel). Nothing for shape 0, an empty set,
    // or a shape without a mask (callers paint those themselves).
    void Draw(int32_t left, int32_t top, int32_t width, int32_t height, uint32_t colour0, uint32_t colour1,
              int32_t shape, int32_t rotation, Pix2D& pix) const;
    // One tile of the set's size at `pOut` (rows `stride` pixels apart, all
    // inside the target) through mask `index` (MaskIndex, valid): `overlay`
    // where the mask is set, elsewhere `below`, or with `keepBelow` the
    // pixel as it is. For opaque colours this is what Draw gives (a clear
    // colour below with keepBelow), without its clipping. Nothing before
    // Build.
    void FillTile(int32_t index, uint32_t* pOut, uint64_t stride, uint32_t below, uint32_t overlay,
                  bool keepBelow) const;

    // The mask index of an overlay shape (1-11) and rotation, or -1 for a
    // shape without a mask.
    static int32_t MaskIndex(int32_t shape, int32_t rotation);
    int32_t GetSize() const { return m_size; }
    bool IsBuilt() const { return !m_masks.empty(); }
    // Mask `index`, n x n bytes; empty before Build or outside the set.
    const vmk::vector<uint8_t>& GetMask(int32_t index) const;

private:
    int32_t m_size;
    vmk::vector<vmk::vector<uint8_t>> m_masks;
    // The same masks a pixel wide (all bits set where the byte is 255), so
    // that a tile is filled with plain bit operations.
    vmk::vector<vmk::vector<uint32_t>> m_pixelMasks;
};

} // namespace zun::tidemark
