#pragma once
// The interface of every animation sampler: it turns the animations given to
// its owner (an animation state) into bone transforms for skinning,
// transformed label points and label transform data. The owner gives it
// what to play, calls Update on a pool worker, waits for it, and only then
// calls the getters. Samplers take the time from the frame clock.
//
// AnimationInfo is one animation to play.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/animation/BoneTransform.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class Animation;

struct AnimationInfo {
    static constexpr uint64_t NOT_PLAYING = ~uint64_t(0);

    // Frame-clock nanoseconds at which frame 0 started; NOT_PLAYING: nothing.
    uint64_t m_startTime = NOT_PLAYING;
    // Frames stepped back on a wrap; -1 (or a count outside 1 to the frame
    // count): no loop region.
    int32_t m_loopFrames = -1;
    // 2 holds at the end; the samplers tell no other value apart.
    int32_t m_loopMode = 0;
    // Without a loop region, the frame after the last is frame 0.
    bool m_wrapToFirst = false;
    vmk::shared_ptr<Animation> m_animation;
};

// Label output kinds.
enum class LabelKind : uint32_t { LABEL = 0, BILLBOARD = 1 };

class AnimationSampler {
public:
    virtual ~AnimationSampler() = default;

    // context: the model's label table; extra is passed on, not read.
    virtual void Update(std::span<const LabelCentre> context, const void* pExtra) = 0;
    // Per pair of the bone map, bones[slot] = the sampler's transform of the
    // source.
    virtual void GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                               const void* pExtra) = 0;
    // Transforms the point by the transform of the map's single entry.
    virtual void TransformPoint(float point[3], std::span<const BoneMapEntry> boneMap, const void* pExtra);
    // Entry 0 of the output holds the kind's default; each pair of the label
    // map fills its slot (slots start at 1).
    virtual void GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap,
                                  LabelKind kind) = 0;
    virtual void Reset() { m_updated = false; }

    bool IsUpdated() const { return m_updated; }

    // The label output writer of every sampler: v = defaultValue's size
    // floats per entry; a source beyond sourceValues gives the default.
    static void WriteLabelData(std::span<float> output, std::span<const float> sourceValues,
                               std::span<const BoneMapEntry> labelMap, std::span<const float> defaultValue);

    // The frame clock's time in nanoseconds.
    static uint64_t Now();
    // Nanoseconds from a start time to now; 0 when now is earlier.
    static uint64_t ElapsedSince(uint64_t startTime);

protected:
    bool m_updated = false;
};

} // namespace zun::graphics
