#include "libs/tidemark/sv2lib/worldmap/WorldMapFunctions.h"

#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/DecodePngToPixMap.h"
#include "libs/tidemark/quorl3/graphics/TextureSet.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorOverlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"

#include <cmath>

namespace zun::tidemark {

namespace {

constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr int32_t NO_COLOUR = 0xFF00FF;
// Average colours that are markers, not colours.
constexpr int32_t AVERAGE_DARK = -1;
constexpr int32_t AVERAGE_NONE = -2;
constexpr int32_t DARK_PALETTE_INDEX = 31;

// The palette index of a 16-bit HSL colour with its lightness scaled by
// three quarters (at least 2).
uint32_t MapPaletteIndex(int32_t hsl)
{
    int32_t lightness = ((hsl & 0x7F) * 3) >> 2;
    if (lightness < 2) {
        lightness = 2;
    }
    return static_cast<uint32_t>((hsl & 0xFF80) | lightness);
}

uint32_t PaletteColour(uint32_t index)
{
    return ColourPalette::GetTable()[index & (ColourPalette::SIZE - 1)] | OPAQUE;
}

double ClampFraction(double value)
{
    if (!(value >= 0.0)) {
        return 0.0;
    }
    return value > 1.0 ? 1.0 : value;
}

double HueChannel(double t, double p, double q)
{
    if (6.0 * t < 1.0) {
        return p + (q - p) * 6.0 * t;
    }
    if (2.0 * t < 1.0) {
        return q;
    }
    if (3.0 * t < 2.0) {
        return p + (q - p) * (4.0 - 6.0 * t);
    }
    return p;
}

// Whether `point` lies on a span of `size` at `origin` by an alignment, as
// the element's sprite is drawn there: 0 reaches right (down) of the
// origin, 1 is centred, 2 reaches left (up); any other code does not test.
bool WithinSpan(int32_t alignment, int64_t origin, int64_t size, int64_t point)
{
    switch (alignment) {
    case 0:
        return origin <= point && point < origin + size;
    case 1:
        return origin - size / 2 <= point && point <= origin + size / 2;
    case 2:
        return origin - size <= point && point < origin;
    default:
        return true;
    }
}

} // namespace

uint32_t GetOverlayMapColour(int32_t overlayId, uint32_t defaultColour, TextureSet* pTextures)
{
    const FloorOverlayType* pOverlay = FloorOverlayType::Get(overlayId);
    if (pOverlay == nullptr) {
        return defaultColour;
    }
    if (pOverlay->secondaryColour >= 0) {
        return static_cast<uint32_t>(pOverlay->secondaryColour) | OPAQUE;
    }
    if (pOverlay->texture >= 0) {
        if (pTextures == nullptr) {
            return defaultColour;
        }
        return TextureAverageMapColour(pTextures->GetAverageColour(pOverlay->texture), defaultColour);
    }
    if (pOverlay->colour == NO_COLOUR) {
        return defaultColour;
    }
    int32_t saturation = pOverlay->saturation;
    const int32_t lightness = pOverlay->lightness;
    for (const int32_t threshold : {179, 192, 217, 243}) {
        if (lightness > threshold) {
            saturation /= 2;
        }
    }
    const int32_t hsl = ((pOverlay->hue / 4) << 10) + ((saturation / 32) << 7) + lightness / 2;
    return PaletteColour(MapPaletteIndex(hsl));
}

uint32_t TextureAverageMapColour(int32_t average, uint32_t defaultColour)
{
    if (average == AVERAGE_DARK) {
        return PaletteColour(DARK_PALETTE_INDEX);
    }
    // The index mapping would send this marker far past the palette.
    if (average == AVERAGE_NONE) {
        return defaultColour;
    }
    return PaletteColour(MapPaletteIndex(average));
}

int32_t HslFractionsToRgb(double hue, double saturation, double lightness)
{
    const double h = ClampFraction(hue);
    const double s = ClampFraction(saturation);
    const double l = ClampFraction(lightness);
    double r = l;
    double g = l;
    double b = l;
    if (s != 0.0) {
        const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
        const double p = 2.0 * l - q;
        double tr = h + 1.0 / 3.0;
        if (tr > 1.0) {
            tr -= 1.0;
        }
        double tb = h - 1.0 / 3.0;
        if (tb < 0.0) {
            tb += 1.0;
        }
        r = HueChannel(tr, p, q);
        g = HueChannel(h, p, q);
        b = HueChannel(tb, p, q);
    }
    // Not masked: a channel of 256 carries into the one above.
    return static_cast<int32_t>(r * 256.0) * 65536 + static_cast<int32_t>(g * 256.0) * 256 +
           static_cast<int32_t>(b * 256.0);
}

SharedPixelArray DecodePngPixels(const uint8_t* pBytes, size_t size)
{
    SharedPixelArray array;
    if (pBytes == nullptr) {
        return array;
    }
    const vmk::shared_ptr<Sprite32> pImage = DecodePngToPixMap(std::span<const uint8_t>(pBytes, size));
    if (pImage == nullptr || pImage->GetPixels() == nullptr) {
        WorldMapWarn("world map image of %zu bytes is not a PNG that decodes", size);
        return array;
    }
    array.m_count = pImage->GetPixelCount();
    array.m_pixels = pImage->GetSharedPixels();
    return array;
}

bool MapElementHitTest(const PlacedMapElement& element, int32_t px, int32_t py)
{
    const int32_t typeId = element.GetElementTypeId();
    if (typeId < 0) {
        return false;
    }
    const MapElementType* pType = MapElementType::Get(typeId);
    if (pType == nullptr) {
        return false;
    }
    return WithinSpan(pType->alignX, element.m_x, element.GetWidth(), px) &&
           WithinSpan(pType->alignY, element.m_y, element.GetHeight(), py);
}

} // namespace zun::tidemark
