#pragma once
// The mobile services library's lines for the system log. They name steps
// and statuses, never a token, code, nonce, secret, player or account id:
// those are secrets or identify a person. Tests install a sink to read them.

#include "libs/vmk/WarningChannel.h"

namespace zun {

extern constinit WarningChannel g_mobileLog;

} // namespace zun
