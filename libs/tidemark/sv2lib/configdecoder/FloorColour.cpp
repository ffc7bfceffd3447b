#include "libs/tidemark/sv2lib/configdecoder/FloorColour.h"

#include <algorithm>

namespace zun::tidemark {

FloorColour FloorColour::FromRgb(int32_t colour)
{
    const double r = double((colour >> 16) & 0xFF) / 256.0;
    const double g = double((colour >> 8) & 0xFF) / 256.0;
    const double b = double(colour & 0xFF) / 256.0;
    const double min = std::min({r, g, b});
    const double max = std::max({r, g, b});
    const double sum = min + max;
    FloorColour out;
    out.lightnessFraction = sum / 2.0;
    if (min != max) {
        const double d = max - min;
        out.saturationFraction = out.lightnessFraction < 0.5 ? d / sum : d / (2.0 - sum);
        // Tested in this order, so a tie goes to red, then green.
        if (r == max) {
            out.hue = (g - b) / d;
        } else if (g == max) {
            out.hue = (b - r) / d + 2.0;
        } else {
            out.hue = (r - g) / d + 4.0;
        }
    }
    out.saturation = std::clamp(int32_t(out.saturationFraction * 256.0), 0, 255);
    out.lightness = std::clamp(int32_t(sum * 128.0), 0, 255);
    return out;
}

int32_t FloorColour::OverlayHue() const
{
    return int32_t(hue * 42.666666666666664);
}

int32_t FloorColour::HueWeight() const
{
    const double f = lightnessFraction > 0.5 ? 1.0 - lightnessFraction : lightnessFraction;
    const int32_t weight = int32_t(saturationFraction * 512.0 * f);
    return weight <= 1 ? 1 : weight;
}

int32_t FloorColour::WeightedHue() const
{
    return int32_t(hue * 0.16666666666666666 * double(HueWeight()));
}

} // namespace zun::tidemark
