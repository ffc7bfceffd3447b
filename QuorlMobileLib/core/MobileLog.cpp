#include "QuorlMobileLib/core/MobileLog.h"

namespace zun {

constinit WarningChannel g_mobileLog("mobile");

} // namespace zun
