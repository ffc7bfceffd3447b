#include "platform/usernotifications/center/UserNotificationCenter.h"

#include "platform/dispatch/queue/MainQueue.h"

#include <algorithm>
#include <utility>

namespace zun::platform {

UserNotificationCenter& UserNotificationCenter::Current()
{
    static UserNotificationCenter s_center;
    return s_center;
}

UserNotificationCenter::UserNotificationCenter() : m_queue("Notifications") {}

void UserNotificationCenter::SetDelegate(const vmk::weak_ptr<UserNotificationCenterDelegate>& delegate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delegate = delegate;
}

void UserNotificationCenter::RequestAuthorization(uint32_t options,
                                                  std::function<void(bool, const PlatformError*)> answer)
{
    bool granted = false;
    std::optional<PlatformError> error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requestedOptions = options;
        if (m_status == NotificationAuthorizationStatus::NOT_DETERMINED) {
            m_status = m_answerStatus;
        }
        error = m_answerError;
        granted = !error && (m_status == NotificationAuthorizationStatus::AUTHORIZED ||
                             m_status == NotificationAuthorizationStatus::PROVISIONAL);
    }
    m_queue.Async([answer = std::move(answer), granted, error = std::move(error)] {
        answer(granted, error ? &*error : nullptr);
    });
}

void UserNotificationCenter::GetNotificationSettings(std::function<void(NotificationAuthorizationStatus)> answer)
{
    NotificationAuthorizationStatus status;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        status = m_status;
    }
    m_queue.Async([answer = std::move(answer), status] { answer(status); });
}

void UserNotificationCenter::AddNotificationRequest(NotificationRequest request,
                                                    std::function<void(const PlatformError*)> completion)
{
    std::optional<PlatformError> error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        error = m_addFailure;
        if (!error) {
            m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                           [&request](const NotificationRequest& pending) {
                                               return pending.m_identifier == request.m_identifier;
                                           }),
                            m_pending.end());
            m_pending.push_back(std::move(request));
        }
    }
    if (completion) {
        m_queue.Async([completion = std::move(completion), error = std::move(error)] {
            completion(error ? &*error : nullptr);
        });
    }
}

void UserNotificationCenter::RemovePendingNotificationRequests(const vmk::vector<vmk::string>& identifiers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [&identifiers](const NotificationRequest& pending) {
                                       return std::find(identifiers.begin(), identifiers.end(),
                                                        pending.m_identifier) != identifiers.end();
                                   }),
                    m_pending.end());
}

void UserNotificationCenter::GetPendingNotificationRequests(
    std::function<void(const vmk::vector<NotificationRequest>&)> answer)
{
    // The centre looks at its list when the answer is made, on its queue.
    m_queue.Async([this, answer = std::move(answer)] {
        vmk::vector<NotificationRequest> pending;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pending = m_pending;
        }
        answer(pending);
    });
}

void UserNotificationCenter::SetAuthorizationAnswer(NotificationAuthorizationStatus status,
                                                    std::optional<PlatformError> error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerStatus = status;
    m_answerError = std::move(error);
}

void UserNotificationCenter::SetAddFailure(std::optional<PlatformError> error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_addFailure = std::move(error);
}

uint32_t UserNotificationCenter::GetRequestedOptions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requestedOptions;
}

vmk::vector<NotificationRequest> UserNotificationCenter::GetPendingForTesting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending;
}

bool UserNotificationCenter::Deliver(std::string_view identifier, bool inForeground)
{
    NotificationRequest delivered;
    vmk::weak_ptr<UserNotificationCenterDelegate> weakDelegate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = std::find_if(m_pending.begin(), m_pending.end(), [identifier](const auto& pending) {
            return pending.m_identifier == identifier;
        });
        if (found == m_pending.end()) {
            return false;
        }
        delivered = *found;
        m_pending.erase(found);
        m_delivered.push_back(delivered);
        weakDelegate = m_delegate;
    }
    if (inForeground) {
        DispatchToMain([this, weakDelegate, delivered] {
            if (const auto delegate = weakDelegate.lock()) {
                delegate->UserNotificationCenterWillPresentNotification(*this, delivered, [this](uint32_t options) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_lastPresentationOptions = options;
                });
            }
        });
    }
    return true;
}

bool UserNotificationCenter::Open(std::string_view identifier)
{
    NotificationRequest opened;
    vmk::weak_ptr<UserNotificationCenterDelegate> weakDelegate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = std::find_if(m_delivered.begin(), m_delivered.end(), [identifier](const auto& delivered) {
            return delivered.m_identifier == identifier;
        });
        if (found == m_delivered.end()) {
            return false;
        }
        opened = *found;
        weakDelegate = m_delegate;
    }
    DispatchToMain([this, weakDelegate, opened] {
        if (const auto delegate = weakDelegate.lock()) {
            delegate->UserNotificationCenterDidReceiveNotificationResponse(*this, opened, [] {});
        }
    });
    return true;
}

std::optional<uint32_t> UserNotificationCenter::GetLastPresentationOptions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastPresentationOptions;
}

void UserNotificationCenter::Reset()
{
    m_queue.Flush();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delegate.reset();
    m_pending.clear();
    m_delivered.clear();
    m_status = NotificationAuthorizationStatus::NOT_DETERMINED;
    m_answerStatus = NotificationAuthorizationStatus::AUTHORIZED;
    m_answerError.reset();
    m_addFailure.reset();
    m_requestedOptions = 0;
    m_lastPresentationOptions.reset();
}

} // namespace zun::platform
