#pragma once
// The one warning of a server message that a handler refused: bad data (a
// payload that ends early, an index outside its table, a record that does
// not exist) drops the message. The warning names the kind, the payload's
// length and the read position, and the reason; never payload bytes, which
// may carry a player's text or a session value. See docs/server-messages.md.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/WarningChannel.h"

#include <cstdint>

namespace zun {

extern constinit WarningChannel g_serverMessageWarnings;
// The web addresses the server had the client open (without their query).
extern constinit WarningChannel g_webAddressLog;

// "kind %d (length %u, position %u): <reason>; message dropped".
void WarnBadServerMessage(int32_t kind, const tidemark::CheckedPacket& payload, const char* reason);

} // namespace zun
