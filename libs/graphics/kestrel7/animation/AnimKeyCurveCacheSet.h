#pragma once
// The curve caches of one keyframe set for one sampling thread: per
// transform of the set's base, one AnimKeyCurveCache per curve. Sized once
// from a loaded set (the only allocation); sampling then reuses it. Each
// thread that samples a set brings its own.

#include "libs/graphics/kestrel7/animation/AnimKeyCurveCache.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class AnimKeyFrameSet;

class AnimKeyCurveCacheSet {
public:
    AnimKeyCurveCacheSet() = default;
    explicit AnimKeyCurveCacheSet(const AnimKeyFrameSet& set) { Reset(set); }

    // Sized for the set's curves, every cache empty.
    void Reset(const AnimKeyFrameSet& set);

    uint32_t GetTransformCount() const { return m_offsets.empty() ? 0 : uint32_t(m_offsets.size() - 1); }
    // The caches of one transform's curves (empty past the transforms).
    std::span<AnimKeyCurveCache> ForTransform(uint32_t transform)
    {
        if (transform + 1 >= m_offsets.size()) {
            return {};
        }
        return {m_caches.data() + m_offsets[transform], m_offsets[transform + 1] - m_offsets[transform]};
    }

    // Every cache, transform by transform (transform k's from the sum of the
    // curve counts of the transforms before it).
    std::span<AnimKeyCurveCache> GetAll() { return m_caches; }

private:
    vmk::vector<AnimKeyCurveCache> m_caches;
    // Transform k's caches are m_caches[m_offsets[k] .. m_offsets[k + 1]).
    vmk::vector<uint32_t> m_offsets;
};

} // namespace zun::graphics
