// Keyframe curves: a decoded curve evaluates at rising times through one
// cache, and at times outside its keys, far away and not finite, without
// recursing or reading past its keys.

#include "fuzz/FuzzCheck.h"
#include "libs/graphics/kestrel7/animation/AnimKeyCurve.h"

#include <cmath>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    zun::CheckedPacket packet(pData, size);
    // Curves follow one another in a keyframe file: read them until one
    // fails or the bytes end.
    while (packet.GetRemaining() > 0) {
        zun::graphics::AnimKeyCurve curve;
        const char* pReason = nullptr;
        if (!curve.Decode(packet, &pReason)) {
            Check(pReason != nullptr && !curve.HasKeys());
            return 0;
        }
        zun::graphics::AnimKeyCurveCache cache;
        if (curve.HasKeys()) {
            for (float t = curve.FirstTime() - 2.0f; t <= curve.LastTime() + 2.0f && t < curve.FirstTime() + 24.0f;
                 t += 0.37f) {
                curve.Evaluate(cache, t);
            }
        }
        const float infinity = std::numeric_limits<float>::infinity();
        for (const float t : {-1e30f, -70000.5f, -0.25f, 1e30f, infinity, -infinity, std::nanf("")}) {
            curve.Evaluate(cache, t);
            Check(cache.segment < int32_t(curve.m_keys.size()));
        }
    }
    return 0;
}
