#include "platform/services/clients/PushMessagingClient.h"

#include "platform/dispatch/queue/MainQueue.h"

#include <utility>

namespace zun::platform {

PushMessagingClient& PushMessagingClient::Shared()
{
    static PushMessagingClient s_client;
    return s_client;
}

void PushMessagingClient::SetAutoInitEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_autoInitEnabled = enabled;
}

bool PushMessagingClient::IsAutoInitEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_autoInitEnabled;
}

void PushMessagingClient::SetDelegate(const vmk::weak_ptr<PushMessagingClientDelegate>& delegate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delegate = delegate;
}

vmk::shared_ptr<PushMessagingClientDelegate> PushMessagingClient::GetDelegate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_delegate.lock();
}

void PushMessagingClient::SetDeviceToken(const vmk::vector<uint8_t>& deviceToken)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceToken = deviceToken;
}

void PushMessagingClient::AppDidReceiveMessage(const Json::Value& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.push_back(message);
}

void PushMessagingClient::Token(std::function<void(const vmk::string*, const PlatformError*)> completion)
{
    std::optional<vmk::string> token;
    std::optional<PlatformError> error;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        token = m_token;
        error = m_tokenError;
    }
    if (!token && !error) {
        error = PlatformError(ERROR_DOMAIN, 1);
    }
    DispatchToMain([completion = std::move(completion), token = std::move(token), error = std::move(error)] {
        if (error) {
            completion(nullptr, &*error);
        } else {
            completion(&*token, nullptr);
        }
    });
}

void PushMessagingClient::SetRegistrationToken(std::optional<vmk::string> token, std::optional<PlatformError> error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_token = std::move(token);
    m_tokenError = std::move(error);
}

vmk::vector<uint8_t> PushMessagingClient::GetDeviceToken() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deviceToken;
}

vmk::vector<Json::Value> PushMessagingClient::GetReceivedMessages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void PushMessagingClient::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_autoInitEnabled = false;
    m_delegate.reset();
    m_deviceToken.clear();
    m_received.clear();
    m_token.reset();
    m_tokenError.reset();
}

} // namespace zun::platform
