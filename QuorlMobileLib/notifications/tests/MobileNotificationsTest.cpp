#include "QuorlMobileLib/notifications/DeviceTokenProcessor.h"
#include "QuorlMobileLib/notifications/MobileNotifications.h"
#include "QuorlMobileLib/notifications/RemoteNotificationProcessor.h"

#include "QuorlMobileLib/core/MobileLog.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/services/clients/AttributionClient.h"
#include "platform/services/clients/ServiceDefaultApp.h"
#include "platform/services/clients/ServiceEventLog.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/openurl/SystemURLOpener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::MobileNotifications;
namespace platform = zun::platform;

std::mutex g_notificationLogMutex;
std::vector<std::string> g_notificationLog;

void CollectNotificationLog(const char* pMessage)
{
    std::lock_guard<std::mutex> lock(g_notificationLogMutex);
    g_notificationLog.emplace_back(pMessage);
}

class MobileNotificationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Center().Reset();
        platform::PushMessagingClient::Shared().Reset();
        platform::ServiceEventLog::Shared().Clear();
        platform::DrainMainQueue();
        {
            std::lock_guard<std::mutex> lock(g_notificationLogMutex);
            g_notificationLog.clear();
        }
        m_previousSink = zun::g_mobileLog.SetSink(&CollectNotificationLog);
    }
    void TearDown() override
    {
        Center().Flush();
        platform::DrainMainQueue();
        zun::g_mobileLog.SetSink(m_previousSink);
        Center().Reset();
    }

    static platform::UserNotificationCenter& Center() { return platform::UserNotificationCenter::Current(); }

    // Asks whether the notification is pending and waits for the centre.
    static bool IsScheduled(int32_t identifier, bool* pOnCentreQueue = nullptr)
    {
        std::atomic<int> answer{-1};
        std::atomic<bool> offMain{false};
        const std::thread::id mainId = std::this_thread::get_id();
        MobileNotifications::Create()->isNotificationScheduled(identifier, [&](bool scheduled) {
            offMain = std::this_thread::get_id() != mainId;
            answer = scheduled ? 1 : 0;
        });
        Center().Flush();
        if (pOnCentreQueue != nullptr) {
            *pOnCentreQueue = offMain;
        }
        return answer == 1;
    }

    static std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(g_notificationLogMutex);
        return g_notificationLog;
    }

    zun::WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(MobileNotificationsTest, ALocalNotificationIsScheduledAtLeastASecondAheadUnderItsIdentifier)
{
    struct Case {
        int32_t m_seconds;
        double m_trigger;
    };
    const std::vector<Case> cases = {{0, 1}, {-5, 1}, {1, 1}, {90, 90}, {INT32_MIN, 1}};
    for (const Case& c : cases) {
        const int32_t identifier = MobileNotifications::Create()->sendLocalNotification("title_key", "body_key", c.m_seconds);
        EXPECT_GE(identifier, 0);
        EXPECT_LE(identifier, MobileNotifications::MAX_IDENTIFIER);
        Center().Flush();
        const auto pending = Center().GetPendingForTesting();
        ASSERT_FALSE(pending.empty());
        const platform::NotificationRequest& request = pending.back();
        EXPECT_EQ(request.m_identifier, MobileNotifications::IdentifierText(identifier));
        EXPECT_EQ(request.m_triggerSeconds, c.m_trigger) << c.m_seconds;
        EXPECT_FALSE(request.m_repeats);
        EXPECT_EQ(request.m_content.m_titleLocalizationKey, "title_key");
        EXPECT_EQ(request.m_content.m_bodyLocalizationKey, "body_key");
    }
    EXPECT_EQ(MobileNotifications::IdentifierText(7), "7");
}

