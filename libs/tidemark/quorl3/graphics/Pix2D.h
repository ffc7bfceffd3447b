#pragma once
// The ported client's 2D drawing surface: software drawing into a bound
// array of 32-bit ARGB pixels, every operation clipped to the clip rectangle
// (which never extends past the buffer).
//
// Colours: operations take 24-bit RGB colours (the top byte is ignored) and
// opaque operations write alpha 0xFF, so a drawn black is 0xFF000000 and
// stays apart from the 0 of a cleared pixel (the render bridge shows the
// scene through alpha 0). Alpha variants take an opacity of 0 to 255 and
// compose over the pixel: 255 writes the colour opaque, 0 leaves the pixel,
// and over a 0 pixel the colour is written with the opacity as its alpha.
//
// Positions, sizes, radii, angles, spans and masks often come from content:
// whatever they are, nothing is written outside the clip, a width, height or
// radius of 0 or less draws nothing, angles are taken modulo a turn, and
// span and mask arrays are used only as far as they reach.
//
// Sprites draw their pixels at (x + x offset, y + y offset): their position
// is that of their full frame. Scaled drawing maps the full frame onto the
// target rectangle. A sprite pixel of 0 is transparent; one with alpha 0 is
// opaque.
//
// One surface belongs to one thread at a time (the logic thread, or the
// thread that renders an off-screen image). The surface holds a reference to
// the pixels it is bound to.
//
// The write record: an owner that compares frames (the render bridge's
// canvas) starts a record after it binds the pixels, and learns from it which
// bands of WRITE_BAND_ROWS rows the frame left as bound, only cleared, or
// wrote; every drawing operation marks the rows of its clipped area. Pixels
// handed out for writing of their own (GetPixels, GetSharedPixels) or a new
// binding end the record: with none, every band counts as written. Clear
// skips the bands it knows to be 0 already.
//
// So a caller that writes the pixels itself must take them through
// GetPixels or GetSharedPixels in every frame it writes: a pointer kept from
// an earlier frame writes past the record, and its changes are neither
// compared nor cleared. Builds with debug checks (ZUN_DEBUG_CHECKS: the
// sanitizer builds, CI's among them, and Debug builds) catch such a writer:
// Clear reads every band it skips and stops the program at a non-zero
// pixel, and the canvas (KVRPixTarget) re-reads the bands it does not
// compare.

#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/vmk/DebugChecks.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zun::tidemark {

class IndexedSprite;
class Sprite32;

class Pix2D {
public:
    // Clip rectangles that SaveClip keeps; deeper saves are counted so that
    // saves and restores stay paired, but restore nothing.
    static constexpr int32_t CLIP_STACK_DEPTH = 32;

    Pix2D() = default;
    virtual ~Pix2D() = default;
    Pix2D(const Pix2D&) = delete;
    Pix2D& operator=(const Pix2D&) = delete;

    // Binds width x height pixels of `pixels` (which must hold at least that
    // many) and resets the clip to all of them. An empty array or a size of 0
    // binds nothing. Ends the write record.
    void SetBuffer(SharedPixels pixels, int32_t width, int32_t height);
    // Zeroes every pixel of the buffer, whatever the clip.
    void Clear();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The bound array (row by row, width pixels each); null when unbound.
    // Writable pixels may be written anywhere: they end the write record.
    uint32_t* GetPixels()
    {
        m_recording = false;
        return m_pData;
    }
    const uint32_t* GetPixels() const { return m_pData; }
    const SharedPixels& GetSharedPixels() const
    {
        m_recording = false;
        return m_pixels;
    }
    // The bound array for a caller that writes rows [top, bottom) only;
    // those rows count as written.
    uint32_t* GetPixelsForRows(int32_t top, int32_t bottom)
    {
        NoteRows(top, bottom);
        return m_pData;
    }

