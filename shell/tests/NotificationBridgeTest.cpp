// The notifications bridge over the mobile services library's stand-ins:
// the scheduled-notification query and its answers, the sixth argument of
// the extended send, the device token's retrieval, and the delegate's
// hand-overs of tokens, remote notifications and opened URLs.

#include "shell/AppDelegate.h"
#include "shell/NotificationBridge.h"

#include "QuorlMobileLib/core/MobileLog.h"
#include "libs/hal/system/Clipboard.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/services/clients/AttributionClient.h"
#include "platform/services/clients/PushMessagingClient.h"
#include "platform/uikit/app/AlertController.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/ViewController.h"
#include "platform/usernotifications/center/UserNotificationCenter.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;

std::vector<std::string> g_bridgeLog;

void CollectBridgeLog(const char* pMessage)
{
    g_bridgeLog.emplace_back(pMessage);
}

class NotificationBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserNotificationCenter::Current().Reset();
        platform::PushMessagingClient::Shared().Reset();
        platform::AttributionClient::Shared().Reset();
        platform::Application::Shared().SetDelegate(&m_delegate);
        g_bridgeLog.clear();
        m_previousSink = g_mobileLog.SetSink(&CollectBridgeLog);
    }
    void TearDown() override
    {
        platform::UserNotificationCenter::Current().Flush();
        platform::DrainMainQueue();
        platform::Application::Shared().SetDelegate(nullptr);
        g_mobileLog.SetSink(m_previousSink);
    }

    static void Settle()
    {
        platform::UserNotificationCenter::Current().Flush();
        platform::DrainMainQueue();
    }

    const char* m_arguments[1] = {"quorl"};
    AppDelegate m_delegate{1, m_arguments};
    WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(NotificationBridgeTest, TheGamePollsTheAnswerOfItsQuery)
{
    EXPECT_EQ(GetLocalNotificationScheduled(), 0) << "no answer before any query";
    const int32_t identifier = SendLocalNotification("title", "body", nullptr, 60);
    QueryLocalNotificationScheduled(identifier);
    // The centre has not answered while the main thread looks.
    const int32_t early = GetLocalNotificationScheduled();
    EXPECT_TRUE(early == 0 || early == 1);
    Settle();
    EXPECT_EQ(GetLocalNotificationScheduled(), 1);

    CancelLocalNotification(identifier);
    QueryLocalNotificationScheduled(identifier);
    Settle();
    EXPECT_EQ(GetLocalNotificationScheduled(), 2);
}

TEST_F(NotificationBridgeTest, AnAnswerToAnOlderQueryIsDropped)
{
    const auto older = m_delegate.BeginLocalNotificationQuery();
    const auto newer = m_delegate.BeginLocalNotificationQuery();
    EXPECT_EQ(m_delegate.getLocalNotificationScheduled(), 0);
    newer(false);
    older(true);
    EXPECT_EQ(m_delegate.getLocalNotificationScheduled(), 2);
    newer(true);
    EXPECT_EQ(m_delegate.getLocalNotificationScheduled(), 2) << "a query is answered once";

    // Answers from another thread while the game polls.
    const auto answer = m_delegate.BeginLocalNotificationQuery();
    std::thread centre([&answer] { answer(true); });
    while (m_delegate.getLocalNotificationScheduled() == 0) {
        std::this_thread::yield();
    }
    centre.join();
    EXPECT_EQ(m_delegate.getLocalNotificationScheduled(), 1);
}

TEST_F(NotificationBridgeTest, TheExtendedSendTakesItsDelayFromTheSixthArgument)
{
    SendLocalNotificationEx("title", "body", "ignored", 500, 1, 30);
    Settle();
    const auto pending = platform::UserNotificationCenter::Current().GetPendingForTesting();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].m_triggerSeconds, 30.0);
}

TEST_F(NotificationBridgeTest, TheDeviceTokenGoesToTheClipboardWithAnAlertOrOnlyToTheLog)
{
    auto window = vmk::make_shared<platform::NativeWindow>(platform::Rect{{}, {64.0, 48.0}});
    auto root = vmk::make_shared<platform::ViewController>();
    window->SetRootViewController(root);
    m_delegate.SetWindow(window);

    Clipboard().SetText("before");
    platform::PushMessagingClient::Shared().SetRegistrationToken(std::nullopt,
                                                                 platform::PlatformError("PushMessagingError", 4));
    RetrieveDeviceToken();
    Settle();
    vmk::string text;
    ASSERT_TRUE(Clipboard().GetText(text));
    EXPECT_EQ(text, "before");
    EXPECT_EQ(root->GetPresentedViewController(), nullptr);
    ASSERT_EQ(g_bridgeLog.size(), 1u);
    EXPECT_EQ(g_bridgeLog[0].rfind("Their was an issue retrieving the device token : ", 0), 0u);

    platform::PushMessagingClient::Shared().SetRegistrationToken(vmk::string("registration-token-1"), std::nullopt);
    RetrieveDeviceToken();
    Settle();
    ASSERT_TRUE(Clipboard().GetText(text));
    EXPECT_EQ(text, "registration-token-1");
    const auto& alert = root->GetPresentedViewController();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->GetTitle(), "Device Token");
    EXPECT_EQ(alert->GetMessage(), "Device token copied to clipboard");
    ASSERT_EQ(alert->GetActions().size(), 1u);
    EXPECT_EQ(alert->GetActions()[0].m_title, "OK");
    EXPECT_EQ(alert->GetStyle(), platform::AlertStyle::ALERT);
    alert->ChooseAction(0);
    m_delegate.SetWindow(nullptr);
}

TEST_F(NotificationBridgeTest, TheDelegateHandsOverTokensNotificationsAndOpenedUrls)
{
    const vmk::vector<uint8_t> token = {0xAB, 0xCD};
    platform::Application::Shared().SetDeviceToken(token);
    RegisterForNotifications();
    Settle();
    EXPECT_EQ(platform::PushMessagingClient::Shared().GetDeviceToken(), token);
    EXPECT_EQ(platform::AttributionClient::Shared().GetUninstallToken(), token);
    platform::Application::Shared().SetDeviceToken({});

    Json::Value payload(Json::objectValue);
    payload["message"] = "hello";
    std::optional<int32_t> fetchResult;
    m_delegate.ApplicationDidReceiveRemoteNotification(payload, [&](int32_t result) { fetchResult = result; });
    EXPECT_EQ(fetchResult, 0);
    ASSERT_EQ(platform::PushMessagingClient::Shared().GetReceivedMessages().size(), 1u);

    platform::OpenURLOptions options;
    EXPECT_FALSE(platform::Application::Shared().OpenURLFromSystem("quorl-jav://x/y", options));
    std::string seen;
    m_delegate.setOpenURLCallback([&](std::string_view url, const platform::OpenURLOptions&) {
        seen = std::string(url);
        return true;
    });
    EXPECT_TRUE(platform::Application::Shared().OpenURLFromSystem("quorl-jav://x/y", options));
    EXPECT_EQ(seen, "quorl-jav://x/y");
}

} // namespace
