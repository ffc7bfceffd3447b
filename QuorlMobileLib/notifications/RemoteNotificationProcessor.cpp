#include "QuorlMobileLib/notifications/RemoteNotificationProcessor.h"

#include "platform/services/clients/PushMessagingClient.h"

namespace zun {

void RemoteNotificationProcessor::receivedRemoteNotification(const Json::Value& notification)
{
    platform::PushMessagingClient::Shared().AppDidReceiveMessage(notification);
}

} // namespace zun
