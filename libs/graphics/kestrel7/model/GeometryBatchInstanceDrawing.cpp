#include "libs/graphics/kestrel7/model/GeometryBatchInstanceDrawing.h"

#include <algorithm>
#include <cmath>

namespace zun::graphics {

std::array<ModelLodSettings, ModelLodSettings::COUNT> ModelLodSettings::Defaults()
{
    return {{
        {5000.0f, 1.7f, 0.115f, 3.5f, true, 0.0f, -2},
        {12000.0f, 2.2f, 0.009f, 4.0f, false, 0.15f, 1},
        {50000.0f, 1.0f, 0.009f, 4.0f, false, 0.5f, 2},
    }};
}

std::array<ModelLodSettings, ModelLodSettings::COUNT>& ModelLodSettings::Get()
{
    static std::array<ModelLodSettings, COUNT> settings = Defaults();
    return settings;
}

GeometryDrawSettings& GeometryDrawSettings::Get()
{
    static GeometryDrawSettings settings;
    return settings;
}

int32_t SelectLodLevel(const ModelLodSettings& settings, float nearestDepth, float radius, float projectedSize,
                       int32_t numLods)
{
    constexpr int32_t MAX_LEVEL = 4;
    const float x = nearestDepth;
    int32_t n = 0;
    if (!(x <= settings.baseDistance)) {
        n = 10;
        float reach = settings.baseDistance;
        for (int32_t step = 1; step <= 9; ++step) {
            reach *= settings.distanceFactor;
            if (reach >= x) {
                n = step;
                break;
            }
        }
    }
    int32_t v = 0;
    if (radius >= x) {
        v = std::min(n, MAX_LEVEL);
    } else {
        const float s = projectedSize;
        const float g = settings.screenSizeFactor;
        int32_t m = 4;
        if (s >= settings.baseScreenSize) {
            m = 0;
        } else if (s >= settings.baseScreenSize / g) {
            m = 2;
        } else if (s >= settings.baseScreenSize / (g * g)) {
            m = 3;
        }
        const int32_t screenLevel = settings.invertScreenLevel ? 5 - m : m;
        const float blended = static_cast<float>(n) +
                              static_cast<float>(screenLevel - n) * settings.screenSizeWeight;
        v = std::min(static_cast<int32_t>(std::round(blended)), MAX_LEVEL);
    }
    const int32_t last = std::max(numLods - 1, 0);
    return std::clamp(v + settings.levelOffset, 0, last);
}

float SphereProjectedSize(const Vector3& centre, float radius, const Matrix4x4& view, const Matrix4x4& projection)
{
    const float depth = centre.x * view.m[0][2] + centre.y * view.m[1][2] + centre.z * view.m[2][2] + view.m[3][2];
    if (!(depth > 0.0f)) {
        return INFINITY;
    }
    const float size = radius * projection.m[1][1] / depth;
    return size * size;
}

uint8_t ColourSequence(const int32_t* pFirstPartTag, uint32_t instanceIndex)
{
    const int32_t tag = pFirstPartTag != nullptr ? std::min(*pFirstPartTag & 0xFF, 15) : 0;
    return static_cast<uint8_t>(tag * 16 + static_cast<int32_t>(std::min(instanceIndex, 15u)));
}

uint8_t PartSequence(const int32_t* pFirstPartTag)
{
    return pFirstPartTag != nullptr ? static_cast<uint8_t>(*pFirstPartTag & 0xFF) : uint8_t(255);
}

} // namespace zun::graphics
