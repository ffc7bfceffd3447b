#pragma once
// Local and remote notifications: authorisation (badge, sound, alert and
// provisional), local notifications some seconds ahead with a random
// identifier, their cancelling and the question whether one is pending, the
// push-messaging client's registration token, and the delegate calls of the
// notification centre and the push-messaging client.
//
// The engine's bridge makes one object per call and lets it go; the centre
// and the client hold their delegate weakly, so delegate calls reach an
// object only while somebody keeps it. Answers about settings and pending
// notifications run on the centre's queue, not the main thread.
//
// Identifiers are drawn uniformly from 0 to 2147483646 from the system's
// secure source; one equal to an identifier this process handed out and
// has not seen cancelled is drawn again, so a new notification never
// silently replaces a pending one of this run.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/error/PlatformError.h"
#include "platform/services/clients/PushMessagingClient.h"
#include "platform/usernotifications/center/UserNotificationCenter.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun {

class MobileNotifications : public platform::UserNotificationCenterDelegate,
                            public platform::PushMessagingClientDelegate,
                            public vmk::enable_shared_from_this<MobileNotifications> {
public:
    static constexpr uint32_t AUTHORIZATION_OPTIONS = platform::NOTIFICATION_OPTION_BADGE |
                                                      platform::NOTIFICATION_OPTION_SOUND |
                                                      platform::NOTIFICATION_OPTION_ALERT |
                                                      platform::NOTIFICATION_OPTION_PROVISIONAL;
    static constexpr int32_t MAX_IDENTIFIER = 2147483646;

    // init: configures the push-messaging client's default application once
    // per process.
    static vmk::shared_ptr<MobileNotifications> Create();

    void registerForNotifications();
    // True only when notifications are authorised (provisional is not).
    void getNotificationSetting(std::function<void(bool)> callback);
    // Schedules the notification at least one second ahead; returns its
    // identifier at once, before the centre answers.
    int32_t sendLocalNotification(std::string_view title, std::string_view body, int32_t timeInSeconds);
    void cancelNotification(int32_t identifier);
    void isNotificationScheduled(int32_t identifier, std::function<void(bool)> onSuccess);
    // The client's own error goes to `onFailure` unchanged.
    void getLatestDeviceToken(std::function<void(const vmk::string& token)> onSuccess,
                              std::function<void(const platform::PlatformError& error)> onFailure);
    void openNotificationSettings();

    // A notification arriving in the foreground goes to the push-messaging
    // client and is not shown.
    void UserNotificationCenterWillPresentNotification(platform::UserNotificationCenter& center,
                                                       const platform::NotificationRequest& notification,
                                                       const std::function<void(uint32_t)>& completion) override;
    // The person opened a notification: "npR10l" to attribution, then
    // analytics.
    void UserNotificationCenterDidReceiveNotificationResponse(platform::UserNotificationCenter& center,
                                                              const platform::NotificationRequest& notification,
                                                              const std::function<void()>& completion) override;
    void MessagingDidReceiveRegistrationToken(std::string_view token) override;

    // The decimal text of an identifier, as the centre knows it.
    static vmk::string IdentifierText(int32_t identifier);
    // A new identifier in range, redrawn while it is one handed out before.
    static int32_t DrawIdentifier();

private:
    MobileNotifications();
};

} // namespace zun
