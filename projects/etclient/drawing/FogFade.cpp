#include "projects/etclient/drawing/FogFade.h"

#include "libs/tidemark/etrendercore/KVRPixToolkit.h"

#include <cmath>

namespace zun {

FogFade::FogFade()
{
    m_distance.m_target[0] = DEFAULT_DISTANCE;
    m_intensity.m_target[0] = 0.0f;
}

void FogFade::SetIntensity(int32_t value, uint64_t nowMs)
{
    m_intensity.FadeTo({static_cast<float>(value) * 0.00001f}, nowMs, m_fadeMs);
}

void FogFade::SetDistance(int32_t value, uint64_t nowMs)
{
    m_distance.FadeTo({static_cast<float>(value)}, nowMs, m_fadeMs);
}

void FogFade::SetIntensityForDistance(int32_t drawDistance, uint64_t nowMs)
{
    const float distance = GetDistance(nowMs);
    // 0.074 / distance / (bias + draw distance), in the float and double
    // steps the renderer's fog was tuned with. A distance of 0 gives no fog
    // rather than an infinite one.
    float q = -1.0f / distance;
    q = static_cast<float>(static_cast<double>(q) * -0.07400058144377693);
    float value = q / static_cast<float>(m_distanceBias + drawDistance);
    if (!std::isfinite(value)) {
        value = 0.0f;
    }
    m_intensity.FadeTo({value}, nowMs, m_fadeMs);
}

void FogFade::Apply(uint64_t nowMs)
{
    if (m_pToolkit == nullptr) {
        return;
    }
    m_pToolkit->SetFog(GetIntensity(nowMs), static_cast<int32_t>(std::lround(GetDistance(nowMs))));
}

} // namespace zun
