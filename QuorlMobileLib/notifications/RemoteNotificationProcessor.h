#pragma once
// Hands a remote notification's payload to the push-messaging client.

#include <json/value.h>

namespace zun {

class RemoteNotificationProcessor {
public:
    void receivedRemoteNotification(const Json::Value& notification);
};

} // namespace zun
