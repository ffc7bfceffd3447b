#pragma once
// The animated model of a Location: the location's calls mapped onto an
// AnimatedModel that the adapter owns (docs/scene-location.md lists the
// mapping). The base role is the animated model's requested role. Update
// times in milliseconds become animation cycles of CYCLE_MS each. Main
// thread only.

#include "libs/game/kestrel5/animation/AnimatedModel.h"
#include "libs/game/kestrel5/scene/entities/LocationAnimatedModel.h"

#include <memory>

namespace zun::game {

class LocationAnimatedModelAdapter final : public LocationAnimatedModel {
public:
    // Milliseconds of one animation cycle.
    static constexpr uint32_t CYCLE_MS = 20;

    // `animated` must not be empty.
    explicit LocationAnimatedModelAdapter(std::unique_ptr<AnimatedModel> animated);

    bool IsIdle(Role role) const override;
    void PlayBase(int32_t sequence) override;
    void QueueOverride(int32_t sequence) override;
    void Advance(uint32_t frame, uint32_t timeMs) override;
    void UpdateTransforms(const Matrix4x4& transform, uint32_t frame) override;
    void PlaceOnFootprint(const Vector3& position, int32_t width, int32_t length) override;
    void SetWorldTransform(const Matrix4x4& transform, uint32_t frame) override;
    // Queues nothing unless the context carries the frame's queues, the
    // renderers, the view and the effects.
    void Render(const SceneRenderContext& context) override;
    bool IsReady(uint32_t frame, uint32_t timeMs) override;
    void Reset() override;
    void SetInstancesFlag(bool flag) override;
    bool HasFlaggedInstances() const override;
    const vmk::shared_ptr<graphics::Model>& GetModel() const override;
    SlotDescription Describe(Role role, uint32_t frame) override;

    AnimatedModel& GetAnimatedModel() const { return *m_animated; }

    static int32_t ToCycle(uint32_t timeMs) { return int32_t(timeMs / CYCLE_MS); }

private:
    const AnimatedModel::AnimationDetails& Details(Role role) const;

    std::unique_ptr<AnimatedModel> m_animated;
};

} // namespace zun::game
