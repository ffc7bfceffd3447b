#include "libs/graphics/kestrel7/animation/AnimKey.h"

#include <cmath>

namespace zun::graphics {

bool AnimKey::Decode(CheckedPacket& packet, const char** pReason)
{
    m_time = packet.GetInt16();
    m_value = packet.GetFloat();
    m_inTanX = packet.GetFloat();
    m_inTanY = packet.GetFloat();
    m_outTanX = packet.GetFloat();
    m_outTanY = packet.GetFloat();
    if (packet.HasFailed()) {
        *pReason = "a key is cut short";
        return false;
    }
    if (!std::isfinite(m_value) || !std::isfinite(m_inTanX) || !std::isfinite(m_inTanY) ||
        !std::isfinite(m_outTanX) || !std::isfinite(m_outTanY)) {
        *pReason = "a key holds a value that is not a finite number";
        return false;
    }
    if (m_inTanX < 0.0f) {
        *pReason = "an in-tangent points backwards along x";
        return false;
    }
    if (m_outTanX < 0.0f) {
        *pReason = "an out-tangent points backwards along x";
        return false;
    }
    return true;
}

} // namespace zun::graphics
