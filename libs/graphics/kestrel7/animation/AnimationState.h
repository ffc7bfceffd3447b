#pragma once
// The animation input of one animated model instance on the render side.
// Its owner writes up to two animations into it (slots 0 and 1, through
// AnimationParameters::ApplyToState), starts an asynchronous update that
// samples them on a pool worker with one of the state's own samplers, and
// the model batches wait for that update and read bone transforms, label
// points and label data back. Every sampler kind lives inside the state, so
// switching kinds never allocates a sampler.
//
// Which sampler plays (docs/engine-animation.md, "Animation state"):
// - both slots set with a layering mask, both animations with kestrel5
//   frames: the masked kestrel5 sampler (slot 1 over slot 0);
// - otherwise the playing slot is slot 1 when set, else slot 0:
//   - a keyframe animation with a skeleton given for the slot: the blend
//     tree; without one: its pre-sampled poses, or the curves in real time
//     when it has none;
//   - a frame animation: the kestrel7 sampler (asynchronous mode), or the
//     kestrel5 sampler when it has only kestrel5 frames;
// - no slot set: the update makes the state inactive.
//
// Threads: writers, StartAsyncUpdate and the readers run on the owner's
// thread. The worker touches only the chosen sampler and the state's copy
// of the label table, which the owner leaves alone until it has waited. The
// first state of a batch to wait updates on the owner's thread the samplers
// that no worker has taken yet.
// Readers call WaitForAsyncUpdate first; reading before the update finished
// is fatal. While the process-wide switch is off nothing waits and updates
// run on the calling thread.

#include "libs/graphics/kestrel7/animation/AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/BlendTreeAnimationSampler.h"
#include "libs/graphics/kestrel7/animation/BlendTreeNode.h"
#include "libs/graphics/kestrel7/animation/KS5AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/KS7AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/MaskedKS5AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/RealtimePoseAnimationSampler.h"
#include "libs/graphics/kestrel7/animation/SampledPoseAnimationSampler.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace zun {
class ThreadPool;
}

namespace zun::graphics {

class AnimationState {
public:
    static constexpr int POOL_CAPACITY = 4096;
    static constexpr uint32_t SLOT_COUNT = 2;

    // What played during the last update.
    enum class SamplerKind : uint8_t {
        NONE,
        MASKED_KS5,
        BLEND_TREE,
        KS5,
        KS7,
        SAMPLED_POSE,
        REALTIME_POSE,
    };

    AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;
    // Waits for a pending update (the worker uses the state's samplers).
    ~AnimationState();

    // The pool's allocation (the heap beyond).
    static vmk::unique_ptr<AnimationState> Create();

    // The process-wide switch of the asynchronous update (initially on).
    static void SetAsyncUpdateEnabled(bool enabled);
    static bool IsAsyncUpdateEnabled();

    // Writes one slot (0 or 1); the animation must be present.
    void SetAnimationInfo(uint64_t startTime, const vmk::shared_ptr<Animation>& animation, uint8_t alphaFlag,
                          uint8_t colourMode, uint32_t slot, int32_t loopFrames, int32_t loopMode, bool wrapToFirst);
    // Empty: no slot set, not active, dirty; the slots keep their
    // animations referenced.
    void Reset();
    void WaitForAsyncUpdate();
    // For slot 1: the mask (one byte per transform, 1 = follows slot 1)
    // that layers slot 1 over slot 0; null replaces slot 0. Kept by the
    // caller. Slot 0 stores nothing.
    void SetTransformMask(uint32_t slot, const vmk::Array<uint8_t>* pMask);
    void ClearSlot(uint32_t slot);
    // A skeleton that plays the slot's keyframe animation through the blend
    // tree; null: none. Kept by the caller; cleared with the slot.
    void SetSlotSkeleton(uint32_t slot, const SkeletonRef* pSkeleton);
    // Marks the state for a batch instance that starts to use it: the next
    // update starts its sampler afresh.
    void MarkDirty() { m_dirty = true; }
    // For a model that starts to show the state: waits for a pending
    // update, then dirty and inactive until the next update; the slots stay.
    void MarkInactive();

