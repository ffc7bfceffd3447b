#include "shell/NotificationBridge.h"

#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/notifications/MobileNotifications.h"
#include "libs/hal/system/Clipboard.h"
#include "platform/uikit/app/AlertController.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/ViewController.h"
#include "shell/AppDelegate.h"

namespace zun {

namespace {

AppDelegate* CurrentDelegate()
{
    return dynamic_cast<AppDelegate*>(platform::Application::Shared().GetDelegate());
}

const char* TextOrEmpty(const char* pText)
{
    return pText != nullptr ? pText : "";
}

} // namespace

void InitNotifications(const char*, const char*) {}

void ShutdownNotifications() {}

int32_t SendLocalNotification(const char* pTitle, const char* pBody, const char*, int32_t seconds)
{
    return MobileNotifications::Create()->sendLocalNotification(TextOrEmpty(pTitle), TextOrEmpty(pBody), seconds);
}

int32_t SendLocalNotificationEx(const char* pTitle, const char* pBody, const char*, int32_t, int32_t, int32_t seconds)
{
    return MobileNotifications::Create()->sendLocalNotification(TextOrEmpty(pTitle), TextOrEmpty(pBody), seconds);
}

void CancelLocalNotification(int32_t identifier)
{
    MobileNotifications::Create()->cancelNotification(identifier);
}

void QueryLocalNotificationScheduled(int32_t identifier)
{
    AppDelegate* pDelegate = CurrentDelegate();
    if (pDelegate == nullptr) {
        return;
    }
    MobileNotifications::Create()->isNotificationScheduled(identifier, pDelegate->BeginLocalNotificationQuery());
}

int32_t GetLocalNotificationScheduled()
{
    const AppDelegate* pDelegate = CurrentDelegate();
    return pDelegate != nullptr ? pDelegate->getLocalNotificationScheduled() : AppDelegate::NOTIFICATION_QUERY_PENDING;
}

void RegisterForNotifications()
{
    MobileNotifications::Create()->registerForNotifications();
}

void OpenNotificationSettings()
{
    MobileNotifications::Create()->openNotificationSettings();
}

void RetrieveDeviceToken()
{
    AppDelegate* pDelegate = CurrentDelegate();
    vmk::shared_ptr<platform::ViewController> root;
    if (pDelegate != nullptr && pDelegate->GetWindow()) {
        root = pDelegate->GetWindow()->GetRootViewController();
    }
    MobileNotifications::Create()->getLatestDeviceToken(
        [root](const vmk::string& token) {
            Clipboard().SetText(token.c_str());
            if (!root) {
                return;
            }
            auto alert = vmk::make_shared<platform::AlertController>("Device Token", "Device token copied to clipboard",
                                                                     platform::AlertStyle::ALERT);
            alert->AddAction("OK", platform::AlertActionStyle::DEFAULT, nullptr);
            root->PresentViewController(alert, true);
        },
        [](const platform::PlatformError& error) {
            g_mobileLog.Warn("Their was an issue retrieving the device token : %s",
                             error.GetLocalizedDescription().c_str());
        });
}

} // namespace zun
