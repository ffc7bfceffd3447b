#pragma once
// Composing a colour at an opacity over an ARGB pixel: the rule both the 2D
// surface and the software 3D rasteriser write by (docs/2d-drawing.md).

#include <cstdint>

namespace zun::tidemark {

// v / 255 rounded, exact for 0 <= v <= 255 x 255.
inline uint32_t BlendDiv255(uint32_t v)
{
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// The alpha a pixel stands for: its top byte, or opaque for a non-zero
// pixel whose top byte is 0.
inline uint32_t BlendPixelAlpha(uint32_t pixel)
{
    const uint32_t alpha = pixel >> 24;
    return alpha != 0 ? alpha : (pixel != 0 ? 255 : 0);
}

// `rgb` at opacity `alpha` (1..254) over `destination`.
inline uint32_t BlendCompose(uint32_t destination, uint32_t rgb, uint32_t alpha)
{
    rgb &= 0xFFFFFF;
    if (destination == 0) {
        return (alpha << 24) | rgb;
    }
    const uint32_t inverse = 255 - alpha;
    const uint32_t destinationAlpha = BlendPixelAlpha(destination);
    if (destinationAlpha == 255) {
        const uint32_t red = BlendDiv255(((rgb >> 16) & 0xFF) * alpha + ((destination >> 16) & 0xFF) * inverse);
        const uint32_t green = BlendDiv255(((rgb >> 8) & 0xFF) * alpha + ((destination >> 8) & 0xFF) * inverse);
        const uint32_t blue = BlendDiv255((rgb & 0xFF) * alpha + (destination & 0xFF) * inverse);
        return 0xFF000000u | (red << 16) | (green << 8) | blue;
    }
    // Both partly transparent: the colours weigh by how much each shows.
    const uint32_t below = BlendDiv255(destinationAlpha * inverse);
    const uint32_t outAlpha = alpha + below;
    auto channel = [&](uint32_t shift) {
        const uint32_t value = ((rgb >> shift) & 0xFF) * alpha + ((destination >> shift) & 0xFF) * below;
        return (value + outAlpha / 2) / outAlpha;
    };
    return (outAlpha << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

} // namespace zun::tidemark
