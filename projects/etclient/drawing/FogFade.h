#pragma once
// The world view's fog, faded instead of jumping: the intensity and the
// distance each move to a new target over the fade duration, and Apply hands
// the values of the moment to the drawing toolkit for the next frame. The
// client's drawing state (ClientDrawing) holds one; the world view sets its
// targets from the tile under the local player and the console sets them by
// hand. Logic thread only.

#include "projects/etclient/drawing/FadeChannel.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class KVRPixToolkit;
}

class FogFade {
public:
    static constexpr float DEFAULT_DISTANCE = 7.0f;
    static constexpr int32_t DISTANCE_BIAS = 10;
    static constexpr uint32_t FADE_MS = 600;

    FogFade();

    // The toolkit Apply writes to (the loading stage sets it; null: none).
    void SetToolkit(tidemark::KVRPixToolkit* pToolkit) { m_pToolkit = pToolkit; }
    // Fades the intensity to `value` x 0.00001.
    void SetIntensity(int32_t value, uint64_t nowMs);
    void SetDistance(int32_t value, uint64_t nowMs);
    // Fades the intensity to the one that suits the fog distance of the
    // moment and the draw distance.
    void SetIntensityForDistance(int32_t drawDistance, uint64_t nowMs);
    void Apply(uint64_t nowMs);

    float GetIntensity(uint64_t nowMs) const { return m_intensity.At(nowMs)[0]; }
    float GetDistance(uint64_t nowMs) const { return m_distance.At(nowMs)[0]; }
    // Where the fades are heading.
    float GetTargetIntensity() const { return m_intensity.m_target[0]; }
    float GetTargetDistance() const { return m_distance.m_target[0]; }
    void SetFadeDuration(uint32_t durationMs) { m_fadeMs = durationMs; }

private:
    tidemark::KVRPixToolkit* m_pToolkit = nullptr;
    FadeChannel<1> m_distance;
    FadeChannel<1> m_intensity;
    int32_t m_distanceBias = DISTANCE_BIAS;
    uint32_t m_fadeMs = FADE_MS;
};

} // namespace zun
