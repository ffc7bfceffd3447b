#pragma once
// Small functions the world map draws and picks with: the map colour of a
// floor overlay, HSL fractions to packed RGB, PNG bytes to a shared pixel
// array, and the hit test of a placed map element. They keep no state.

#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"

#include <cstdint>
#include <span>

namespace zun::tidemark {

class TextureSet;

// The 32-bit pixels of a decoded image, shared with it.
struct SharedPixelArray {
    uint64_t m_count = 0;
    SharedPixels m_pixels;
};

// A map element placed on the world map, as the hit test sees it.
class PlacedMapElement {
public:
    virtual ~PlacedMapElement() = default;
    virtual int32_t GetElementTypeId() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
};

// The map colour (ARGB) of floor overlay `overlayId`: its secondary colour,
// else its texture's average colour through the palette, else its colour
// through the palette; `defaultColour` for no overlay, no colour, a texture
// without a texture set, or an average colour that marks no colour.
uint32_t GetOverlayMapColour(int32_t overlayId, uint32_t defaultColour, TextureSet* pTextures);
// The map colour (ARGB) of a texture's average colour as a texture set
// gives it: a 16-bit HSL value through the palette (its lightness scaled
// by three quarters, at least 2), the dark palette entry for the marker -1,
// `defaultColour` for the marker -2.
uint32_t TextureAverageMapColour(int32_t average, uint32_t defaultColour);
// Packs HSL fractions (each clamped to 0..1, NaN as 0) into 256-step RGB
// channels; a channel of exactly 1.0 gives 256 and carries into the next.
int32_t HslFractionsToRgb(double hue, double saturation, double lightness);
// The pixels of a PNG file; an empty array for no bytes or bytes that do
// not decode (warned).
SharedPixelArray DecodePngPixels(const uint8_t* pBytes, size_t size);
// Whether the point lies on the element by its type's alignments; never for
// a negative or unknown type.
bool MapElementHitTest(const PlacedMapElement& element, int32_t px, int32_t py);

} // namespace zun::tidemark
