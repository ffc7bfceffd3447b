#include "projects/etclient/titlescreen/TitleFlames.h"

#include "libs/math/Random.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"

#include <algorithm>
#include <cmath>

namespace zun {

namespace {

// One step of the shared generator; the new state.
uint32_t FlameStep()
{
    Random::Next();
    return Random::GetState();
}

// 0 to range - 1 from the top 15 bits of a step.
int32_t FlameScaled(uint32_t s, int32_t range)
{
    return static_cast<int32_t>(((s >> 15) * static_cast<uint32_t>(range)) >> 15);
}

uint32_t MixColours(uint32_t a, uint32_t weightA, uint32_t b, uint32_t weightB)
{
    const uint32_t rb = ((weightA * (a & 0xFF00FF) + weightB * (b & 0xFF00FF)) >> 8) & 0xFF00FF;
    const uint32_t g = ((weightA * (a & 0x00FF00) + weightB * (b & 0x00FF00)) >> 8) & 0x00FF00;
    return rb | g;
}

} // namespace

void TitleFlames::Init()
{
    for (uint32_t k = 0; k < 64; ++k) {
        m_fireColours[k] = 0x040000 * k;
        m_fireColours[64 + k] = 0xFF0000 + 0x000400 * k;
        m_fireColours[128 + k] = 0xFFFF00 + 0x000004 * k;
        m_fireColours[192 + k] = 0xFFFFFF;
        m_greenColours[k] = 0x000400 * k;
        m_greenColours[64 + k] = 0x00FF00 + 0x000004 * k;
        m_greenColours[128 + k] = 0x00FFFF + 0x040000 * k;
        m_greenColours[192 + k] = 0xFFFFFF;
        m_blueColours[k] = 0x000004 * k;
        m_blueColours[64 + k] = 0x0000FF + 0x040000 * k;
        m_blueColours[128 + k] = 0xFF00FF + 0x000400 * k;
        m_blueColours[192 + k] = 0xFFFFFF;
    }
    m_phase = 0;
    m_rowOffset.fill(0);
    m_palette.fill(0);
    m_greenFade = 0;
    m_blueFade = 0;
    m_fire.fill(0);
    m_blurTemp.fill(0);
    m_cooling.fill(0);
    m_coolingTemp.fill(0);
    m_ringPos = 0;
    m_sparkTicks = 0;
    m_lastTick = 0;
    BuildCooling(-1);
}

void TitleFlames::BuildCooling(int32_t rune)
{
    m_cooling.fill(0);
    for (int32_t n = 0; n < 5000; ++n) {
        const uint32_t s1 = FlameStep();
        const uint32_t s2 = FlameStep();
        m_cooling[s1 >> 15] = static_cast<int32_t>((s2 >> 22) & 0xFF);
    }
    std::array<int32_t, CELLS>* pSource = &m_cooling;
    std::array<int32_t, CELLS>* pTarget = &m_coolingTemp;
    for (int32_t pass = 0; pass < 20; ++pass) {
        const std::array<int32_t, CELLS>& source = *pSource;
        std::array<int32_t, CELLS>& target = *pTarget;
        for (int32_t y = 1; y < HEIGHT - 1; ++y) {
            for (int32_t x = 1; x < WIDTH - 1; ++x) {
                const int32_t i = y * WIDTH + x;
                target[i] = (source[i - 1] + source[i + 1] + source[i - WIDTH] + source[i + WIDTH]) / 4;
            }
        }
        std::swap(pSource, pTarget);
    }
    if (rune < 0 || static_cast<size_t>(rune) >= m_runes.size() || m_runes[static_cast<size_t>(rune)] == nullptr) {
        // A short "runes" set: this rune is left out.
        return;
    }
    const tidemark::IndexedSprite& picture = *m_runes[static_cast<size_t>(rune)];
    const uint8_t* pIndexes = picture.GetIndexes();
    const int32_t width = picture.GetWidth();
    const int32_t height = picture.GetHeight();
    if (pIndexes == nullptr || width <= 0 || height <= 0) {
        return;
    }
    for (int32_t py = 0; py < height; ++py) {
        const int64_t y = int64_t(py) + picture.GetYOffset() + 16;
        if (y < 0 || y >= HEIGHT) {
            continue;
        }
        for (int32_t px = 0; px < width; ++px) {
            const int64_t x = int64_t(px) + picture.GetXOffset() + 16;
            // Rune pixels outside the map are clipped.
            if (x < 0 || x >= WIDTH || pIndexes[size_t(py) * size_t(width) + size_t(px)] == 0) {
                continue;
            }
            m_cooling[size_t(y * WIDTH + x)] = 0;
        }
    }
}

void TitleFlames::Advance(int32_t ticks, int32_t clientTick)
{
    const int32_t a = std::clamp(ticks, 1, 255);
    // 1. The ring, and a new rune when it wraps.
    m_ringPos += WIDTH * a;
    if (m_ringPos > CELLS) {
        m_ringPos -= CELLS;
        BuildCooling(FlameScaled(FlameStep(), RUNES));
    }
    // 2. Rise and cool.
    const int32_t shift = WIDTH * a;
    for (int32_t i = 0; i + shift < CELLS; ++i) {
        const int32_t cooled = m_fire[size_t(i + shift)] - (a * m_cooling[size_t((m_ringPos + i) & (CELLS - 1))]) / 6;
        m_fire[size_t(i)] = std::max(0, cooled);
    }
    // 3. New bottom rows.
    for (int32_t y = HEIGHT - a; y < HEIGHT; ++y) {
        for (int32_t x = 0; x < WIDTH; ++x) {
            const bool lit = FlameScaled(FlameStep(), 100) < 50 && x >= 11 && x <= 117;
            m_fire[size_t(y * WIDTH + x)] = lit ? 255 : 0;
        }
    }
    // 4. Palette fades.
    if (m_greenFade > 0) {
        m_greenFade -= 4 * a;
    }
    if (m_blueFade > 0) {
        m_blueFade -= 4 * a;
    }
    if (m_greenFade <= 0 && m_blueFade <= 0) {
        const int32_t r = static_cast<int32_t>(Random::NextFloat(static_cast<float>(2000 / a)));
        if (r == 0) {
            m_greenFade = FADE_START;
        } else if (r == 1) {
            m_blueFade = FADE_START;
        }
    }
    // 5. Wobble.
    std::move(m_rowOffset.begin() + a, m_rowOffset.end(), m_rowOffset.begin());
    for (int32_t i = HEIGHT - a; i < HEIGHT; ++i) {
        const double p = m_phase;
        m_rowOffset[size_t(i)] =
            static_cast<int32_t>(std::sin(p / 14.0) * 16.0 + std::sin(p / 15.0) * 14.0 + std::sin(p / 16.0) * 12.0);
        ++m_phase;
    }
    // 6. Sparks.
    m_sparkTicks += a;
    const int32_t f = a + (clientTick & 1);
    if (f < 2) {
        return;
    }
    if (m_sparkTicks > 0) {
        for (int32_t n = 0; n < m_sparkTicks * 100; ++n) {
            const int32_t c = FlameScaled(FlameStep(), 124);
            const int32_t r = FlameScaled(FlameStep(), 128);
            m_fire[size_t((128 + r) * WIDTH + 2 + c)] = 192;
        }
        m_sparkTicks = 0;
    }
    // 7. Blur.
    Blur(f / 2);
}

void TitleFlames::Blur(int32_t radius)
{
    const int32_t window = 2 * radius + 1;
    // sum / window as a multiply: with m = floor(2^32 / window) + 1 the
    // quotient floor(sum x m / 2^32) is exact for every sum below
    // 2^32 / window, and a window's sum is at most 255 x window (cells are
    // 0 to 255, window at most 257). A division a cell was most of the blur.
    const uint64_t reciprocal = (uint64_t(1) << 32) / uint64_t(window) + 1;
    const auto divide = [reciprocal](int32_t sum) { return int32_t((uint64_t(uint32_t(sum)) * reciprocal) >> 32); };
    // Rows into the work buffer, then columns back: a running sum, cells
    // outside the buffer counting 0.
    for (int32_t y = 0; y < HEIGHT; ++y) {
        const int32_t* pRow = &m_fire[size_t(y * WIDTH)];
        int32_t* pOut = &m_blurTemp[size_t(y * WIDTH)];
        int32_t sum = 0;
        for (int32_t x = 0; x <= std::min(radius, WIDTH - 1); ++x) {
            sum += pRow[x];
        }
        for (int32_t x = 0; x < WIDTH; ++x) {
            pOut[x] = divide(sum);
            const int32_t enter = x + radius + 1;
            const int32_t leave = x - radius;
            if (enter < WIDTH) {
                sum += pRow[enter];
            }
            if (leave >= 0) {
                sum -= pRow[leave];
            }
        }
    }
    for (int32_t x = 0; x < WIDTH; ++x) {
        int32_t sum = 0;
        for (int32_t y = 0; y <= std::min(radius, HEIGHT - 1); ++y) {
            sum += m_blurTemp[size_t(y * WIDTH + x)];
        }
        for (int32_t y = 0; y < HEIGHT; ++y) {
            m_fire[size_t(y * WIDTH + x)] = divide(sum);
            const int32_t enter = y + radius + 1;
            const int32_t leave = y - radius;
            if (enter < HEIGHT) {
                sum += m_blurTemp[size_t(enter * WIDTH + x)];
            }
            if (leave >= 0) {
                sum -= m_blurTemp[size_t(leave * WIDTH + x)];
            }
        }
    }
}

void TitleFlames::BlendPalette()
{
    const auto blend = [this](int32_t fade, const std::array<uint32_t, 256>& other) {
        for (size_t i = 0; i < 256; ++i) {
            if (fade > 768) {
                m_palette[i] = MixColours(m_fireColours[i], uint32_t(fade - 768), other[i], uint32_t(1024 - fade));
            } else if (fade > 256) {
                m_palette[i] = other[i];
            } else {
                m_palette[i] = MixColours(other[i], uint32_t(fade), m_fireColours[i], uint32_t(256 - fade));
            }
        }
    };
    if (m_greenFade > 0) {
        blend(std::min(m_greenFade, FADE_START), m_greenColours);
    } else if (m_blueFade > 0) {
        blend(std::min(m_blueFade, FADE_START), m_blueColours);
    } else {
        m_palette = m_fireColours;
    }
}

void TitleFlames::Draw(int32_t x, tidemark::Pix2D& surface)
{
    BlendPalette();
    // Rows 9 to 262 at most: only those count as written.
    uint32_t* pPixels = surface.GetPixelsForRows(1 + 8, HEIGHT - 1 + 8);
    const int32_t surfaceWidth = surface.GetWidth();
    const int32_t surfaceHeight = surface.GetHeight();
    if (pPixels == nullptr) {
        return;
    }
    for (int32_t i = 1; i < HEIGHT - 1; ++i) {
        const int32_t screenY = i + 8;
        if (screenY < 0 || screenY >= surfaceHeight) {
            continue;
        }
        const int64_t rowX = int64_t(x) + m_rowOffset[size_t(i)] * (256 - i) / 256;
        // The cells that land on the surface, found once a row rather than
        // tested at each cell.
        const int64_t first = std::clamp<int64_t>(-rowX, 0, WIDTH);
        const int64_t end = std::clamp<int64_t>(int64_t(surfaceWidth) - rowX, first, WIDTH);
        uint32_t* pRow = pPixels + size_t(screenY) * size_t(surfaceWidth);
        const int32_t* pFire = &m_fire[size_t(i * WIDTH)];
        for (int64_t cx = first; cx < end; ++cx) {
            const int32_t e = pFire[cx];
            if (e <= 0) {
                continue;
            }
            const size_t screenX = size_t(rowX + cx);
            const uint32_t c = m_palette[size_t(std::min(e, 255))];
            const uint32_t w = uint32_t(std::min(e, 255));
            const uint32_t p = pRow[screenX];
            const uint32_t rb = (w * (c & 0xFF00FF) + (256 - w) * (p & 0xFF00FF)) & 0xFF00FF00u;
            const uint32_t g = (w * (c & 0x00FF00) + (256 - w) * (p & 0x00FF00)) & 0x00FF0000u;
            pRow[screenX] = ((rb | g) >> 8) | 0xFF000000u;
        }
    }
}

void TitleFlames::AdvanceAndDraw(int32_t clientTick, int32_t x, tidemark::Pix2D& surface)
{
    if (m_lastTick == 0) {
        m_lastTick = clientTick;
    }
    int32_t d = clientTick - m_lastTick;
    if (d > 255) {
        d = 0;
    }
    m_lastTick = clientTick;
    if (d >= 1) {
        Advance(d, clientTick);
    }
    Draw(x, surface);
}

} // namespace zun
