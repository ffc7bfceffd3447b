#pragma once
// The two animated flames at the sides of the title: one procedural fire of
// 128 x 256 cells, risen and cooled through a cooling map that carries a
// rune's dark shape, fed with new bottom rows and sparks, blurred, and
// drawn twice a frame through a palette that now and then fades to green
// or blue and back. All random numbers come from the engine's shared
// generator. Buffers are inline (about half a MiB: make it on the heap);
// nothing is allocated per frame. Logic thread.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::tidemark {
class IndexedSprite;
class Pix2D;
} // namespace zun::tidemark

namespace zun {

class TitleFlames {
public:
    static constexpr int32_t WIDTH = 128;
    static constexpr int32_t HEIGHT = 256;
    static constexpr int32_t CELLS = WIDTH * HEIGHT;
    static constexpr int32_t RUNES = 12;
    static constexpr int32_t FADE_START = 1024;

    // Palettes, buffers and a cooling map without a rune.
    void Init();
    // The "runes" sprites; indices past the set, or empty ones, imprint
    // nothing.
    void SetRunes(vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> runes) { m_runes = std::move(runes); }
    // The cooling map afresh, with rune `rune` (-1: none).
    void BuildCooling(int32_t rune);
    // `ticks` (1-255) of the fire; `clientTick` decides the blur's width.
    void Advance(int32_t ticks, int32_t clientTick);
    // The fire with its left edge at x.
    void Draw(int32_t x, tidemark::Pix2D& surface);
    // The callers' rule: advance by the ticks since the last call (none
    // after a gap above 255), then draw.
    void AdvanceAndDraw(int32_t clientTick, int32_t x, tidemark::Pix2D& surface);
    // The title's assets went: the flames stay, their ring and sparks
    // start again.
    void Rest()
    {
        m_ringPos = 0;
        m_sparkTicks = 0;
    }

    const std::array<int32_t, CELLS>& GetFire() const { return m_fire; }
    const std::array<int32_t, CELLS>& GetCooling() const { return m_cooling; }
    const std::array<uint32_t, 256>& GetPalette() const { return m_palette; }
    int32_t GetGreenFade() const { return m_greenFade; }
    int32_t GetBlueFade() const { return m_blueFade; }
    void SetFades(int32_t green, int32_t blue)
    {
        m_greenFade = green;
        m_blueFade = blue;
    }

private:
    void BlendPalette();
    void Blur(int32_t radius);

    vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> m_runes;
    int32_t m_phase = 0;
    std::array<int32_t, HEIGHT> m_rowOffset{};
    std::array<uint32_t, 256> m_palette{};
    std::array<uint32_t, 256> m_fireColours{};
    std::array<uint32_t, 256> m_greenColours{};
    std::array<uint32_t, 256> m_blueColours{};
    int32_t m_greenFade = 0;
    int32_t m_blueFade = 0;
    std::array<int32_t, CELLS> m_fire{};
    std::array<int32_t, CELLS> m_blurTemp{};
    std::array<int32_t, CELLS> m_cooling{};
    std::array<int32_t, CELLS> m_coolingTemp{};
    int32_t m_ringPos = 0;
    int32_t m_sparkTicks = 0;
    int32_t m_lastTick = 0;
};

} // namespace zun
