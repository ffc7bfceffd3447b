#pragma once
// What a Location asks of its animated model. The animated model itself
// lives in the animation library, which builds on this one (its overrides
// wait for server cycles), so the location holds it through this interface;
// the animation library adapts its AnimatedModel to it.
//
// Times are the scene's update times in milliseconds; frames are the
// application's frame counts. Main thread only.

#include "libs/math/Matrix4x4.h"
#include "libs/math/Vector.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
class Model;
}

namespace zun::game {

struct SceneRenderContext;

class LocationAnimatedModel {
public:
    // The two roles: the base sequence and the override played over it.
    enum class Role { BASE, OVERRIDE };

    // What the developer's description prints of one role's current slot.
    struct SlotDescription {
        int32_t sequence = -1;
        bool ready = false;
        // The playing animation's current frame, frame count, loop and
        // length (zero while nothing plays).
        int32_t frame = 0;
        int32_t frameCount = 0;
        int32_t loop = 0;
        int32_t length = 0;
        // The slot's server cycle and request cycle.
        int32_t syncCycle = 0;
        int32_t requestCycle = 0;
        const void* pSlot = nullptr;
    };

    virtual ~LocationAnimatedModel() = default;

    // Both slots of the role (current and pending) hold no sequence.
    virtual bool IsIdle(Role role) const = 0;
    virtual void PlayBase(int32_t sequence) = 0;
    virtual void QueueOverride(int32_t sequence) = 0;
    virtual void Advance(uint32_t frame, uint32_t timeMs) = 0;
    virtual void UpdateTransforms(const Matrix4x4& transform, uint32_t frame) = 0;
    virtual void PlaceOnFootprint(const Vector3& position, int32_t width, int32_t length) = 0;
    virtual void SetWorldTransform(const Matrix4x4& transform, uint32_t frame) = 0;
    virtual void Render(const SceneRenderContext& context) = 0;
    virtual bool IsReady(uint32_t frame, uint32_t timeMs) = 0;
    // Clears the override slots and the animation state, then queues the
    // override that was playing again.
    virtual void Reset() = 0;
    virtual void SetInstancesFlag(bool flag) = 0;
    virtual bool HasFlaggedInstances() const = 0;
    // The model it shows; empty while it has none.
    virtual const vmk::shared_ptr<graphics::Model>& GetModel() const = 0;
    virtual SlotDescription Describe(Role role, uint32_t frame) = 0;
};

} // namespace zun::game
