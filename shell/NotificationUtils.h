#pragma once
// What the application delegate hands to the mobile services library when
// the system delivers the push device token or a remote notification.

#include "libs/vmk/Containers.h"

#include <json/value.h>

#include <cstdint>

namespace zun {

class NotificationUtils {
public:
    // The fetch result the delegate reports for a remote notification.
    static constexpr int32_t BACKGROUND_FETCH_NEW_DATA = 0;

    // To the push-messaging client, then to attribution for its uninstall
    // measurement.
    static void processDeviceToken(const vmk::vector<uint8_t>& deviceToken);
    static void processRemoteNotification(const Json::Value& notification);
};

} // namespace zun
