#pragma once
// A floor colour in the game's hue, saturation and lightness scale, as the
// floor types derive it once after decoding and the scene build and world
// map read it. All arithmetic is in doubles, in the order given, so that
// the truncations match the content's look exactly.

#include <cstdint>

namespace zun::tidemark {

struct FloorColour {
    // Hue in sixths of the circle, -1 to 5 (not wrapped), and the fractions.
    double hue = 0;
    double saturationFraction = 0;
    double lightnessFraction = 0;
    // 0 to 255.
    int32_t saturation = 0;
    int32_t lightness = 0;

    // The components of a 24-bit RGB colour (red in bits 16 to 23).
    static FloorColour FromRgb(int32_t colour);

    // The overlay hue: hue x 256 / 6 truncated; negative between magenta
    // and red.
    int32_t OverlayHue() const;
    // The underlay's blend weight, at least 1, and its hue times that weight.
    int32_t HueWeight() const;
    int32_t WeightedHue() const;
};

} // namespace zun::tidemark
