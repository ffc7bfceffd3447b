#include "libs/game/kestrel5/animation/LocationAnimatedModelAdapter.h"

#include "libs/game/kestrel5/scene/entities/SceneEntity.h"
#include "libs/graphics/kestrel7/animation/AnimationParameters.h"
#include "libs/vmk/Assert.h"

namespace zun::game {

LocationAnimatedModelAdapter::LocationAnimatedModelAdapter(std::unique_ptr<AnimatedModel> animated)
    : m_animated(std::move(animated))
{
    ZUN_ASSERT_MSG(m_animated != nullptr, "m_animated != nullptr");
}

const AnimatedModel::AnimationDetails& LocationAnimatedModelAdapter::Details(Role role) const
{
    return role == Role::BASE ? m_animated->GetRequestedAnimation() : m_animated->GetOverrideAnimation();
}

bool LocationAnimatedModelAdapter::IsIdle(Role role) const
{
    const AnimatedModel::AnimationDetails& details = Details(role);
    return details.m_active.IsIdle() && details.m_requested.IsIdle();
}

void LocationAnimatedModelAdapter::PlayBase(int32_t sequence)
{
    m_animated->RequestAnimation(sequence, false, false);
}

void LocationAnimatedModelAdapter::QueueOverride(int32_t sequence)
{
    static_cast<void>(m_animated->SetOverrideAnimation(false, sequence, 0, false));
}

void LocationAnimatedModelAdapter::Advance(uint32_t frame, uint32_t timeMs)
{
    static_cast<void>(m_animated->Update(frame, ToCycle(timeMs), false, 0));
}

void LocationAnimatedModelAdapter::UpdateTransforms(const Matrix4x4& transform, uint32_t frame)
{
    m_animated->UpdateParticleSources(transform, frame);
}

void LocationAnimatedModelAdapter::PlaceOnFootprint(const Vector3& position, int32_t width, int32_t length)
{
    m_animated->SetFootprint(position, width, length);
}

void LocationAnimatedModelAdapter::SetWorldTransform(const Matrix4x4& transform, uint32_t frame)
{
    m_animated->SetWorldTransform(transform, frame);
}

void LocationAnimatedModelAdapter::Render(const SceneRenderContext& context)
{
    if (context.m_pQueues == nullptr || context.m_pRenderers == nullptr || context.m_pViewData == nullptr ||
        context.m_pEffects == nullptr) {
        return;
    }
    m_animated->AddDrawables(*context.m_pQueues, *context.m_pRenderers, *context.m_pViewData, *context.m_pEffects);
}

bool LocationAnimatedModelAdapter::IsReady(uint32_t frame, uint32_t timeMs)
{
    return m_animated->IsAnimationReady(frame, ToCycle(timeMs));
}

void LocationAnimatedModelAdapter::Reset()
{
    // ClearOverride also resets the animation state.
    const int32_t playing = m_animated->GetOverrideAnimation().m_active.m_seqID;
    m_animated->ClearOverride();
    if (playing != -1) {
        static_cast<void>(m_animated->SetOverrideAnimation(false, playing, 0, false));
    }
}

void LocationAnimatedModelAdapter::SetInstancesFlag(bool flag)
{
    m_animated->SetInstancesFlag(flag);
}

bool LocationAnimatedModelAdapter::HasFlaggedInstances() const
{
    return m_animated->HasFlaggedInstances();
}

const vmk::shared_ptr<graphics::Model>& LocationAnimatedModelAdapter::GetModel() const
{
    return m_animated->GetModel();
}

LocationAnimatedModel::SlotDescription LocationAnimatedModelAdapter::Describe(Role role, uint32_t frame)
{
    // The adapter owns the animated model, so its slots may be asked (and
    // their readiness cached) through the read-only accessor.
    auto& slot = const_cast<AnimatedModel::ModelSet&>(Details(role).m_active);
    SlotDescription description;
    description.sequence = slot.m_seqID;
    description.ready = slot.m_sync.IsReady(frame);
    description.syncCycle = int32_t(slot.m_syncCycle);
    description.requestCycle = slot.m_requestCycle;
    description.pSlot = &slot;
    if (slot.m_animation != nullptr) {
        if (const graphics::AnimationParameters* pParameters = slot.m_animation->GetParameters()) {
            description.frame = int32_t(pParameters->m_frame);
            description.frameCount = int32_t(pParameters->GetFrameCount());
            description.loop = pParameters->m_loopCount;
            description.length = pParameters->m_animationLength;
        }
    }
    return description;
}

} // namespace zun::game
