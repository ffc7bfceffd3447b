#pragma once
// Animates the model of one scene entity. Two roles play: the requested
// (base) animation, which repeats without end, and an override that takes
// over or is layered on top of it for a while. Each role has an active
// entry that plays and a requested entry that waits for its models, its
// wrapper and (for synchronised overrides) its server cycle before it is
// promoted into the active one.
//
// The shown model follows the animation that is written into the entity's
// AnimationState; tints carry over from the model shown before. Wrappers are
// kept per (sequence, animation model serial) in a 16-node LRU cache, so a
// switch back to a recent animation reuses its built animation; entries not
// looked up for AGE_UPDATES updates go once nothing else holds them.
//
// Abstract: a derived class supplies the models of a sequence and decides
// what happens when an override ends. Main thread only (asserted).

#include "libs/game/kestrel5/animation/AnimationWrapper.h"
#include "libs/game/kestrel5/scene/ServerSyncingUser.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"
#include "libs/vmk/LRUHashCache.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <vector>

namespace zun::graphics {
class AnimationState;
class Model;
class ParticleManager;
class ParticleSystem;
class RendererSet;
class SceneEffects;
class SceneRenderQueues;
class SceneViewData;
struct MaterialSettingsTable;
} // namespace zun::graphics

namespace zun::game {

class AssetBuilder;
class ConfigProvider;

// What the particle systems of an animated model are made and updated
// with; not owned.
struct AnimatedModelParticleContext {
    graphics::ParticleManager* pManager = nullptr;
    const graphics::MaterialSettingsTable* pMaterials = nullptr;
};

class AnimatedModel {
public:
    static constexpr uint32_t CACHE_NODES = 16;
    static constexpr uint32_t CACHE_BUCKETS = 17;
    // Updates without a lookup after which an unshared wrapper leaves the
    // cache.
    static constexpr uint64_t AGE_UPDATES = 1000;
    static constexpr uint32_t REQUESTED_SLOT = 0;
    static constexpr uint32_t OVERRIDE_SLOT = 1;
    // Bit 3 of a particle system's draw flags: drawn for instances.
    static constexpr int32_t PARTICLE_INSTANCES_FLAG = 1 << 3;

    using ModelPtr = vmk::shared_ptr<graphics::Model>;
    using ParticleSystemList = std::vector<vmk::unique_ptr<graphics::ParticleSystem>>;

    // What a derived class returns for a sequence: the model shown while it
    // plays and the model the animation is built for.
    struct Models {
        ModelPtr model;
        ModelPtr animationModel;
    };

    // One animation entry.
    struct ModelSet {
        // The fields every update tests lead.
        int32_t m_seqID = -1;
        bool m_replaceByOverride = false;
        bool m_wrapToFirst = false;
        bool m_syncWait = false;
        bool m_started = false;
        vmk::shared_ptr<AnimationWrapper> m_animation;
        ModelPtr m_model;
        ModelPtr m_animationModel;
        int32_t m_delay = 0;
        ServerSyncingUser m_sync;
        int32_t m_requestCycle = 0;
        uint32_t m_syncCycle = 0;
        bool m_resume = false;
        int32_t m_playedCycles = 0;
        int32_t m_loopCount = 0;

        // Neither a sequence nor a wrapper.
        bool IsIdle() const { return m_seqID == -1 && m_animation == nullptr; }
        void Clear();
        // Starts the parameters once (after the server cycle, with syncWait);
        // false while the entry cannot play. Every update asks it several
        // times: an empty or running entry answers here.
        bool TryStart(uint32_t syncFrame, int32_t cycle)
        {
            if (m_animation == nullptr) {
                return false;
            }
            if (m_started && !m_syncWait && m_animation->IsReady()) {
                return true;
            }
            return StartOnce(syncFrame, cycle);
        }
        bool StartOnce(uint32_t syncFrame, int32_t cycle);
        // Every field but the sync user's priority, which must match.
        void Swap(ModelSet& rhs);
    };

    // One role: the slot it writes, what plays and what waits.
    struct AnimationDetails {
        uint32_t m_slot = 0;
        ModelSet m_active;
        ModelSet m_requested;

        void Promote(bool isOverride, int32_t cycle);
    };

    struct Config {
        AssetBuilder* pBuilder = nullptr;
        const ConfigProvider* pConfigProvider = nullptr;
        graphics::AnimationState* pAnimationState = nullptr;
        AnimatedModelParticleContext* pParticleContext = nullptr;
        // Entries the wrapper cache holds (1 to CACHE_NODES).
        uint32_t cacheBudget = CACHE_NODES;
        bool randomStart = false;
        int32_t loopMode = 0;
        AnimationWrapper::SoundCallback soundCallback;
        int32_t requestedPriority = 0;
        int32_t overridePriority = 0;
    };

