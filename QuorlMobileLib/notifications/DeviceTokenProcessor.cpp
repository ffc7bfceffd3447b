#include "QuorlMobileLib/notifications/DeviceTokenProcessor.h"

#include "platform/services/clients/AttributionClient.h"
#include "platform/services/clients/PushMessagingClient.h"

namespace zun {

void DeviceTokenProcessor::registerDeviceTokenWithPushMessaging(const vmk::vector<uint8_t>& deviceToken)
{
    platform::PushMessagingClient::Shared().SetDeviceToken(deviceToken);
}

void DeviceTokenProcessor::registerUninstallTokenWithAttribution(const vmk::vector<uint8_t>& deviceToken)
{
    platform::AttributionClient::Shared().RegisterUninstall(deviceToken);
}

} // namespace zun
