#pragma once
// The game's 16-bit HSL colours (hue in bits 10 to 15, saturation in bits 7
// to 9, lightness in bits 0 to 6) and 24-bit RGB (0x00RRGGBB): conversions,
// blends and tints. HSL to RGB goes through one process-wide table whose
// brightness exponent is drawn at random once per run.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zun {

class ColourUtils {
public:
    // The table's entry; the first call builds the table.
    static uint32_t HSLToRGB(uint16_t hsl);
    static uint16_t RGBToHSL(uint32_t rgb);
    // Lightness x factor / 128, at most 127; hue and saturation kept.
    static uint16_t ScaleLightness(uint16_t hsl, uint32_t factor);
    // Moves each field with a target (-1 keeps it) by amount / 128 of the way.
    static uint16_t BlendHSL(uint16_t hsl, int32_t hue, int32_t saturation, int32_t lightness, int32_t amount);
    // Blends towards the grey of `level` by amount / 256, then scales each
    // channel by (256 + brightness) / 256 within 0 to 255.
    static uint32_t TintRGB(uint32_t rgb, int32_t level, int32_t amount, int32_t brightness);

    // Floating-point colours, every component in 0 to 1.
    static void RGBToHSLFloat(float red, float green, float blue, float& hue, float& saturation, float& lightness);
    static void HSLToRGBFloat(float hue, float saturation, float lightness, float& red, float& green, float& blue);

    // One table entry for a given brightness exponent.
    static uint32_t ComputeHSLToRGB(uint16_t hsl, float exponent);
    // The exponent of this run's table (0 before it is built).
    static float GetBrightnessExponent() { return m_brightnessExponent.load(std::memory_order_acquire); }

private:
    static void BuildTable();

    static inline std::atomic<const uint32_t*> m_HSLToRGB{nullptr};
    static inline std::atomic<float> m_brightnessExponent{0.0f};
    static inline std::once_flag m_buildOnce;
};

} // namespace zun
