#pragma once
// The sky box's colour, faded instead of jumping: a colour of four floats
// (red, green, blue, alpha in 0..1) moves to a new target over the fade
// duration, and Apply hands the colour of the moment to the drawing toolkit
// for the next frame. Times given to it are nanoseconds of the steady clock.
// The client's drawing state (ClientDrawing) holds one; the title states and
// the fixed-canvas update clear it. Logic thread only.

#include "projects/etclient/drawing/FadeChannel.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class KVRPixToolkit;
}

class SkyboxColourFade {
public:
    static constexpr uint32_t FADE_MS = 600;
    using Colour = FadeChannel<4>::Value;

    void SetToolkit(tidemark::KVRPixToolkit* pToolkit) { m_pToolkit = pToolkit; }
    // Off: the colour becomes (0, 0, 0, 0) at once. Either way the toolkit
    // learns the flag.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    // Fades to (red, green, blue) of 0..255, opaque.
    void SetColour(uint64_t nowNs, float red, float green, float blue);
    // Whether the colour of the moment differs from (red, green, blue) of
    // 0..255 (alpha not compared).
    bool DiffersFrom(uint64_t nowNs, float red, float green, float blue) const;
    void Apply(uint64_t nowNs);
    // The colour shows no sky at once: target (0, 0, 0, 0), no fade.
    void Clear();

    Colour GetColour(uint64_t nowNs) const { return m_colour.At(nowNs / NS_PER_MS); }
    void SetFadeDuration(uint32_t durationMs) { m_fadeMs = durationMs; }

private:
    static constexpr uint64_t NS_PER_MS = 1000000;
    static constexpr float BYTE_TO_UNIT = 0.003921569f;

    bool m_enabled = false;
    tidemark::KVRPixToolkit* m_pToolkit = nullptr;
    FadeChannel<4> m_colour;
    uint32_t m_fadeMs = FADE_MS;
};

} // namespace zun
