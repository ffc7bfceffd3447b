#include "QuorlMobileLib/notifications/MobileNotifications.h"

#include "QuorlMobileLib/analytics/MobileAnalytics.h"
#include "QuorlMobileLib/analytics/MobileAttribution.h"
#include "QuorlMobileLib/core/MobileLog.h"
#include "libs/hal/securerandom/SystemRandom.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/services/clients/ServiceDefaultApp.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/openurl/SystemURLOpener.h"

#include <cstdio>
#include <mutex>
#include <random>
#include <utility>

namespace zun {

namespace {

// Identifiers this process handed out and has not seen cancelled, oldest
// first; bounded so that a game scheduling for ever does not grow it.
constexpr size_t MAX_REMEMBERED_IDENTIFIERS = 4096;

std::mutex g_identifierMutex;
vmk::deque<int32_t> g_issuedIdentifiers;

bool WasIssued(int32_t identifier)
{
    for (const int32_t issued : g_issuedIdentifiers) {
        if (issued == identifier) {
            return true;
        }
    }
    return false;
}

uint32_t RandomWord()
{
    uint32_t word = 0;
    int error = 0;
    if (!ReadSystemRandom(&word, sizeof word, &error)) {
        static std::random_device s_device;
        word = s_device();
    }
    return word;
}

} // namespace

vmk::shared_ptr<MobileNotifications> MobileNotifications::Create()
{
    return vmk::shared_ptr<MobileNotifications>(new MobileNotifications());
}

MobileNotifications::MobileNotifications()
{
    platform::ServiceDefaultApp::ConfigureIfNeeded();
}

vmk::string MobileNotifications::IdentifierText(int32_t identifier)
{
    char text[16];
    snprintf(text, sizeof text, "%d", identifier);
    return text;
}

int32_t MobileNotifications::DrawIdentifier()
{
    std::lock_guard<std::mutex> lock(g_identifierMutex);
    for (;;) {
        // 31 bits are uniform on 0 to 2^31 - 1; the one value past the
        // range is drawn again.
        const int32_t identifier = static_cast<int32_t>(RandomWord() & 0x7FFFFFFFu);
        if (identifier > MAX_IDENTIFIER || WasIssued(identifier)) {
            continue;
        }
        if (g_issuedIdentifiers.size() >= MAX_REMEMBERED_IDENTIFIERS) {
            g_issuedIdentifiers.pop_front();
        }
        g_issuedIdentifiers.push_back(identifier);
        return identifier;
    }
}

void MobileNotifications::registerForNotifications()
{
    platform::UserNotificationCenter& center = platform::UserNotificationCenter::Current();
    center.SetDelegate(vmk::weak_ptr<platform::UserNotificationCenterDelegate>(shared_from_this()));
    center.RequestAuthorization(AUTHORIZATION_OPTIONS, [](bool, const platform::PlatformError* pError) {
        if (pError != nullptr) {
            g_mobileLog.Warn("Error Registering device: %s", pError->GetLocalizedDescription().c_str());
        }
    });
    platform::PushMessagingClient& messaging = platform::PushMessagingClient::Shared();
    messaging.SetAutoInitEnabled(true);
    messaging.SetDelegate(vmk::weak_ptr<platform::PushMessagingClientDelegate>(shared_from_this()));
    platform::DispatchToMain([] { platform::Application::Shared().RegisterForRemoteNotifications(); });
}

void MobileNotifications::getNotificationSetting(std::function<void(bool)> callback)
{
    platform::UserNotificationCenter::Current().GetNotificationSettings(
        [callback = std::move(callback)](platform::NotificationAuthorizationStatus status) {
            callback(status == platform::NotificationAuthorizationStatus::AUTHORIZED);
        });
}

int32_t MobileNotifications::sendLocalNotification(std::string_view title, std::string_view body,
                                                   int32_t timeInSeconds)
{
    platform::NotificationRequest request;
    request.m_content.m_titleLocalizationKey = title;
    request.m_content.m_bodyLocalizationKey = body;
    request.m_triggerSeconds = timeInSeconds < 1 ? 1.0 : static_cast<double>(timeInSeconds);
    request.m_repeats = false;
    const int32_t identifier = DrawIdentifier();
    request.m_identifier = IdentifierText(identifier);
    platform::UserNotificationCenter::Current().AddNotificationRequest(
        std::move(request), [](const platform::PlatformError* pError) {
            if (pError != nullptr) {
                g_mobileLog.Warn("Failed to schedule a Local Notification: %s",
                                 pError->GetLocalizedDescription().c_str());
            }
        });
    return identifier;
}

void MobileNotifications::cancelNotification(int32_t identifier)
{
    platform::UserNotificationCenter::Current().RemovePendingNotificationRequests({IdentifierText(identifier)});
    std::lock_guard<std::mutex> lock(g_identifierMutex);
    for (auto it = g_issuedIdentifiers.begin(); it != g_issuedIdentifiers.end(); ++it) {
        if (*it == identifier) {
            g_issuedIdentifiers.erase(it);
            break;
        }
    }
}

void MobileNotifications::isNotificationScheduled(int32_t identifier, std::function<void(bool)> onSuccess)
{
    platform::UserNotificationCenter::Current().GetPendingNotificationRequests(
        [text = IdentifierText(identifier), onSuccess = std::move(onSuccess)](
            const vmk::vector<platform::NotificationRequest>& pending) {
            for (const platform::NotificationRequest& request : pending) {
                if (request.m_identifier == text) {
                    onSuccess(true);
                    return;
                }
            }
            onSuccess(false);
        });
}

void MobileNotifications::getLatestDeviceToken(std::function<void(const vmk::string&)> onSuccess,
                                               std::function<void(const platform::PlatformError&)> onFailure)
{
    platform::PushMessagingClient::Shared().Token(
        [onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](const vmk::string* pToken,
                                                                             const platform::PlatformError* pError) {
            if (pError != nullptr) {
                onFailure(*pError);
            } else {
                onSuccess(*pToken);
            }
        });
}

void MobileNotifications::openNotificationSettings()
{
    platform::OpenURLInSystem(platform::APPLICATION_SETTINGS_URL);
}

void MobileNotifications::UserNotificationCenterWillPresentNotification(
    platform::UserNotificationCenter&, const platform::NotificationRequest& notification,
    const std::function<void(uint32_t)>& completion)
{
    platform::PushMessagingClient::Shared().AppDidReceiveMessage(notification.m_content.m_userInfo);
    completion(0);
}

void MobileNotifications::UserNotificationCenterDidReceiveNotificationResponse(platform::UserNotificationCenter&,
                                                                               const platform::NotificationRequest&,
                                                                               const std::function<void()>& completion)
{
    MobileAttribution::sharedAttribution().sendEvent("npR10l");
    MobileAnalytics::sharedAnalytics().sendEvent("npR10l");
    completion();
}

void MobileNotifications::MessagingDidReceiveRegistrationToken(std::string_view) {}

} // namespace zun
