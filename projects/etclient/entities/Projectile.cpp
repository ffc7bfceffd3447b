#include "projects/etclient/entities/Projectile.h"

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"

#include <algorithm>
#include <cmath>

namespace zun {

Projectile::Projectile(int32_t effectId, int32_t seqId, int32_t level, int32_t sourceX, int32_t sourceZ,
                       int32_t startHeight, int32_t startCycle, int32_t endCycle, int32_t slope, int32_t startDistance,
                       int32_t target, int32_t endHeightOffset)
    : m_effectId(effectId)
    , m_level(level)
    , m_sourceX(sourceX)
    , m_sourceZ(sourceZ)
    , m_startHeight(startHeight)
    , m_endHeightOffset(endHeightOffset)
    , m_startCycle(startCycle)
    , m_endCycle(endCycle)
    , m_slope(slope)
    , m_startDistance(startDistance)
    , m_target(target)
{
    if (seqId != -1) {
        m_pSeq = tidemark::SeqType::Get(seqId);
    }
}

void Projectile::SetTarget(int32_t x, int32_t z, int32_t height, int32_t cycle)
{
    if (!m_moving) {
        const double dx = double(x - m_sourceX);
        const double dz = double(z - m_sourceZ);
        const double distance = std::sqrt(dx * dx + dz * dz);
        m_currentX = double(m_sourceX);
        m_currentZ = double(m_sourceZ);
        // A target on the source has no direction to start along: the
        // projectile starts on the source.
        if (distance > 0.0) {
            m_currentX += double(m_startDistance) * dx / distance;
            m_currentZ += double(m_startDistance) * dz / distance;
        }
        m_currentHeight = double(m_startHeight);
    }
    // Arriving at or before `cycle` would divide by zero or fly backwards:
    // at least one cycle remains.
    const double remaining = std::max(double(int64_t(m_endCycle) - cycle + 1), 1.0);
    m_speedX = (double(x) - m_currentX) / remaining;
    m_speedZ = (double(z) - m_currentZ) / remaining;
    m_horizontalSpeed = std::sqrt(m_speedX * m_speedX + m_speedZ * m_speedZ);
    if (!m_moving) {
        m_verticalSpeed = -m_horizontalSpeed * std::tan(double(m_slope) * SLOPE_TO_RADIANS);
    }
    m_verticalAcceleration =
        2.0 * (double(height) - (m_currentHeight + m_verticalSpeed * remaining)) / (remaining * remaining);
}

void Projectile::Advance(int32_t cycles)
{
    m_moving = true;
    const double c = double(cycles);
    m_currentX += m_speedX * c;
    m_currentZ += m_speedZ * c;
    const double a = m_verticalAcceleration * c;
    m_currentHeight += (m_verticalSpeed + a / 2.0) * c;
    m_verticalSpeed += a;
    m_yaw = (int32_t(std::atan2(m_speedX, m_speedZ) * RADIANS_TO_ANGLE) + 1024) & 2047;
    m_pitch = int32_t(std::atan2(m_verticalSpeed, m_horizontalSpeed) * RADIANS_TO_ANGLE) & 2047;
    if (m_pSeq != nullptr) {
        AdvanceSequence(cycles);
    }
}

void Projectile::AdvanceSequence(int32_t cycles)
{
    const tidemark::SeqType& seq = *m_pSeq;
    if (seq.UsesSkeleton()) {
        const int32_t length = seq.GetSkeletalLength();
        if (length <= 0) {
            m_frame = 0;
            return;
        }
        m_frame += cycles;
        if (m_frame >= length) {
            // Back by the loop offset; an offset outside 1 to the length
            // (none, or beyond the start) loops the whole range. The frame
            // stays inside the length however far it ran.
            const int32_t back = seq.loopOffset >= 1 && seq.loopOffset <= length ? seq.loopOffset : length;
            m_frame = length - back + (m_frame - length) % back;
        }
        return;
    }
    const int32_t frameCount = seq.GetFrameCount();
    if (frameCount == 0) {
        return;
    }
    m_frameCycle += cycles;
    for (;;) {
        // A frame of length 0 in content counts as one cycle, or the walk
        // would never leave a looping sequence.
        const int32_t length = std::max(seq.GetFrameDelay(m_frame), 1);
        if (m_frameCycle <= length) {
            break;
        }
        m_frameCycle -= length;
        ++m_frame;
        if (m_frame >= frameCount) {
            m_frame -= seq.loopOffset;
            if (m_frame < 0 || m_frame >= frameCount) {
                m_frame = 0;
            }
        }
    }
}

vmk::shared_ptr<tidemark::ModelLit> Projectile::GetModel()
{
    vmk::shared_ptr<tidemark::ModelLit> model =
        tidemark::EffectAnimType::Get(m_effectId)->GetModel(m_pSeq != nullptr ? m_frame : -1);
    if (model != nullptr) {
        model->RotateX(m_pitch);
    }
    return model;
}

} // namespace zun
