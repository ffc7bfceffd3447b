#pragma once
// One message from the game server as ServerConnection::Receive hands it to
// the dispatcher: its kind and its payload, position 0, no bit access. The
// payload is outside data, so its reads are checked.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"

#include <cstdint>

namespace zun::tidemark {

struct ServerMessage {
    int32_t m_kind = -1;
    CheckedPacket p;
};

} // namespace zun::tidemark
