#include "projects/etclient/session/ServerMessageWarning.h"

namespace zun {

constinit WarningChannel g_serverMessageWarnings{"server message"};
constinit WarningChannel g_webAddressLog{"web address"};

void WarnBadServerMessage(int32_t kind, const tidemark::CheckedPacket& payload, const char* reason)
{
    g_serverMessageWarnings.Warn("kind %d (length %u, position %u): %s; message dropped", kind,
                                 static_cast<unsigned>(payload.GetSize()), static_cast<unsigned>(payload.GetPos()),
                                 reason);
}

} // namespace zun
