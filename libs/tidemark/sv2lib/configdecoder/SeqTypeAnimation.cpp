// The sequences' animation of lit models: the caches of frame groups and
// skeletal animations, and the five ways of posing a scratch copy.

#include "libs/tidemark/quorl3/dash3d/AnimFrameGroup.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/SkeletalAnim.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/vmk/LRUHashCache.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/xr4/DataStatus.h"

namespace zun::tidemark {

namespace {

struct AnimationCaches {
    vmk::LRUHashCache<AnimFrameGroup> frameGroups{SeqType::ANIMATION_CACHE_SIZE};
    vmk::LRUHashCache<SkeletalAnim> skeletalAnims{SeqType::ANIMATION_CACHE_SIZE};
    // Ids whose data failed for good: asked for once, not on every draw.
    vmk::flat_set<int32_t> failedGroups;
    vmk::flat_set<int32_t> failedSkeletal;
};

AnimationCaches& SeqAnimationCaches()
{
    static AnimationCaches s_caches;
    return s_caches;
}

void RememberFailure(vmk::flat_set<int32_t>& failed, const char* kind, int32_t id)
{
    if (failed.size() < SeqType::MAX_FAILED_IDS) {
        failed.insert(id);
    }
    ReportMissingAnimation(kind, id);
}

// Frame `index` of the group decoded against a base: anything else (a file
// the group does not hold) would pose nothing.
bool HoldsFrame(const AnimFrameGroup& group, uint32_t index)
{
    return index < group.m_frames.size() && group.m_frames[index].m_base != nullptr;
}

const vmk::shared_ptr<ModelLit>& CopyInto(const ModelLit& model, int32_t slot, bool shareAlphas)
{
    const int32_t flags = shareAlphas ? ModelLit::SHARE_ALPHAS : 0;
    return slot == 0 ? model.CopyForAnimation(flags) : model.CopyForAnimation2(flags);
}

// A location's frame is authored for the unrotated model: turn back by the
// rotation's quarter turns before, and forward again after.
void TurnBack(ModelLit& model, int32_t quarterTurns)
{
    switch (quarterTurns) {
    case 1:
        model.Rotate270();
        break;
    case 2:
        model.Rotate180();
        break;
    case 3:
        model.Rotate90();
        break;
    default:
        break;
    }
}

void TurnForward(ModelLit& model, int32_t quarterTurns)
{
    switch (quarterTurns) {
    case 1:
        model.Rotate90();
        break;
    case 2:
        model.Rotate180();
        break;
    case 3:
        model.Rotate270();
        break;
    default:
        break;
    }
}

// A frame id's group and file: the id packs them as high and low halves.
struct FrameRef {
    vmk::shared_ptr<AnimFrameGroup> group;
    int32_t index = -1;
};

bool ResolveFrame(const vmk::vector<int32_t>& frameIds, int32_t frame, FrameRef& ref)
{
    if (frame < 0 || size_t(frame) >= frameIds.size()) {
        return false;
    }
    const uint32_t id = uint32_t(frameIds[size_t(frame)]);
    ref.group = SeqType::GetFrameGroup(int32_t(id >> 16));
    ref.index = int32_t(id & 0xFFFF);
    return ref.group != nullptr && HoldsFrame(*ref.group, uint32_t(ref.index));
}

} // namespace

vmk::shared_ptr<AnimFrameGroup> SeqType::GetFrameGroup(int32_t groupId)
{
    AnimationCaches& caches = SeqAnimationCaches();
    if (const vmk::shared_ptr<AnimFrameGroup>* pCached = caches.frameGroups.Find(uint64_t(uint32_t(groupId)))) {
        return *pCached;
    }
    const vmk::shared_ptr<Xr4>& frames = GetFramesArchive();
    const vmk::shared_ptr<Xr4>& bases = GetBasesArchive();
    if (frames == nullptr || bases == nullptr || caches.failedGroups.contains(groupId)) {
        return nullptr;
    }
    const DataStatus* pStatus = DataStatus::MISSING;
    vmk::shared_ptr<AnimFrameGroup> group = AnimFrameGroup::Load(*frames, *bases, groupId, 0, pStatus);
    if (pStatus == DataStatus::READY && group != nullptr) {
        caches.frameGroups.Put(uint64_t(uint32_t(groupId)), group, 1);
        return group;
    }
    if (pStatus == DataStatus::MISSING) {
        RememberFailure(caches.failedGroups, "animation frame group", groupId);
    }
    return nullptr;
}

vmk::shared_ptr<SkeletalAnim> SeqType::GetSkeletalAnimById(int32_t id)
{
    AnimationCaches& caches = SeqAnimationCaches();
    if (const vmk::shared_ptr<SkeletalAnim>* pCached = caches.skeletalAnims.Find(uint64_t(uint32_t(id)))) {
        return *pCached;
    }
    const vmk::shared_ptr<Xr4>& frames = GetFramesArchive();
    const vmk::shared_ptr<Xr4>& bases = GetBasesArchive();
    if (id < 0 || frames == nullptr || bases == nullptr || caches.failedSkeletal.contains(id)) {
        return nullptr;
    }
    const DataStatus* pStatus = DataStatus::MISSING;
    vmk::shared_ptr<SkeletalAnim> anim = SkeletalAnim::Load(*frames, *bases, uint32_t(id), false, pStatus);
    if (pStatus == DataStatus::READY && anim != nullptr) {
        caches.skeletalAnims.Put(uint64_t(uint32_t(id)), anim, 1);
        return anim;
    }
    if (pStatus == DataStatus::MISSING) {
        RememberFailure(caches.failedSkeletal, "skeletal animation", id);
    }
    return nullptr;
}

void SeqType::ClearAnimationCaches()
{
    AnimationCaches& caches = SeqAnimationCaches();
    caches.frameGroups.Clear();
    caches.skeletalAnims.Clear();
    caches.failedGroups.clear();
    caches.failedSkeletal.clear();
}

vmk::shared_ptr<ModelLit> SeqType::Animate(const ModelLit& model, int32_t frame, int32_t slot,
                                           int32_t quarterTurns) const
{
    if (UsesSkeleton()) {
        const vmk::shared_ptr<SkeletalAnim> anim = GetSkeletalAnimById(skeletalAnimId);
        if (anim == nullptr) {
            return CopyInto(model, slot, true);
        }
        const vmk::shared_ptr<ModelLit>& copy = CopyInto(model, slot, !anim->HasAlphaTransform());
        TurnBack(*copy, quarterTurns);
        copy->ApplySkeletalAnim(*anim, frame);
        TurnForward(*copy, quarterTurns);
        return copy;
    }
    FrameRef ref;
    if (!ResolveFrame(frameIds, frame, ref)) {
        return CopyInto(model, slot, true);
    }
    const vmk::shared_ptr<ModelLit>& copy = CopyInto(model, slot, !ref.group->HasAlphaTransform(ref.index));
    TurnBack(*copy, quarterTurns);
    copy->ApplyFrame(*ref.group, ref.index);
    TurnForward(*copy, quarterTurns);
    return copy;
}

vmk::shared_ptr<ModelLit> SeqType::AnimateModel(const ModelLit& model, int32_t frame) const
{
    return Animate(model, frame, 0, 0);
}

vmk::shared_ptr<ModelLit> SeqType::AnimateSpotModel(const ModelLit& model, int32_t frame) const
{
    return Animate(model, frame, 1, 0);
}

vmk::shared_ptr<ModelLit> SeqType::AnimateLocModel(const ModelLit& model, int32_t frame, int32_t rotation) const
{
    return Animate(model, frame, 0, rotation & 3);
}

vmk::shared_ptr<ModelLit> SeqType::AnimateInterfaceModel(const ModelLit& model, int32_t frame) const
{
    if (UsesSkeleton()) {
        return AnimateModel(model, frame);
    }
    FrameRef main;
    if (!ResolveFrame(frameIds, frame, main)) {
        return CopyInto(model, 0, true);
    }
    FrameRef overlay;
    const int32_t overlayId = GetOverlayFrameId(frame);
    if (frame >= 0 && size_t(frame) < overlayFrameIds.size() && (overlayId & 0xFFFF) != NO_OVERLAY_INDEX &&
        ResolveFrame(overlayFrameIds, frame, overlay)) {
        const bool alpha = main.group->HasAlphaTransform(main.index) || overlay.group->HasAlphaTransform(overlay.index);
        const vmk::shared_ptr<ModelLit>& copy = CopyInto(model, 0, !alpha);
        copy->ApplyFrame(*main.group, main.index);
        copy->ApplyFrame(*overlay.group, overlay.index);
        return copy;
    }
    const vmk::shared_ptr<ModelLit>& copy = CopyInto(model, 0, !main.group->HasAlphaTransform(main.index));
    copy->ApplyFrame(*main.group, main.index);
    return copy;
}

vmk::shared_ptr<ModelLit> SeqType::AnimateCombined(const ModelLit& model, int32_t frame, const SeqType& other,
                                                   int32_t otherFrame) const
{
    // The primary's part, and whether its frame waits until the secondary
    // is applied (a frame-based primary over a skeletal secondary).
    FrameRef primary;
    bool deferPrimary = false;
    vmk::shared_ptr<SkeletalAnim> primaryAnim;
    if (UsesSkeleton()) {
        primaryAnim = GetSkeletalAnimById(skeletalAnimId);
        if (primaryAnim == nullptr) {
            return other.AnimateModel(model, otherFrame);
        }
    } else if (!ResolveFrame(frameIds, frame, primary)) {
        return other.AnimateModel(model, otherFrame);
    }
    // The secondary's data, resolved before the copy so that a fallback
    // does not copy twice.
    FrameRef secondary;
    vmk::shared_ptr<SkeletalAnim> secondaryAnim;
    const bool useLabels = !maskLabels.empty() && otherFrame != -1;
    bool needSecondary = false;
    if (UsesSkeleton()) {
        needSecondary = !other.UsesSkeleton() || !skeletalMask.empty();
    } else {
        needSecondary = useLabels;
        deferPrimary = useLabels && other.UsesSkeleton();
    }
    if (needSecondary) {
        const bool found = other.UsesSkeleton()
                               ? (secondaryAnim = GetSkeletalAnimById(other.skeletalAnimId)) != nullptr
                               : ResolveFrame(other.frameIds, otherFrame, secondary);
        if (!found) {
            return AnimateModel(model, frame);
        }
    }

    const vmk::shared_ptr<ModelLit>& copy = model.CopyForAnimation(0);
    const std::span<const uint8_t> boneMask(skeletalMask.data(), skeletalMask.size());
    const std::span<const int32_t> labels(maskLabels.data(), maskLabels.size());
    if (UsesSkeleton()) {
        if (!needSecondary) {
            copy->ApplySkeletalAnim(*primaryAnim, frame);
            return copy;
        }
        copy->ApplySkeletalAnimMasked(*primaryAnim, frame, boneMask, 0);
    } else if (!needSecondary) {
        copy->ApplyFrame(*primary.group, primary.index);
        return copy;
    } else if (!deferPrimary) {
        copy->ApplyFrameMasked(*primary.group, primary.index, labels, 0);
    }
    if (secondaryAnim != nullptr) {
        copy->ApplySkeletalAnimMasked(*secondaryAnim, otherFrame, boneMask, 1);
    } else {
        copy->ApplyFrameMasked(*secondary.group, secondary.index, labels, 1);
    }
    if (deferPrimary) {
        copy->ApplyFrameMasked(*primary.group, primary.index, labels, 0);
    }
    copy->InvalidateCaches();
    return copy;
}

} // namespace zun::tidemark