    // The write record, by bands of WRITE_BAND_ROWS rows (the last band may
    // be shorter).
    static constexpr int32_t WRITE_BAND_ROWS = 16;
    // Whether this build verifies the bands the record lets a reader skip.
    static constexpr bool CHECKS_WRITE_RECORD = ZUN_DEBUG_CHECKS != 0;
    enum BandState : uint8_t {
        BAND_KEPT = 0,    // as bound: not written, not cleared
        BAND_CLEARED = 1, // all 0 by Clear, not written since
        BAND_WRITTEN = 2,
    };
    // Starts a record over the bound pixels, every band kept. `zeroBands`,
    // when it has a byte for every band, says which bands are all 0 as bound
    // (a byte other than 0); Clear leaves those alone while they are kept.
    void StartWriteRecord(std::span<const uint8_t> zeroBands);
    // The state of every band since the record started; empty without a
    // record.
    std::span<const uint8_t> GetWriteRecord() const;
    // The pixel at (x, y); 0 outside the buffer.
    uint32_t GetPixel(int32_t x, int32_t y) const;

    // Clip: left and top inclusive, right and bottom exclusive.
    void ResetClip();
    // Sets the clip, clamped to the buffer.
    void SetClip(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Narrows the clip to its overlap with the rectangle.
    void IntersectClip(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SaveClip();
    void RestoreClip();
    int32_t GetClipLeft() const { return m_clipLeft; }
    int32_t GetClipTop() const { return m_clipTop; }
    int32_t GetClipRight() const { return m_clipRight; }
    int32_t GetClipBottom() const { return m_clipBottom; }

    // Fills and outlines.
    virtual void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    // Tiles the n x n mask (row by row) over the rectangle from its top-left
    // corner: `colour1` where the mask byte is not 0, `colour0` elsewhere.
    // These colours are ARGB: without `blend` they are written opaque; with
    // it, alpha 255 (or a 0 pixel below) writes the colour, alpha 0 leaves
    // the pixel and other alphas compose. A mask shorter than n x n, or
    // n <= 0, draws nothing.
    virtual void FillRectPattern(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour0,
                                 uint32_t colour1, std::span<const uint8_t> mask, int32_t n, bool blend);
    virtual void HLine(int32_t x, int32_t y, int32_t length, uint32_t colour);
    virtual void VLine(int32_t x, int32_t y, int32_t length, uint32_t colour);
    // Both end points included. Along the longer axis every step draws one
    // pixel, at the exact line's other coordinate rounded half up, so a line
    // covers the same pixels whichever end it starts from.
    virtual void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
    virtual void LineAlpha(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t alpha);
    // Round shapes cover the pixels whose distance d from the centre has
    // d^2 <= radius^2; rings only those with d^2 > (radius - width)^2.
    virtual void FillCircle(int32_t x, int32_t y, int32_t radius, uint32_t colour);
    virtual void FillCircleAlpha(int32_t x, int32_t y, int32_t radius, uint32_t colour, int32_t alpha);
    void FillRectAlpha(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t alpha);
    // A vertical gradient: row i of h has each channel
    // (top x (h - 1 - i) + bottom x i) / (h - 1).
    void FillRectGradient(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t topColour,
                          uint32_t bottomColour);
    void FillRectGradientAlpha(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t topColour,
                               uint32_t bottomColour, int32_t alpha);
    // One-pixel outlines; no pixel is drawn twice.
    void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    void DrawRectAlpha(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t alpha);
    // Row i (as far as both arrays reach) fills from x + starts[i] for
    // widths[i] pixels on row y + i.
    void FillRowSpans(int32_t x, int32_t y, uint32_t colour, std::span<const int32_t> starts,
                      std::span<const int32_t> widths);
    void Ring(int32_t x, int32_t y, int32_t radius, int32_t width, uint32_t colour);
    void RingAlpha(int32_t x, int32_t y, int32_t radius, int32_t width, uint32_t colour, int32_t alpha);
    // Pies and arcs cover the pixels whose direction from the centre lies in
    // [start, start + sweep), angles in 2048ths of a turn from straight up,
    // clockwise. A sweep of 2048 or more is the whole circle.
    void FillPie(int32_t x, int32_t y, int32_t radius, int32_t start, int32_t sweep, uint32_t colour);
    void FillPieAlpha(int32_t x, int32_t y, int32_t radius, int32_t start, int32_t sweep, uint32_t colour,
                      int32_t alpha);
    void RingArc(int32_t x, int32_t y, int32_t radius, int32_t width, int32_t start, int32_t sweep,
                 uint32_t colour);
    void RingArcAlpha(int32_t x, int32_t y, int32_t radius, int32_t width, int32_t start, int32_t sweep,
                      uint32_t colour, int32_t alpha);

    // Sprites.
    // Every pixel, a 0 one as opaque black.
    virtual void DrawSpriteOpaque(const Sprite32& sprite, int32_t x, int32_t y);
    // The non-zero pixels, opaque; no blending.
    virtual void DrawSprite(const Sprite32& sprite, int32_t x, int32_t y);
    // Nearest sampling of the full frame stretched over the rectangle.
    virtual void DrawSpriteScaled(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void DrawIndexedSpriteScaled(const IndexedSprite& sprite, int32_t x, int32_t y, int32_t width,
                                         int32_t height);
    // Each target pixel is the average of the non-zero pixels of the frame
    // area it covers (none: left as it is); meant for shrinking.
    virtual void DrawSpriteScaledDown(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height);
    // Index 0 transparent; with an alpha plane the pixels blend by it.
    void DrawIndexedSprite(const IndexedSprite& sprite, int32_t x, int32_t y);
    // Blends each non-zero pixel with its own alpha times alpha / 255.
    void DrawSpriteAlpha(const Sprite32& sprite, int32_t x, int32_t y, int32_t alpha);
    void DrawSpriteScaledAlpha(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t alpha);
    // alpha >= 255 draws the sprite blended by its own alpha; below, each
    // non-zero pixel becomes colour x (255 - alpha) / 256 + pixel x alpha / 256
    // per channel, opaque.
    void DrawSpriteTinted(const Sprite32& sprite, int32_t x, int32_t y, int32_t alpha, uint32_t colour);
    // Rotation about the frame's centre, placed at (x, y); angle in 65536ths
    // of a turn (clockwise on the screen), scale 4096 = 1.0.
    void DrawSpriteRotated(const Sprite32& sprite, int32_t x, int32_t y, int32_t angle, int32_t scale);
    // Target (x + c, y + r) takes frame point (originX + c, originY + r) for
    // each row r < height covered by the span arrays and c within the row's
    // span and below width.
    void DrawSpriteMasked(const Sprite32& sprite, int32_t x, int32_t y, int32_t originX, int32_t originY,
                          int32_t width, int32_t height, std::span<const int32_t> starts,
                          std::span<const int32_t> widths);
    // The rectangle's centre shows frame point (anchorX, anchorY); the frame
    // is turned by `angle` (2048ths of a turn) and zoomed by zoom / 256; only
    // the spans of the rows are drawn.
    void DrawSpriteRotatedMasked(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t anchorX, int32_t anchorY, int32_t angle, int32_t zoom,
                                 std::span<const int32_t> starts, std::span<const int32_t> widths);
    // As the masked form over the whole rectangle, the angle in radians.
    void DrawSpriteRotatedRect(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t pivotX, int32_t pivotY, double angle, int32_t zoom);
    // Frame point (pivotX, pivotY) lands on (x, y), given in sixteenths of a
    // pixel; angle in 65536ths of a turn, scale 4096 = 1.0.
    void DrawSpriteRotatedScaled(const Sprite32& sprite, int32_t pivotX, int32_t pivotY, int32_t x, int32_t y,
                                 int32_t angle, int32_t scale);

    // A coverage mask (0 none, 255 full; fonts' glyphs): each covered pixel
    // takes the colour at coverage x alpha / 255.
    void DrawCoverage(const uint8_t* pCoverage, int32_t maskWidth, int32_t maskHeight, int32_t x, int32_t y,
                      uint32_t colour, int32_t alpha);
    // The same mask drawn opaque twice in one pass: first in `shadow` one
    // pixel right of and below (x, y), then in `colour` at (x, y); each
    // pixel ends as the two DrawCoverage calls in that order leave it.
    void DrawCoverageShadowed(const uint8_t* pCoverage, int32_t maskWidth, int32_t maskHeight, int32_t x, int32_t y,
                              uint32_t colour, uint32_t shadow);
    // A mask of full and empty pixels as one word a row (bit c: column c
    // covered; `maskWidth` at most BIT_ROW_WIDTH), drawn opaque in `colour`
    // at (x, y); with a `shadow` colour (0 or more), first in that colour
    // one pixel right of and below. The pixels end as DrawCoverage (and
    // DrawCoverageShadowed) leave them for the same mask in bytes.
    static constexpr int32_t BIT_ROW_WIDTH = 32;
    void DrawBitRows(const uint32_t* pRows, int32_t maskWidth, int32_t maskHeight, int32_t x, int32_t y,
                     uint32_t colour, int64_t shadow);

private:
    struct ClipRect {
        int32_t left;
        int32_t top;
        int32_t right;
        int32_t bottom;
    };

    // The rectangle's overlap with the clip (false when empty). Only drawing
    // asks for it: its rows count as written.
    bool ClipArea(int64_t x, int64_t y, int64_t width, int64_t height, ClipRect& out);
    // Rows [top, bottom) count as written (clamped to the buffer).
    void NoteRows(int64_t top, int64_t bottom)
    {
        if (m_recording && top < bottom) {
            NoteBands(top, bottom);
        }
    }
    void NoteBands(int64_t top, int64_t bottom);
    // Debug checks: stops the program unless the band is all 0.
    void CheckBandZero(size_t band) const;
    // The walk of the blits: clips a `width` x `height` source placed at
    // (x, y) and calls `row(first, pOut, count)` for each row inside the
    // clip, top to bottom, with the index in the source of the row's first
    // visible pixel, where it goes and how many follow. Nothing when the
    // source is clipped away.
    template <class Row>
    void ForEachClippedRow(int64_t x, int64_t y, int32_t width, int32_t height, Row&& row);
    // The same for a sprite drawn with its offsets at (x, y).
    template <class Row>
    void ForEachSpriteRow(const Sprite32& sprite, int32_t x, int32_t y, Row&& row);
    void FillArea(const ClipRect& area, uint32_t colour, int32_t alpha);
    void FillSpan(int32_t y, int64_t left, int64_t right, uint32_t colour, int32_t alpha);
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t alpha);
    void FillRound(int32_t x, int32_t y, int32_t radius, int32_t width, int32_t start, int32_t sweep,
                   uint32_t colour, int32_t alpha);
    // Draws the frame through an inverse map: target (px, py) samples frame
    // point ((base u + px x du/dx + py x du/dy) >> 16, likewise v), for the
    // target pixels of `area` that the spans allow.
    void DrawMapped(const Sprite32& sprite, const ClipRect& area, int64_t u0, int64_t v0, int64_t dudx, int64_t dvdx,
                    int64_t dudy, int64_t dvdy, int32_t spanX, int32_t spanY, std::span<const int32_t> starts,
                    std::span<const int32_t> widths, bool masked);
    void DrawSpriteBlended(const Sprite32& sprite, int32_t x, int32_t y, int32_t alpha);
    void DrawScaled(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha);

    SharedPixels m_pixels;
    uint32_t* m_pData = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_clipLeft = 0;
    int32_t m_clipTop = 0;
    int32_t m_clipRight = 0;
    int32_t m_clipBottom = 0;
    ClipRect m_savedClips[CLIP_STACK_DEPTH] = {};
    int32_t m_savedClipCount = 0;
    // The write record: a BandState a band, and whether each band was all 0
    // when the record started.
    mutable bool m_recording = false;
    std::vector<uint8_t> m_bandStates;
    std::vector<uint8_t> m_zeroAtStart;
};

} // namespace zun::tidemark