    // Picks the sampler and starts its update on pPool (null: the process
    // pool "TPSingleton"), or runs it here while the switch is off. The
    // label table is copied. Waits for an update still pending first.
    void StartAsyncUpdate(std::span<const LabelCentre> labelTable, ThreadPool* pPool = nullptr);
    // The same for many states (labelTables[i] is the table of states[i]),
    // as one task per pool worker: one state's update costs less than a
    // task of its own. The tasks go with the first prepared samplers and take
    // them a few at a time as they are prepared, each thread from its own
    // lane of the list first (so that a sampler is mostly updated where it
    // was the last time), so a worker that starts late takes fewer, and the
    // first state to wait takes what is left.
    static void StartAsyncUpdates(std::span<AnimationState* const> states,
                                  std::span<const std::span<const LabelCentre>> labelTables,
                                  ThreadPool* pPool = nullptr);

    // The result accessors: nothing happens while the state is inactive;
    // fatal while an update is still running.
    void GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap, const void* pExtra);
    // boneMap must hold exactly one entry.
    bool TransformLabelPoint(float point[3], std::span<const BoneMapEntry> boneMap, const void* pExtra);
    void GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap, LabelKind kind);

    bool IsActive() const { return m_active.load(std::memory_order_acquire); }
    bool IsDirty() const { return m_dirty; }
    bool IsSlotSet(uint32_t slot) const;
    bool IsUpdatePending() const { return m_pUpdateRun != nullptr; }
    uint8_t GetAlphaFlag() const { return m_alphaFlag; }
    uint8_t GetColourMode() const { return m_colourMode; }
    const vmk::Array<uint8_t>* GetTransformMask() const { return m_pTransformMask; }
    const AnimationInfo& GetAnimationInfo(uint32_t slot) const;
    SamplerKind GetSamplerKind() const { return m_samplerKind; }

private:
    // The samplers of one StartAsyncUpdates call and what their tasks share
    // (defined in the .cpp file).
    struct UpdateRun;

    // Waits for the pending update (whatever the switch says), updating
    // what the workers have not taken, and lets go of its run.
    void FinishPendingUpdate();
    bool IsUpdateFinished() const;
    // Waits for the last update, picks the sampler and copies the label
    // table; the sampler to update, or null when nothing plays.
    AnimationSampler* PrepareUpdate(std::span<const LabelCentre> labelTable);
    void CheckUpdateFinished() const;
    // Chooses and configures the sampler for the slots; NONE: nothing to
    // play.
    SamplerKind ChooseSampler();
    AnimationSampler* SamplerOf(SamplerKind kind, uint32_t slot);

    // The run whose task updates this state; null: no update pending.
    UpdateRun* m_pUpdateRun = nullptr;
    uint8_t m_alphaFlag = 0;
    uint8_t m_colourMode = 2;
    bool m_dirty = true;
    // Records 0 and 1 are the slots; the others are unused.
    std::array<AnimationInfo, 6> m_animationInfos;
    std::array<bool, SLOT_COUNT> m_slotSet{};
    std::atomic<bool> m_active{false};
    std::array<const SkeletonRef*, SLOT_COUNT> m_slotData{};
    const vmk::Array<uint8_t>* m_pTransformMask = nullptr;
    AnimationSampler* m_pSampler = nullptr;
    SamplerKind m_samplerKind = SamplerKind::NONE;

    MaskedKS5AnimationSampler m_maskedKs5Sampler;
    BlendTreeAnimationSampler m_blendTreeSampler;
    std::array<KS5AnimationSampler, SLOT_COUNT> m_ks5Samplers;
    std::array<KS7AnimationSampler, SLOT_COUNT> m_ks7Samplers;
    std::array<SampledPoseAnimationSampler, SLOT_COUNT> m_sampledPoseSamplers;
    std::array<RealtimePoseAnimationSampler, SLOT_COUNT> m_realtimePoseSamplers;

    std::array<AnimationBlendTreeNode, 4> m_animationNodes;
    SkeletonBlendTreeNode m_skeletonNode;
    BlendTreeNode* m_pBlendTreeRoot = nullptr;

    // The update's copy of the model's label table.
    vmk::vector<LabelCentre> m_labelTable;
};

} // namespace zun::graphics
