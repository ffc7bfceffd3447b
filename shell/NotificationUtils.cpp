#include "shell/NotificationUtils.h"

#include "QuorlMobileLib/notifications/DeviceTokenProcessor.h"
#include "QuorlMobileLib/notifications/RemoteNotificationProcessor.h"

namespace zun {

void NotificationUtils::processDeviceToken(const vmk::vector<uint8_t>& deviceToken)
{
    DeviceTokenProcessor processor;
    processor.registerDeviceTokenWithPushMessaging(deviceToken);
    processor.registerUninstallTokenWithAttribution(deviceToken);
}

void NotificationUtils::processRemoteNotification(const Json::Value& notification)
{
    RemoteNotificationProcessor().receivedRemoteNotification(notification);
}

} // namespace zun
