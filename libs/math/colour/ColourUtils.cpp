#include "libs/math/colour/ColourUtils.h"

#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zun {
namespace {

// Floor of a / b for b > 0; C++ division truncates towards zero.
int64_t FloorDivide(int64_t a, int64_t b)
{
    const int64_t quotient = a / b;
    return (a % b != 0 && a < 0) ? quotient - 1 : quotient;
}

float HueToChannel(float p, float q, float x)
{
    if (6.0f * x < 1.0f) {
        return p + (q - p) * 6.0f * x;
    }
    if (2.0f * x < 1.0f) {
        return q;
    }
    if (3.0f * x < 2.0f) {
        return p + (q - p) * (2.0f / 3.0f - x) * 6.0f;
    }
    return p;
}

} // namespace

uint32_t ColourUtils::ComputeHSLToRGB(uint16_t hsl, float exponent)
{
    const float h = static_cast<float>((hsl >> 10) & 63) / 64.0f + 1.0f / 128.0f;
    const float s = static_cast<float>((hsl >> 7) & 7) / 8.0f + 1.0f / 16.0f;
    const float l = static_cast<float>(hsl & 127) / 128.0f;
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;

    float red = h + 1.0f / 3.0f;
    if (red > 1.0f) {
        red -= 1.0f;
    }
    float blue = h - 1.0f / 3.0f;
    if (blue < 0.0f) {
        blue += 1.0f;
    }
    const float channels[3] = {HueToChannel(p, q, red), HueToChannel(p, q, h), HueToChannel(p, q, blue)};
    uint32_t rgb = 0;
    for (const float value : channels) {
        const auto byte = static_cast<uint32_t>(std::floor(256.0f * std::pow(value, exponent)));
        rgb = rgb << 8 | std::min(byte, 255u);
    }
    return rgb & 0xFFFFFF;
}

void ColourUtils::BuildTable()
{
    ZUN_ASSERT(!m_HSLToRGB);
    const float exponent = 0.685f + static_cast<float>(rand()) * 1.3969838e-11f;
    // Kept for the life of the process.
    auto* table = new uint32_t[65536];
    for (uint32_t c = 0; c < 65536; ++c) {
        table[c] = ComputeHSLToRGB(static_cast<uint16_t>(c), exponent);
    }
    m_brightnessExponent.store(exponent, std::memory_order_release);
    m_HSLToRGB.store(table, std::memory_order_release);
}

uint32_t ColourUtils::HSLToRGB(uint16_t hsl)
{
    const uint32_t* table = m_HSLToRGB.load(std::memory_order_acquire);
    if (table == nullptr) [[unlikely]] {
        std::call_once(m_buildOnce, BuildTable);
        ZUN_ASSERT(m_HSLToRGB != nullptr);
        table = m_HSLToRGB.load(std::memory_order_acquire);
    }
    return table[hsl];
}

uint16_t ColourUtils::RGBToHSL(uint32_t rgb)
{
    const float r = static_cast<float>((rgb >> 16) & 0xFF) / 256.0f;
    const float g = static_cast<float>((rgb >> 8) & 0xFF) / 256.0f;
    const float b = static_cast<float>(rgb & 0xFF) / 256.0f;
    const float lowest = std::min({r, g, b});
    const float highest = std::max({r, g, b});
    const float sum = lowest + highest;

    float hue = 0.0f;
    float saturation = 0.0f;
    if (lowest != highest) {
        const float d = highest - lowest;
        saturation = sum / 2.0f < 0.5f ? d / sum : d / (2.0f - sum);
        if (r == highest) {
            hue = (g - b) / d; // negative when blue exceeds green
        } else if (g == highest) {
            hue = (b - r) / d + 2.0f;
        } else {
            hue = (r - g) / d + 4.0f;
        }
    }

    int32_t s8 = std::min(static_cast<int32_t>(std::floor(saturation * 256.0f)), 255);
    const int32_t l8 = std::clamp(static_cast<int32_t>(std::floor(sum * 128.0f)), 0, 255);
    // Masking wraps a negative hue into 0 to 255.
    const int32_t h8 = static_cast<int32_t>(std::floor(hue * 42.666668f)) & 0xFF;

    if (l8 > 243) {
        s8 >>= 4;
    } else if (l8 > 217) {
        s8 >>= 3;
    } else if (l8 > 192) {
        s8 >>= 2;
    } else if (l8 > 179) {
        s8 >>= 1;
    }
    return static_cast<uint16_t>(((h8 >> 2) << 10) | ((s8 >> 5) << 7) | (l8 >> 1));
}

