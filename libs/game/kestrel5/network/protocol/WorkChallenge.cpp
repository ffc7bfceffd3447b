#include "libs/game/kestrel5/network/protocol/WorkChallenge.h"

#include <cstdio>

namespace zun::game {

bool WorkChallenge::Read(CheckedPacket& packet)
{
    m_firstValue = packet.GetUInt8();
    m_difficulty = packet.GetUInt8();
    vmk::string text;
    packet.GetString(text);
    m_text.swap(text);
    if (packet.HasFailed()) {
        m_firstValue = 0;
        m_difficulty = 0;
        m_text.clear();
        return false;
    }
    return true;
}

vmk::string WorkChallenge::Format() const
{
    char numbers[24];
    const int length = snprintf(numbers, sizeof numbers, "%x%x", static_cast<unsigned>(m_firstValue),
                                static_cast<unsigned>(m_difficulty));
    vmk::string text(numbers, static_cast<size_t>(length));
    text += m_text;
    return text;
}

} // namespace zun::game
