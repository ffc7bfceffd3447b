#include "libs/game/kestrel5/animation/AnimatedModel.h"

#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/seqtype/SeqType.h"
#include "libs/graphics/kestrel7/animation/AnimationParameters.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/particles/ParticleSystem.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <utility>

namespace zun::game {

namespace {

bool IsFinished(const AnimationWrapper& wrapper)
{
    const graphics::AnimationParameters* pParameters = wrapper.GetParameters();
    return wrapper.IsStopped() || (pParameters != nullptr && pParameters->m_finished);
}

} // namespace

// ModelSet ------------------------------------------------------------------

void AnimatedModel::ModelSet::Clear()
{
    m_seqID = -1;
    m_animation = nullptr;
    m_model = nullptr;
    m_animationModel = nullptr;
    m_delay = 0;
    m_sync.Unregister();
    m_syncCycle = 0;
    m_resume = false;
    m_playedCycles = 0;
    m_loopCount = 0;
    m_replaceByOverride = false;
    m_wrapToFirst = false;
    m_syncWait = false;
    m_started = false;
    m_requestCycle = 0;
}

bool AnimatedModel::ModelSet::StartOnce(uint32_t syncFrame, int32_t cycle)
{
    if (m_animation == nullptr || m_animation->GetSource() == nullptr || m_animation->GetParameters() == nullptr) {
        return false;
    }
    if (m_syncWait) {
        m_sync.MarkCompleted(true);
        if (!m_sync.IsReady(syncFrame)) {
            return false;
        }
        m_sync.Unregister();
        m_syncWait = false;
    }
    if (m_started) {
        return true;
    }
    m_started = true;
    graphics::AnimationParameters& parameters = *m_animation->GetParameters();
    if (m_resume) {
        parameters.Resume(cycle, m_playedCycles, m_loopCount, m_delay);
    } else {
        parameters.Restart(cycle, m_delay);
    }
    m_delay = 0;
    return true;
}

void AnimatedModel::ModelSet::Swap(ModelSet& rhs)
{
    ZUN_ASSERT_MSG(m_sync.m_priority == rhs.m_sync.m_priority, "m_priority == rhs.m_priority: Don't cross the streams!");
    std::swap(m_seqID, rhs.m_seqID);
    std::swap(m_animation, rhs.m_animation);
    std::swap(m_model, rhs.m_model);
    std::swap(m_animationModel, rhs.m_animationModel);
    std::swap(m_delay, rhs.m_delay);
    // The synchronisation knows its users by cycle and handle only, so the
    // registrations move with these fields.
    std::swap(m_sync.m_syncHandle, rhs.m_sync.m_syncHandle);
    std::swap(m_sync.m_syncCycle, rhs.m_sync.m_syncCycle);
    std::swap(m_sync.m_ready, rhs.m_sync.m_ready);
    std::swap(m_sync.m_completed, rhs.m_sync.m_completed);
    std::swap(m_replaceByOverride, rhs.m_replaceByOverride);
    std::swap(m_wrapToFirst, rhs.m_wrapToFirst);
    std::swap(m_syncWait, rhs.m_syncWait);
    std::swap(m_started, rhs.m_started);
    std::swap(m_requestCycle, rhs.m_requestCycle);
    std::swap(m_syncCycle, rhs.m_syncCycle);
    std::swap(m_resume, rhs.m_resume);
    std::swap(m_playedCycles, rhs.m_playedCycles);
    std::swap(m_loopCount, rhs.m_loopCount);
}

void AnimatedModel::AnimationDetails::Promote(bool isOverride, int32_t cycle)
{
    ZUN_ASSERT_MSG(m_requested.m_seqID != -1 && m_requested.m_animation != nullptr &&
                       m_requested.m_animation->GetSource() &&
                       (int)m_requested.m_animation->GetSource()->GetMyID() == m_requested.m_seqID,
                   "m_requested.m_seqID != -1 && m_requested.m_animation->GetSource() && "
                   "(int)m_requested.m_animation->GetSource()->GetMyID() == m_requested.m_seqID");
    // A request whose cycle was never stored (0), or that lies ahead, has
    // played nothing yet.
    const int32_t played =
        m_requested.m_requestCycle != 0 ? std::max(0, cycle - m_requested.m_requestCycle) : 0;
    if (isOverride) {
        m_requested.m_resume = true;
        m_requested.m_playedCycles = played;
    } else if (m_requested.m_seqID == m_active.m_seqID) {
        // The same sequence on a new model continues where it was.
        m_requested.m_resume = true;
        const graphics::AnimationParameters* pActive =
            m_active.m_animation != nullptr ? m_active.m_animation->GetParameters() : nullptr;
        const int32_t elapsed = pActive != nullptr ? int32_t(pActive->GetElapsedCycles()) : 0;
        m_requested.m_playedCycles = std::max(m_requested.m_playedCycles, elapsed);
    }
    m_active.Swap(m_requested);
    m_requested.Clear();
}

// AnimatedModel -------------------------------------------------------------

AnimatedModel::AnimatedModel(Config config)
    : m_animationState(config.pAnimationState)
    , m_wrapperCache(config.cacheBudget, CACHE_NODES, CACHE_BUCKETS)
    , m_particleContext(config.pParticleContext)
    , m_builder(config.pBuilder)
    , m_configProvider(config.pConfigProvider)
    , m_randomStart(config.randomStart)
    , m_loopMode(config.loopMode)
    , m_soundCallback(std::move(config.soundCallback))
{
    ZUN_ASSERT(m_configProvider != nullptr && m_animationState != nullptr);
    ZUN_ASSERT(config.cacheBudget >= 1 && config.cacheBudget <= CACHE_NODES);
    m_requestedAnimation.m_slot = REQUESTED_SLOT;
    m_overrideAnimation.m_slot = OVERRIDE_SLOT;
    m_requestedAnimation.m_active.m_sync.m_priority = config.requestedPriority;
    m_requestedAnimation.m_requested.m_sync.m_priority = config.requestedPriority;
    m_overrideAnimation.m_active.m_sync.m_priority = config.overridePriority;
    m_overrideAnimation.m_requested.m_sync.m_priority = config.overridePriority;
}

AnimatedModel::~AnimatedModel() = default;

void AnimatedModel::RequestAnimation(int32_t seqID, bool replaceByOverride, bool force)
{
    if (seqID == -1) {
        return;
    }
    ModelSet& active = m_requestedAnimation.m_active;
    ModelSet& requested = m_requestedAnimation.m_requested;
    const ModelPtr& reference = active.m_model;
    const auto sameModel = [&reference](const ModelPtr& model) {
        return model != nullptr && reference != nullptr && model->GetModelID() == reference->GetModelID();
    };
    if (!force) {
        if (active.m_seqID == seqID && sameModel(active.m_model)) {
            ZUN_ASSERT_MSG(active.m_animation != nullptr, "m_data != nullptr");
            active.m_replaceByOverride = replaceByOverride;
            return;
        }
        if (requested.m_seqID == seqID && sameModel(requested.m_model)) {
            requested.m_replaceByOverride = replaceByOverride;
            return;
        }
    }
    requested.m_animation = nullptr;
    requested.m_seqID = seqID;
    requested.m_replaceByOverride = replaceByOverride;
    requested.m_wrapToFirst = true;
}

bool AnimatedModel::SetOverrideAnimation(bool syncWait, int32_t seqID, int32_t delay, bool wrapToFirst)
{
    ModelSet& requested = m_overrideAnimation.m_requested;
    const ModelSet& active = m_overrideAnimation.m_active;
    if (seqID == -1) {
        return false;
    }
    if (seqID == requested.m_seqID) {
        return true;
    }
    ZUN_ASSERT_MSG(active.m_seqID == (active.m_animation ? active.m_animation->GetSourceID() : -1),
                   "m_overrideAnimation.m_active.m_seqID == (m_overrideAnimation.m_active.m_animation ? "
                   "m_overrideAnimation.m_active.m_animation->GetSourceID() : -1)");
    if (active.m_seqID == seqID) {
        return false;
    }
    if (delay == 0) {
        delay = requested.m_delay;
    }
    requested.m_seqID = -1;
    requested.m_delay = 0;
    requested.m_started = false;
    requested.m_replaceByOverride = false;
    requested.m_sync.Unregister();
    requested.m_animation = nullptr;

    requested.m_seqID = seqID;
    requested.m_delay = delay;
    requested.m_wrapToFirst = wrapToFirst;
    requested.m_syncWait = syncWait && requested.m_syncCycle != 0;
    if (requested.m_syncWait) {
        requested.m_sync.Register(requested.m_syncCycle);
    }
    return true;
}

void AnimatedModel::ClearOverride()
{
    const int32_t seqID = m_overrideAnimation.m_active.m_seqID;
    m_overrideAnimation.m_active.Clear();
    m_overrideAnimation.m_requested.Clear();
    m_animationState->Reset();
    if (seqID != -1) {
        OnOverrideEnded(seqID);
    }
}

void AnimatedModel::SetRequestTiming(bool isOverride, int32_t requestCycle, uint32_t syncCycle)
{
    ModelSet& requested = isOverride ? m_overrideAnimation.m_requested : m_requestedAnimation.m_requested;
    requested.m_requestCycle = requestCycle;
    requested.m_syncCycle = syncCycle;
}

bool AnimatedModel::Update(uint32_t syncFrame, int32_t cycle, bool deferRequested, int32_t interrupt)
{
    ZUN_ASSERT_MSG(this_thread::IsMainThread(), "GraphicsApp::Instance()->IsInsideMainLogic()");
    ModelSet& overrideRequest = m_overrideAnimation.m_requested;
    ModelSet& requestedRequest = m_requestedAnimation.m_requested;

    Models out;
    if (overrideRequest.m_seqID != -1 && overrideRequest.m_sync.IsSynced() &&
        GetOverrideModels(out, overrideRequest.m_seqID)) {
        ActivateAnimation(m_overrideAnimation, true, syncFrame, cycle, out.model, out.animationModel, interrupt);
    }

    if (overrideRequest.m_seqID == -1 && requestedRequest.m_seqID == -1) {
        if (m_model == nullptr && m_requestedAnimation.m_active.IsIdle() && requestedRequest.IsIdle() &&
            m_overrideAnimation.m_active.IsIdle() && overrideRequest.IsIdle()) {
            out = Models{};
            if (GetRequestedModels(out, -1)) {
                m_baseModel = out.model;
                SetModel(out.model);
            }
        }
    } else if (requestedRequest.m_seqID != -1 && !deferRequested && requestedRequest.m_sync.IsSynced()) {
        out = Models{};
        if (GetRequestedModels(out, requestedRequest.m_seqID)) {
            m_baseModel = out.model;
            if (out.model != nullptr) {
                ActivateAnimation(m_requestedAnimation, false, syncFrame, cycle, out.model, out.animationModel,
                                  interrupt);
            } else {
                m_requestedAnimation.m_active.Clear();
                m_requestedAnimation.m_requested.Clear();
                m_overrideAnimation.m_active.Clear();
                m_overrideAnimation.m_requested.Clear();
                m_model = nullptr;
            }
        }
    }

    UpdateAnimations(syncFrame, cycle, interrupt);
    // Nothing to refresh or give back without systems.
    if (!m_particleSystems.empty()) {
        UpdateParticleSystems();
    }

    // Ages are told apart only between entries: with none there is nothing
    // to count, and idle models leave the counter's line alone.
    if (m_wrapperCache.GetCount() != 0) {
        m_wrapperCache.AdvanceStamp();
        m_wrapperCache.RemoveAged(AGE_UPDATES, [](const vmk::shared_ptr<AnimationWrapper>& wrapper) {
            return wrapper.use_count() == 1;
        });
    }
    return m_model != nullptr;
}

void AnimatedModel::UpdateParticleSystems()
{
    if (m_model != nullptr && (!m_model->GetParticleEmitters().empty() || !m_model->GetParticleEffectors().empty())) {
        for (const vmk::unique_ptr<graphics::ParticleSystem>& system : m_particleSystems) {
            system->RemoveEmittersNotIn(m_model->GetParticleEmitters());
        }
        return;
    }
    m_particleSystems.clear();
}

void AnimatedModel::ActivateAnimation(AnimationDetails& role, bool isOverride, uint32_t syncFrame, int32_t cycle,
                                      const ModelPtr& model, const ModelPtr& animationModel, int32_t interrupt)
{
    ModelSet& requested = role.m_requested;
    ZUN_ASSERT_MSG(requested.m_seqID != -1, "animationDetails.m_requested.m_seqID != -1");
    ZUN_ASSERT_MSG(animationModel != nullptr, "m_data != nullptr");
    requested.m_model = model;
    requested.m_animationModel = animationModel;
    const uint32_t serial = animationModel->GetSerialNumber();

    if (requested.m_animation == nullptr) {
        if (const vmk::shared_ptr<AnimationWrapper>* pHit = m_wrapperCache.Find(CacheKey(requested.m_seqID, serial))) {
            requested.m_animation = *pHit;
            if (isOverride && !requested.m_resume && requested.m_animation->GetParameters() != nullptr) {
                requested.m_animation->GetParameters()->Restart(cycle, requested.m_delay);
            }
            ZUN_ASSERT_MSG(requested.m_animation->GetSourceID() == requested.m_seqID,
                           "requestedModelSet.m_animation->GetSourceID() == requestedModelSet.m_seqID");
        } else {
            requested.m_animation = AnimationWrapper::Create(m_builder, *m_configProvider, requested.m_seqID, 0,
                                                             m_loopMode, m_randomStart && !isOverride,
                                                             requested.m_wrapToFirst);
            requested.m_animation->SetSoundCallback(m_soundCallback);
            const bool put =
                m_wrapperCache.Put(CacheKey(requested.m_animation->GetSourceID(), serial), requested.m_animation, 1);
            ZUN_ASSERT_MSG(put, "LRUHashCache: Tried to Put item bigger than entire cache!");
        }
    }

    if (!requested.m_animation->Prepare(*m_configProvider, serial, animationModel, cycle)) {
        return;
    }
    requested.m_sync.MarkCompleted(true);

    if (isOverride) {
        ModelSet& active = role.m_active;
        const bool wasActive = !active.IsIdle();
        if (wasActive) {
            if (!requested.TryStart(syncFrame, cycle)) {
                return;
            }
            if (!active.m_resume) {
                m_animationState->Reset();
            }
            OnOverrideEnded(active.m_seqID);
        }
    } else {
        const ModelSet& pendingOverride = m_overrideAnimation.m_requested;
        const ModelSet& activeOverride = m_overrideAnimation.m_active;
        bool promote;
        if (pendingOverride.m_seqID != -1) {
            promote = interrupt != 0 && InterruptModeOf(pendingOverride) == AnimationWrapper::INTERRUPT_HOLD;
        } else if (!IsOverrideActive()) {
            promote = true;
        } else {
            const graphics::AnimationParameters* pParameters =
                activeOverride.m_animation != nullptr ? activeOverride.m_animation->GetParameters() : nullptr;
            promote = (interrupt != 0 && InterruptModeOf(activeOverride) == AnimationWrapper::INTERRUPT_HOLD) ||
                      (pParameters != nullptr && (pParameters->GetElapsedCycles() > 0 || pParameters->m_loopCount > 0));
        }
        if (!promote) {
            return;
        }
    }
    role.Promote(isOverride, cycle);
}

int32_t AnimatedModel::InterruptModeOf(const ModelSet& entry) const
{
    if (entry.m_animation != nullptr && entry.m_animation->GetSource() != nullptr) {
        return entry.m_animation->GetSource()->m_interruptMode;
    }
    if (entry.m_seqID < 0) {
        return 0;
    }
    const vmk::shared_ptr<SeqType> seq = m_configProvider->Get<SeqType>(uint32_t(entry.m_seqID));
    return seq != nullptr ? seq->m_interruptMode : 0;
}

void AnimatedModel::UpdateAnimations(uint32_t syncFrame, int32_t cycle, int32_t interrupt)
{
    ModelSet& activeOverride = m_overrideAnimation.m_active;
    if (activeOverride.TryStart(syncFrame, cycle)) {
        activeOverride.m_animation->Update(cycle, interrupt);
        const int32_t seqID = activeOverride.m_seqID;
        if (IsFinished(*activeOverride.m_animation) && !KeepFinishedOverride(seqID)) {
            m_animationState->Reset();
            activeOverride.Clear();
            OnOverrideEnded(seqID);
        }
    }
    ModelSet& activeRequested = m_requestedAnimation.m_active;
    if (activeRequested.TryStart(syncFrame, cycle)) {
        activeRequested.m_animation->Update(cycle, interrupt);
        if (IsFinished(*activeRequested.m_animation)) {
            activeRequested.m_animation->GetParameters()->Restart(cycle, 0);
        }
    }
    ApplyAnimations(syncFrame, cycle, interrupt);
}

void AnimatedModel::ApplyAnimations(uint32_t syncFrame, int32_t cycle, int32_t interrupt)
{
    ModelSet& activeOverride = m_overrideAnimation.m_active;
    ModelSet& activeRequested = m_requestedAnimation.m_active;
    const bool overrideStarted = activeOverride.TryStart(syncFrame, cycle);
    const bool requestedStarted = activeRequested.TryStart(syncFrame, cycle);
    graphics::AnimationState& state = *m_animationState;

    const bool overrideInterrupted =
        overrideStarted && interrupt != 0 && InterruptModeOf(activeOverride) == AnimationWrapper::INTERRUPT_HOLD;
    const bool overridePlaying =
        overrideStarted && activeOverride.m_animation->GetParameters()->m_delay == 0;

    // Points at the member that holds the model to show (no reference
    // counting on this path, which every update takes).
    const ModelPtr* pShown = &m_model;
    bool written = false;
    if (!overrideStarted || overrideInterrupted || !overridePlaying) {
        if (requestedStarted) {
            activeRequested.m_animation->ApplyToState(m_requestedAnimation.m_slot, state, false);
            pShown = &activeRequested.m_model;
            written = true;
        } else {
            state.Reset();
            if (m_model != nullptr) {
                m_model->DetachAnimation();
            }
        }
    } else {
        if (requestedStarted && !activeRequested.m_replaceByOverride) {
            activeRequested.m_animation->ApplyToState(m_requestedAnimation.m_slot, state, false);
            activeOverride.m_animation->ApplyToState(m_overrideAnimation.m_slot, state, true);
        } else {
            activeOverride.m_animation->ApplyToState(m_overrideAnimation.m_slot, state, false);
        }
        pShown = &activeOverride.m_model;
        written = true;
    }
    if (*pShown != m_model) {
        SetModel(*pShown);
    }
    // A detached model stays detached until an animation is written again.
    if (written && m_model != nullptr) {
        m_model->AttachAnimation(state);
    }
}

void AnimatedModel::SetModel(const ModelPtr& model)
{
    if (model == m_model) {
        return;
    }
    if (m_model != nullptr && model != nullptr) {
        if (m_model->GetTintHold() > 0.0f) {
            m_model->SetTint(Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f);
        }
        model->SetTint(m_model->GetTintColour(), m_model->GetTintAmount());
    }
    m_animationState->MarkInactive();
    m_model = model;
}

bool AnimatedModel::IsAnimationReady(uint32_t syncFrame, int32_t cycle)
{
    if (m_overrideAnimation.m_requested.m_seqID != -1 && m_overrideAnimation.m_active.TryStart(syncFrame, cycle)) {
        return true;
    }
    if (m_requestedAnimation.m_requested.m_seqID == -1) {
        return true;
    }
    return m_requestedAnimation.m_active.TryStart(syncFrame, cycle);
}

void AnimatedModel::UpdateParticleSources(const Matrix4x4& transform, uint32_t syncFrame)
{
    ModelSet& activeOverride = m_overrideAnimation.m_active;
    const ModelSet& activeRequested = m_requestedAnimation.m_active;
    ModelPtr model;
    if (activeOverride.m_animation != nullptr && activeOverride.m_sync.IsReady(syncFrame)) {
        model = activeOverride.m_model;
    } else if (activeRequested.m_animation != nullptr) {
        model = activeRequested.m_model;
    } else if (m_requestedAnimation.m_requested.m_seqID == -1 && m_overrideAnimation.m_requested.m_seqID == -1) {
        model = m_baseModel;
    }
    if (model == nullptr || m_particleContext == nullptr || m_particleContext->pManager == nullptr ||
        m_particleContext->pMaterials == nullptr) {
        return;
    }
    model->UpdateParticleSources(*m_particleContext->pManager, *m_particleContext->pMaterials, m_particleSystems,
                                 transform, m_animationState, nullptr, false);
}

void AnimatedModel::SetWorldTransform(const Matrix4x4& transform, uint32_t syncFrame)
{
    m_worldTransform = transform;
    UpdateParticleSources(m_worldTransform, syncFrame);
}

void AnimatedModel::SetFootprint(const Vector3& position, int32_t sizeX, int32_t sizeZ)
{
    if (m_model != nullptr) {
        m_model->SetFootprint(position, sizeX, sizeZ);
    }
}

void AnimatedModel::AddDrawables(graphics::SceneRenderQueues& queues, graphics::RendererSet& renderers,
                                 const graphics::SceneViewData& view, graphics::SceneEffects& effects)
{
    if (m_model == nullptr) {
        return;
    }
    // World = local x the entity's transform (row vectors).
    m_model->SetParentTransform(m_worldTransform);
    for (const vmk::unique_ptr<graphics::ParticleSystem>& system : m_particleSystems) {
        system->AddToRenderPass(queues, renderers, view, effects);
    }
    m_model->AddDrawables(queues, renderers, view, effects);
}

void AnimatedModel::SetInstancesFlag(bool on)
{
    if (m_model != nullptr) {
        m_model->SetInstancesFlag(on);
    }
    for (const vmk::unique_ptr<graphics::ParticleSystem>& system : m_particleSystems) {
        const int32_t flags = system->GetDrawFlags();
        system->SetDrawFlags(on ? flags | PARTICLE_INSTANCES_FLAG : flags & ~PARTICLE_INSTANCES_FLAG);
    }
}

bool AnimatedModel::HasFlaggedInstances() const
{
    if (m_model != nullptr && m_model->HasFlaggedInstances()) {
        return true;
    }
    return std::any_of(m_particleSystems.begin(), m_particleSystems.end(),
                       [](const vmk::unique_ptr<graphics::ParticleSystem>& system) {
                           return (system->GetDrawFlags() & PARTICLE_INSTANCES_FLAG) != 0;
                       });
}

} // namespace zun::game
