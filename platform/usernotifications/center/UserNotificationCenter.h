#pragma once
// Stand-in for the platform's user-notification centre: authorisation,
// pending local notifications with time-interval triggers, and the delegate
// that hears of a notification arriving in the foreground and of the person
// opening one. Pending requests live in the process (the platform keeps
// them across launches; nothing here outlives the run).
//
// Answers come on the centre's own queue, not the main thread, as the
// platform's do; delegate calls come on the main queue. The delegate is held
// weakly. Time does not pass by itself: tests deliver a pending request
// (Deliver) and open a delivered one (Open). Any thread.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/dispatch/queue/SerialQueue.h"
#include "platform/foundation/error/PlatformError.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace zun::platform {

class UserNotificationCenter;

// The platform's values.
enum class NotificationAuthorizationStatus : int32_t {
    NOT_DETERMINED = 0,
    DENIED = 1,
    AUTHORIZED = 2,
    PROVISIONAL = 3,
    EPHEMERAL = 4,
};
constexpr uint32_t NOTIFICATION_OPTION_BADGE = 1;
constexpr uint32_t NOTIFICATION_OPTION_SOUND = 2;
constexpr uint32_t NOTIFICATION_OPTION_ALERT = 4;
constexpr uint32_t NOTIFICATION_OPTION_PROVISIONAL = 64;

struct NotificationContent {
    // Keys of the application's string table, looked up at delivery.
    vmk::string m_titleLocalizationKey;
    vmk::string m_bodyLocalizationKey;
    Json::Value m_userInfo;
};

struct NotificationRequest {
    vmk::string m_identifier;
    NotificationContent m_content;
    double m_triggerSeconds = 0;
    bool m_repeats = false;
};

class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    // `completion` takes the presentation options (0: not shown).
    virtual void UserNotificationCenterWillPresentNotification(UserNotificationCenter& center,
                                                               const NotificationRequest& notification,
                                                               const std::function<void(uint32_t)>& completion) = 0;
    virtual void UserNotificationCenterDidReceiveNotificationResponse(UserNotificationCenter& center,
                                                                      const NotificationRequest& notification,
                                                                      const std::function<void()>& completion) = 0;
};

class UserNotificationCenter {
public:
    static constexpr const char* ERROR_DOMAIN = "UserNotificationsError";
    static constexpr int64_t ERROR_NOTIFICATIONS_NOT_ALLOWED = 1;

    static UserNotificationCenter& Current();

    void SetDelegate(const vmk::weak_ptr<UserNotificationCenterDelegate>& delegate);

    // The person's answer comes on the centre's queue.
    void RequestAuthorization(uint32_t options, std::function<void(bool granted, const PlatformError* pError)> answer);
    void GetNotificationSettings(std::function<void(NotificationAuthorizationStatus)> answer);
    // A request with an identifier that is pending replaces it.
    void AddNotificationRequest(NotificationRequest request, std::function<void(const PlatformError*)> completion);
    void RemovePendingNotificationRequests(const vmk::vector<vmk::string>& identifiers);
    void GetPendingNotificationRequests(std::function<void(const vmk::vector<NotificationRequest>&)> answer);

    // Tests: the person's answer to the prompt and the status it leaves,
    // a failure of the next additions, what was asked.
    void SetAuthorizationAnswer(NotificationAuthorizationStatus status, std::optional<PlatformError> error);
    void SetAddFailure(std::optional<PlatformError> error);
    uint32_t GetRequestedOptions() const;
    vmk::vector<NotificationRequest> GetPendingForTesting() const;
    // The pending request's time came: it leaves the pending list; in the
    // foreground the delegate is asked how to present it. Returns false
    // when it was not pending.
    bool Deliver(std::string_view identifier, bool inForeground);
    // The person opens a delivered notification.
    bool Open(std::string_view identifier);
    // The presentation options the delegate gave the last foreground one.
    std::optional<uint32_t> GetLastPresentationOptions() const;
    // Waits until the centre's queue has answered everything asked.
    void Flush() { m_queue.Flush(); }
    void Reset();

private:
    UserNotificationCenter();

    mutable std::mutex m_mutex;
    vmk::weak_ptr<UserNotificationCenterDelegate> m_delegate;
    vmk::vector<NotificationRequest> m_pending;
    vmk::vector<NotificationRequest> m_delivered;
    NotificationAuthorizationStatus m_status = NotificationAuthorizationStatus::NOT_DETERMINED;
    NotificationAuthorizationStatus m_answerStatus = NotificationAuthorizationStatus::AUTHORIZED;
    std::optional<PlatformError> m_answerError;
    std::optional<PlatformError> m_addFailure;
    uint32_t m_requestedOptions = 0;
    std::optional<uint32_t> m_lastPresentationOptions;
    SerialQueue m_queue;
};

} // namespace zun::platform