uint16_t ColourUtils::ScaleLightness(uint16_t hsl, uint32_t factor)
{
    const uint64_t lightness = std::min<uint64_t>((uint64_t{hsl & 127u} * factor) >> 7, 127);
    return static_cast<uint16_t>((hsl & 0xFF80u) | lightness);
}

uint16_t ColourUtils::BlendHSL(uint16_t hsl, int32_t hue, int32_t saturation, int32_t lightness, int32_t amount)
{
    int32_t fields[3] = {(hsl >> 10) & 63, (hsl >> 7) & 7, hsl & 127};
    const int32_t targets[3] = {hue, saturation, lightness};
    for (int i = 0; i < 3; ++i) {
        if (targets[i] != -1) {
            fields[i] += static_cast<int32_t>(FloorDivide((int64_t{targets[i]} - fields[i]) * amount, 128));
        }
    }
    return static_cast<uint16_t>((fields[0] << 10) | (fields[1] << 7) | fields[2]);
}

uint32_t ColourUtils::TintRGB(uint32_t rgb, int32_t level, int32_t amount, int32_t brightness)
{
    int64_t channels[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    if (amount != 0) {
        const int64_t grey = level < 0 ? 0 : level > 127 ? 255 : 2 * level;
        for (int64_t& channel : channels) {
            channel = amount == 256 ? grey : (channel * (256 - amount) + grey * amount) >> 8;
        }
    }
    if (brightness != 0) {
        // A brightness below -256 would make the factor negative.
        for (int64_t& channel : channels) {
            channel = std::clamp<int64_t>(channel * (256 + int64_t{brightness}), 0, 0xFFFF) >> 8;
        }
    }
    return static_cast<uint32_t>(channels[0] << 16 | channels[1] << 8 | channels[2]);
}

void ColourUtils::RGBToHSLFloat(float red, float green, float blue, float& hue, float& saturation, float& lightness)
{
    const float highest = std::max({red, green, blue});
    const float lowest = std::min({red, green, blue});
    lightness = (highest + lowest) / 2.0f;
    if (highest == lowest) {
        hue = 0.0f;
        saturation = 0.0f;
    } else {
        const float d = highest - lowest;
        saturation = lightness > 0.5f ? d / (2.0f - highest - lowest) : d / (highest + lowest);
        if (red == highest) {
            hue = (green - blue) / d + (green < blue ? 6.0f : 0.0f);
        } else if (green == highest) {
            hue = (blue - red) / d + 2.0f;
        } else {
            hue = (red - green) / d + 4.0f;
        }
        hue /= 6.0f;
    }
    hue = std::clamp(hue, 0.0f, 1.0f);
    saturation = std::clamp(saturation, 0.0f, 1.0f);
    lightness = std::clamp(lightness, 0.0f, 1.0f);
}

void ColourUtils::HSLToRGBFloat(float hue, float saturation, float lightness, float& red, float& green, float& blue)
{
    if (saturation == 0.0f) {
        red = green = blue = lightness;
        return;
    }
    const float q = lightness < 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    auto channel = [p, q](float x) {
        if (x < 0.0f) {
            x += 1.0f;
        }
        if (x > 1.0f) {
            x -= 1.0f;
        }
        if (x < 1.0f / 6.0f) {
            return p + (q - p) * 6.0f * x;
        }
        if (x < 0.5f) {
            return q;
        }
        if (x < 2.0f / 3.0f) {
            return p + (q - p) * (2.0f / 3.0f - x) * 6.0f;
        }
        return p;
    };
    red = channel(hue + 1.0f / 3.0f);
    green = channel(hue);
    blue = channel(hue - 1.0f / 3.0f);
}

} // namespace zun
