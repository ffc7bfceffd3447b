#pragma once
// Hands the push service's device token to the push-messaging client, and
// to the attribution client for its uninstall measurement; the bridge calls
// both, in this order, when the platform delivers the token.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

class DeviceTokenProcessor {
public:
    void registerDeviceTokenWithPushMessaging(const vmk::vector<uint8_t>& deviceToken);
    void registerUninstallTokenWithAttribution(const vmk::vector<uint8_t>& deviceToken);
};

} // namespace zun
