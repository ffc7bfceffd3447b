#pragma once
// One keyframe animation of the kestrel7 format: a kestrel5 skeleton base
// and, per transform of that base, the keyframe curves of its components.
//
// Loaded step by step from two archives through the resource provider:
// Load asks for what is missing and answers NOTLOADED until the keyframe
// file and then the base file have arrived, READY once decoded and MISSING
// for good when either does not exist or does not add up (one warning).
// It never waits. Once loaded the set is immutable and sampled from any
// thread, each with its own curve caches.
//
// Keyframe file (file 0 of group id in the keyframe archive; big-endian):
//   format byte (not read further); base id (16 bits, the group of the
//   base in the base archive); start frame, end frame (16 bits each); bind
//   pose (byte); entry count E (16 bits); E entries: kind (byte 0..4: the
//   transform gets 0, 3, 3, 3 or 1 curves on its first entry), transform
//   index (signed smart), channel (byte 1..16, choosing the component:
//   1 4 7 10 16 -> 0, 2 5 8 11 -> 1, 3 6 9 12 -> 2, 13 14 15 -> 3 4 5),
//   then the curve (AnimKeyCurve). A kind 3 entry on channels 13 to 15 is
//   read and dropped.

#include "libs/graphics/kestrel7/animation/AnimKeyCurve.h"
#include "libs/graphics/kestrel7/animation/JointPose.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun {
class DataStatus;
class Xr4ResourceProvider;
struct Xr4Archive;
} // namespace zun

namespace zun::graphics {

class AnimBase;
class AnimKeyCurveCacheSet;

class AnimKeyFrameSet {
public:
    static constexpr int POOL_CAPACITY = 128;
    static constexpr uint8_t MAX_ENTRY_KIND = 4;

    // The provider and archives outlive the set.
    AnimKeyFrameSet(uint32_t id, Xr4ResourceProvider* pProvider, const Xr4Archive* pBaseArchive,
                    const Xr4Archive* pKeyFrameArchive);
    AnimKeyFrameSet(const AnimKeyFrameSet&) = delete;
    AnimKeyFrameSet& operator=(const AnimKeyFrameSet&) = delete;
    ~AnimKeyFrameSet();

    // The pool's allocation.
    static vmk::shared_ptr<AnimKeyFrameSet> Create(uint32_t id, Xr4ResourceProvider* pProvider,
                                                   const Xr4Archive* pBaseArchive,
                                                   const Xr4Archive* pKeyFrameArchive);

    // One loading step: READY (loaded), NOTLOADED (ask again later) or
    // MISSING (for good). Not reentrant for one set.
    const DataStatus* Load();
    bool IsLoaded() const { return m_base != nullptr; }

    // Fills jointPoses[0 .. jointCount - 1] with the set's pose at time t
    // (frames): per joint, the curves of the TRANSLATE, ROTATE and SCALE
    // transforms after its ORIGIN transform, the bind pose's values where a
    // component has no curve or no keys, and outside a curve's keys the
    // value one frame beyond them. Allocates nothing; writes only the poses
    // and the caches. jointCount is at most the bind pose's joint count.
    void Sample(int32_t jointCount, std::span<JointPose> jointPoses, AnimKeyCurveCacheSet& caches, float t) const;

    // The frame clock's milliseconds at the latest unfinished Load.
    uint64_t GetLastLoadAttempt() const { return m_lastLoadAttempt; }
    uint32_t GetId() const { return m_id; }
    uint16_t GetStartFrame() const { return m_startFrame; }
    uint16_t GetEndFrame() const { return m_endFrame; }
    uint8_t GetBindID() const { return m_bindID; }
    const vmk::shared_ptr<AnimBase>& GetBase() const { return m_base; }
    // Per transform of the base, its curves in component order.
    const vmk::vector<vmk::vector<AnimKeyCurve>>& GetCurves() const { return m_curves; }
    // The joints that Sample fills: the bind pose's joint count.
    int32_t GetJointCount() const;

    // The component a channel selects; -1 outside 1..16.
    static int32_t ChannelComponent(uint8_t channel);
    // The curves an entry kind creates; -1 above MAX_ENTRY_KIND.
    static int32_t KindCurveCount(uint8_t kind);

private:
    // The values a joint's components take where no curve animates them,
    // taken from its bind pose once at load.
    struct BindValues {
        float translation[3];
        float scale[3];
        float angles[3];
    };

    // One TRANSLATE, ROTATE or SCALE transform of a joint as Sample reads it,
    // resolved at load: where its three values come from.
    enum class StepKind : uint8_t { TRANSLATE, ROTATE, SCALE };
    struct SampleStep {
        // The bind value of each component (one of the joint's BindValues).
        const float* pBind;
        // Per component: its curve, or null where it has none or no keys.
        const AnimKeyCurve* pCurves[3];
        // Per component with a curve: its cache's index in the cache set.
        uint32_t caches[3];
        StepKind kind;
    };

    const DataStatus* Fail(const char* reason);
    void ComputeBindValues();
    void ComputeSampleSteps();
    // The rest of the file after the base id, against the base.
    bool DecodeCurves(CheckedPacket& packet, const AnimBase& base, const char** pReason);

    uint64_t m_lastLoadAttempt = 0;
    vmk::vector<vmk::vector<AnimKeyCurve>> m_curves;
    vmk::vector<BindValues> m_bindValues;
    // Joint j's steps are m_sampleSteps[m_jointSteps[j] .. m_jointSteps[j + 1]),
    // in transform order. Sample walks these instead of the base's tables:
    // no transform kinds to test, curve vectors to follow or cache spans to
    // look up per joint (about 5% of its time, measured in bench/animation).
    vmk::vector<SampleStep> m_sampleSteps;
    vmk::vector<uint32_t> m_jointSteps;
    uint16_t m_startFrame = 0xFFFF;
    uint16_t m_endFrame = 0;
    uint8_t m_bindID = 0;
    uint32_t m_id;
    Xr4ResourceProvider* m_pProvider;
    const Xr4Archive* m_pBaseArchive;
    const Xr4Archive* m_pKeyFrameArchive;
    vmk::shared_ptr<CheckedPacket> m_keyFrameData;
    // Non-null: loaded.
    vmk::shared_ptr<AnimBase> m_base;
    // Non-null: refused for good.
    const char* m_pRefusal = nullptr;
};

} // namespace zun::graphics