TEST_F(MobileNotificationsTest, APendingNotificationIsReportedUntilDeliveredOrCancelled)
{
    const int32_t delivered = MobileNotifications::Create()->sendLocalNotification("t", "b", 60);
    const int32_t cancelled = MobileNotifications::Create()->sendLocalNotification("t", "b", 60);
    bool onCentreQueue = false;
    EXPECT_TRUE(IsScheduled(delivered, &onCentreQueue));
    EXPECT_TRUE(onCentreQueue) << "the answer comes on the centre's queue";
    EXPECT_TRUE(IsScheduled(cancelled));

    MobileNotifications::Create()->cancelNotification(cancelled);
    EXPECT_FALSE(IsScheduled(cancelled));
    EXPECT_TRUE(IsScheduled(delivered));
    // An identifier that is not pending changes nothing.
    MobileNotifications::Create()->cancelNotification(cancelled == 5 ? 6 : 5);
    EXPECT_TRUE(IsScheduled(delivered));

    ASSERT_TRUE(Center().Deliver(MobileNotifications::IdentifierText(delivered).c_str(), false));
    EXPECT_FALSE(IsScheduled(delivered));
}

TEST_F(MobileNotificationsTest, IdentifiersAreNeverOnesThisProcessStillHolds)
{
    std::set<int32_t> seen;
    for (int i = 0; i < 4000; ++i) {
        const int32_t identifier = MobileNotifications::DrawIdentifier();
        ASSERT_GE(identifier, 0);
        ASSERT_LE(identifier, MobileNotifications::MAX_IDENTIFIER);
        ASSERT_TRUE(seen.insert(identifier).second) << "drawn twice: " << identifier;
    }
}

TEST_F(MobileNotificationsTest, OnlyAuthorisedNotificationsCountAsEnabled)
{
    struct Case {
        platform::NotificationAuthorizationStatus m_status;
        bool m_enabled;
    };
    const std::vector<Case> cases = {
        {platform::NotificationAuthorizationStatus::AUTHORIZED, true},
        {platform::NotificationAuthorizationStatus::PROVISIONAL, false},
        {platform::NotificationAuthorizationStatus::DENIED, false},
        {platform::NotificationAuthorizationStatus::EPHEMERAL, false},
    };
    for (const Case& c : cases) {
        Center().Reset();
        Center().SetAuthorizationAnswer(c.m_status, std::nullopt);
        auto notifications = MobileNotifications::Create();
        notifications->registerForNotifications();
        std::atomic<int> enabled{-1};
        notifications->getNotificationSetting([&](bool value) { enabled = value ? 1 : 0; });
        Center().Flush();
        EXPECT_EQ(enabled.load(), c.m_enabled ? 1 : 0) << static_cast<int>(c.m_status);
    }
    Center().Reset();
    std::atomic<int> undetermined{-1};
    MobileNotifications::Create()->getNotificationSetting([&](bool value) { undetermined = value ? 1 : 0; });
    Center().Flush();
    EXPECT_EQ(undetermined.load(), 0);
}

TEST_F(MobileNotificationsTest, RegistrationAsksForTheFourOptionsAndTheRemoteNotifications)
{
    platform::Application::Shared().SetDeviceToken({});
    const uint32_t registrations = platform::Application::Shared().GetRemoteNotificationRegistrationCount();
    Center().SetAuthorizationAnswer(platform::NotificationAuthorizationStatus::DENIED,
                                    platform::PlatformError("UserNotificationsError", 1));
    auto notifications = MobileNotifications::Create();
    EXPECT_TRUE(platform::ServiceDefaultApp::IsConfigured());
    notifications->registerForNotifications();
    Center().Flush();
    EXPECT_EQ(Center().GetRequestedOptions(), 71u);
    EXPECT_TRUE(platform::PushMessagingClient::Shared().IsAutoInitEnabled());
    EXPECT_EQ(platform::PushMessagingClient::Shared().GetDelegate().get(),
              static_cast<platform::PushMessagingClientDelegate*>(notifications.get()));
    EXPECT_EQ(platform::Application::Shared().GetRemoteNotificationRegistrationCount(), registrations)
        << "the registration waits for the main queue";
    platform::DrainMainQueue();
    EXPECT_EQ(platform::Application::Shared().GetRemoteNotificationRegistrationCount(), registrations + 1);
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Error Registering device: ", 0), 0u);
}

