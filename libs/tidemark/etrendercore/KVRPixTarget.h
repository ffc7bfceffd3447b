#pragma once
// The drawing target of the game view: the canvas the interface is drawn
// into, where it lies on the screen, and the conversions between screen and
// canvas points. The canvas covers canvas width x height pixels and is shown
// scaled to the screen size with its top-left corner at the canvas offset
// (screen pixels).
//
// Two UI targets: the render side shows one while the logic thread draws
// the other, and they change at each frame hand-off (Flip). The interface
// redraws only what changed on some frames (message boxes), so the target a
// frame starts with holds a copy of the last frame's pixels, never those of
// the frame before it. Logic thread only.
//
// What a frame changed is found by comparing the two targets in blocks
// (FindChanges): the render side then uploads and composites only those
// areas, and the next Flip copies only them. With the 2D surface's write
// record, bands the frame did not write are not compared at all, and the
// target keeps which of its bands are all 0 (for the surface's Clear and
// for bands a frame only cleared).

#include "libs/tidemark/etrendercore/ETFrameData.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zun::tidemark {

class KVRPixTarget {
public:
    KVRPixTarget() = default;

    // A new canvas size: both targets become cleared pixels of that size
    // (none for a size of 0 or less).
    void SetCanvasSize(int32_t width, int32_t height);
    void SetScreenSize(int32_t width, int32_t height);
    void SetCanvasOffset(int32_t x, int32_t y);

    int32_t GetCanvasWidth() const { return m_canvasWidth; }
    int32_t GetCanvasHeight() const { return m_canvasHeight; }
    int32_t GetScreenWidth() const { return m_screenWidth; }
    int32_t GetScreenHeight() const { return m_screenHeight; }
    int32_t GetCanvasOffsetX() const { return m_offsetX; }
    int32_t GetCanvasOffsetY() const { return m_offsetY; }

    // The target drawn this frame.
    const SharedPixels& GetCurrent() const { return m_targets[m_current]; }
    // Blocks of the comparison: BLOCK_WIDTH pixels of BAND_HEIGHT rows. A
    // frame that changed more than MAX_CHANGES rectangles lists their
    // bounding rectangle alone.
    static constexpr int32_t BLOCK_WIDTH = 64;
    // The bands of the 2D surface's write record.
    static constexpr int32_t BAND_HEIGHT = Pix2D::WRITE_BAND_ROWS;
    static constexpr size_t MAX_CHANGES = 32;

    // The current target goes to the render side; the other becomes current,
    // holding a copy of its pixels. With `pChanges`, what FindChanges gave
    // for the target handed over now (nothing drawn since): the other target
    // holds the frame handed over before it, so only those areas are copied.
    void Flip(const std::vector<ETCanvasRect>* pChanges = nullptr);
    // The areas where the current target differs from the one the last Flip
    // handed over, as rectangles of whole blocks (clipped to the canvas),
    // merged along a band and down the bands; empty when nothing differs.
    // False, with no list, before the first Flip after a new canvas size
    // (both targets are new): everything changed. One pass over both
    // targets, but for the bands that `record` (the write record of the 2D
    // surface since the current target was bound with GetZeroBands; empty:
    // every band written) shows kept, or only cleared where the other target
    // is all 0 too.
    bool FindChanges(std::vector<ETCanvasRect>& changes, std::span<const uint8_t> record = {});
    // A byte a band of the current target: not 0 where the band is known to
    // be all 0 pixels (as of the last FindChanges or Flip).
    std::span<const uint8_t> GetZeroBands() const { return m_zeroBands[m_current]; }

    // A screen point in canvas pixels: minus the canvas offset, times canvas
    // size / screen size per axis, rounded half away from zero. A canvas
    // size of 0 gives 0; a screen size of 0 (not known yet) is taken as the
    // canvas size, one screen pixel per canvas pixel.
    void ScreenToCanvas(int32_t screenX, int32_t screenY, int32_t& canvasX, int32_t& canvasY) const;
    // A canvas distance or size in screen pixels: times screen size / canvas
    // size per axis, rounded half away from zero, without the offset (a
    // screen size of 0 taken as the canvas size).
    void CanvasSizeToScreen(int32_t canvasX, int32_t canvasY, int32_t& screenX, int32_t& screenY) const;

    // value x numerator / denominator, rounded half away from zero and
    // saturated to 32 bits; 0 when the denominator is 0 or less.
    static int32_t ScaleRounded(int64_t value, int64_t numerator, int64_t denominator);

private:
    SharedPixels m_targets[2];
    uint32_t m_current = 0;
    // The other target holds the pixels a Flip handed over.
    bool m_shownHandedOver = false;
    // FindChanges' marks of one band, a byte a block.
    std::vector<uint8_t> m_bandMarks;
    // Each target's bands known to be all 0 (a byte a band, not 0: zero).
    std::vector<uint8_t> m_zeroBands[2];
    int32_t m_canvasWidth = 0;
    int32_t m_canvasHeight = 0;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
};

} // namespace zun::tidemark
