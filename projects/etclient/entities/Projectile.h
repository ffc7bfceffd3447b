#pragma once
// A projectile flying from a tile of the build area towards a target: the
// zone message and the absolute projectile message create it, give it its
// target and append it to the client's list; the client advances it once
// per drawn frame from its start cycle to its end cycle. Positions are in
// fine units (128 per tile); heights grow downwards. Logic thread only.
//
// Its model is the effect animation's at the current frame, tilted by the
// pitch, in the second animation scratch model.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class SeqType;
}

class Projectile final : public tidemark::ModelSource {
public:
    // The slope turns into radians with this factor (2 pi / 256).
    static constexpr double SLOPE_TO_RADIANS = 0.02454369;
    // Radians to the 2048 steps of a turn.
    static constexpr double RADIANS_TO_ANGLE = 325.949;

    // `seqId` is the effect animation's sequence, -1 for none.
    Projectile(int32_t effectId, int32_t seqId, int32_t level, int32_t sourceX, int32_t sourceZ, int32_t startHeight,
               int32_t startCycle, int32_t endCycle, int32_t slope, int32_t startDistance, int32_t target,
               int32_t endHeightOffset);

    // Aims the flight at (x, z, height) so that it arrives at the end cycle,
    // as seen from `cycle`. Before the first advance this also places the
    // projectile `m_startDistance` from the source towards the target.
    void SetTarget(int32_t x, int32_t z, int32_t height, int32_t cycle);
    // Moves the projectile on by `cycles` and runs its sequence.
    void Advance(int32_t cycles);

    vmk::shared_ptr<tidemark::ModelLit> GetModel() override;
    bool IsLit() const override { return false; }
    bool IsUnlit() const override { return false; }
    bool IsLocEntity() const override { return false; }

    int32_t m_effectId = -1;
    int32_t m_level = 0;
    int32_t m_sourceX = 0;
    int32_t m_sourceZ = 0;
    int32_t m_startHeight = 0;
    int32_t m_endHeightOffset = 0;
    int32_t m_startCycle = 0;
    int32_t m_endCycle = 0;
    int32_t m_slope = 0;
    int32_t m_startDistance = 0;
    // The entity it flies at, as sent; 0 none.
    int32_t m_target = 0;
    bool m_moving = false;
    double m_currentX = 0.0;
    double m_currentZ = 0.0;
    double m_currentHeight = 0.0;
    double m_speedX = 0.0;
    double m_speedZ = 0.0;
    double m_horizontalSpeed = 0.0;
    double m_verticalSpeed = 0.0;
    double m_verticalAcceleration = 0.0;
    // 0-2047, for drawing.
    int32_t m_yaw = 0;
    int32_t m_pitch = 0;
    vmk::shared_ptr<tidemark::SeqType> m_pSeq;
    int32_t m_frame = 0;
    int32_t m_frameCycle = 0;

private:
    void AdvanceSequence(int32_t cycles);
};

} // namespace zun