TEST_F(MobileNotificationsTest, TheDelegateHidesForegroundNotificationsAndReportsOpenedOnesWhileItLives)
{
    auto notifications = MobileNotifications::Create();
    notifications->registerForNotifications();
    Center().Flush();
    platform::DrainMainQueue();

    const int32_t identifier = notifications->sendLocalNotification("t", "b", 1);
    Center().Flush();
    const vmk::string text = MobileNotifications::IdentifierText(identifier);
    ASSERT_TRUE(Center().Deliver(text.c_str(), true));
    platform::DrainMainQueue();
    EXPECT_EQ(Center().GetLastPresentationOptions(), 0u) << "not shown in the foreground";
    EXPECT_EQ(platform::PushMessagingClient::Shared().GetReceivedMessages().size(), 1u);

    ASSERT_TRUE(Center().Open(text.c_str()));
    platform::DrainMainQueue();
    std::vector<std::string> events;
    for (const auto& name : platform::ServiceEventLog::Shared().GetEventNames()) {
        events.emplace_back(name.c_str());
    }
    EXPECT_EQ(events, (std::vector<std::string>{"attribution:npR10l", "analytics:npR10l"}));

    // Once the object is let go, nothing answers the centre.
    notifications.reset();
    platform::ServiceEventLog::Shared().Clear();
    ASSERT_TRUE(Center().Open(text.c_str()));
    platform::DrainMainQueue();
    EXPECT_TRUE(platform::ServiceEventLog::Shared().GetEvents().empty());
}

TEST_F(MobileNotificationsTest, TheTokenTheSettingsPageAndTheHandOvers)
{
    std::string token;
    std::string failureDomain;
    platform::PushMessagingClient::Shared().SetRegistrationToken(vmk::string("registration-token"), std::nullopt);
    MobileNotifications::Create()->getLatestDeviceToken([&](const vmk::string& value) { token = value.c_str(); },
                                                        [&](const platform::PlatformError&) {});
    platform::PushMessagingClient::Shared().SetRegistrationToken(std::nullopt,
                                                                 platform::PlatformError("PushMessagingError", 9));
    MobileNotifications::Create()->getLatestDeviceToken(
        [](const vmk::string&) {}, [&](const platform::PlatformError& error) { failureDomain = error.GetDomain().c_str(); });
    platform::DrainMainQueue();
    EXPECT_EQ(token, "registration-token");
    EXPECT_EQ(failureDomain, "PushMessagingError") << "the client's own error, unchanged";

    platform::TakeOpenedURLs();
    MobileNotifications::Create()->openNotificationSettings();
    const auto opened = platform::TakeOpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], platform::APPLICATION_SETTINGS_URL);

    const vmk::vector<uint8_t> deviceToken = {1, 2, 3};
    zun::DeviceTokenProcessor processor;
    processor.registerDeviceTokenWithPushMessaging(deviceToken);
    processor.registerUninstallTokenWithAttribution(deviceToken);
    EXPECT_EQ(platform::PushMessagingClient::Shared().GetDeviceToken(), deviceToken);
    EXPECT_EQ(platform::AttributionClient::Shared().GetUninstallToken(), deviceToken);
    Json::Value payload(Json::objectValue);
    payload["aps"] = "x";
    zun::RemoteNotificationProcessor().receivedRemoteNotification(payload);
    ASSERT_EQ(platform::PushMessagingClient::Shared().GetReceivedMessages().size(), 1u);
    EXPECT_EQ(platform::PushMessagingClient::Shared().GetReceivedMessages()[0]["aps"].asString(), "x");

    Center().SetAddFailure(platform::PlatformError("UserNotificationsError", 1));
    MobileNotifications::Create()->sendLocalNotification("t", "b", 5);
    Center().Flush();
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Failed to schedule a Local Notification: ", 0), 0u);
}

} // namespace