    explicit AnimatedModel(Config config);
    AnimatedModel(const AnimatedModel&) = delete;
    AnimatedModel& operator=(const AnimatedModel&) = delete;
    virtual ~AnimatedModel();

    // -1 does nothing; the sequence already active (or already requested)
    // on a model of the same id only takes the new replaceByOverride.
    void RequestAnimation(int32_t seqID, bool replaceByOverride, bool force);
    // False for -1 and for the override already playing; true when queued
    // (or already pending). A delay of 0 keeps the pending one's delay.
    bool SetOverrideAnimation(bool syncWait, int32_t seqID, int32_t delay, bool wrapToFirst);
    void ClearOverride();
    // The cycle from which a request's played cycles count (0: none) and
    // the server cycle a synchronised override waits for (0: none), for the
    // next request of the role.
    void SetRequestTiming(bool isOverride, int32_t requestCycle, uint32_t syncCycle);

    // One logic update; true when a model is shown.
    bool Update(uint32_t syncFrame, int32_t cycle, bool deferRequested, int32_t interrupt);
    bool IsAnimationReady(uint32_t syncFrame, int32_t cycle);

    void UpdateParticleSources(const Matrix4x4& transform, uint32_t syncFrame);
    void SetWorldTransform(const Matrix4x4& transform, uint32_t syncFrame);
    void SetFootprint(const Vector3& position, int32_t sizeX, int32_t sizeZ);
    // Queues the shown model and the particle systems.
    void AddDrawables(graphics::SceneRenderQueues& queues, graphics::RendererSet& renderers,
                      const graphics::SceneViewData& view, graphics::SceneEffects& effects);
    void SetInstancesFlag(bool on);
    bool HasFlaggedInstances() const;

    const ModelPtr& GetModel() const { return m_model; }
    const ModelPtr& GetBaseModel() const { return m_baseModel; }
    const AnimationDetails& GetRequestedAnimation() const { return m_requestedAnimation; }
    const AnimationDetails& GetOverrideAnimation() const { return m_overrideAnimation; }
    const vmk::LRUHashCache<AnimationWrapper>& GetWrapperCache() const { return m_wrapperCache; }
    const ParticleSystemList& GetParticleSystems() const { return m_particleSystems; }
    const Matrix4x4& GetWorldTransform() const { return m_worldTransform; }
    graphics::AnimationState& GetAnimationState() const { return *m_animationState; }

    static uint64_t CacheKey(int32_t seqID, uint32_t serial)
    {
        return (uint64_t(int64_t(seqID)) << 32) + uint64_t(int64_t(int32_t(serial)));
    }

protected:
    // The override seqID has ended or has been replaced.
    virtual void OnOverrideEnded(int32_t seqID) = 0;
    // True keeps a finished or stopped override in place.
    virtual bool KeepFinishedOverride(int32_t seqID) = 0;
    // The models of a requested sequence; -1 asks for the static model.
    virtual bool GetRequestedModels(Models& out, int32_t seqID) = 0;
    virtual bool GetOverrideModels(Models& out, int32_t seqID) = 0;

private:
    void SetModel(const ModelPtr& model);
    void ActivateAnimation(AnimationDetails& role, bool isOverride, uint32_t syncFrame, int32_t cycle,
                           const ModelPtr& model, const ModelPtr& animationModel, int32_t interrupt);
    void UpdateAnimations(uint32_t syncFrame, int32_t cycle, int32_t interrupt);
    void ApplyAnimations(uint32_t syncFrame, int32_t cycle, int32_t interrupt);
    void UpdateParticleSystems();
    // The interrupt mode of the entry's sequence (0 when it has none).
    int32_t InterruptModeOf(const ModelSet& entry) const;
    bool IsOverrideActive() const { return !m_overrideAnimation.m_active.IsIdle(); }

    // What every update reads first, together: the shown model, the
    // state, the particle systems and both roles (their entries lead with
    // the fields that every update tests).
    ModelPtr m_model;
    graphics::AnimationState* m_animationState;
    ParticleSystemList m_particleSystems;
    AnimationDetails m_requestedAnimation;
    AnimationDetails m_overrideAnimation;
    vmk::LRUHashCache<AnimationWrapper> m_wrapperCache;
    AnimatedModelParticleContext* m_particleContext;
    AssetBuilder* m_builder;
    const ConfigProvider* m_configProvider;
    bool m_randomStart;
    int32_t m_loopMode;
    AnimationWrapper::SoundCallback m_soundCallback;
    ModelPtr m_baseModel;
    Matrix4x4 m_worldTransform = Matrix4x4::Identity();
};

} // namespace zun::game
