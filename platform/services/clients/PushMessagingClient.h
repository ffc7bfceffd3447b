#pragma once
// Stand-in for the push-messaging service's client: automatic start-up, the
// platform's device token handed over, received messages reported, and the
// client's own registration token, which it answers on the main queue.
// The delegate is held weakly. Tests set the token or the error that a
// token request yields and read what the client was given. Any thread.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/error/PlatformError.h"

#include <json/value.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace zun::platform {

class PushMessagingClientDelegate {
public:
    virtual ~PushMessagingClientDelegate() = default;
    virtual void MessagingDidReceiveRegistrationToken(std::string_view token) = 0;
};

class PushMessagingClient {
public:
    static constexpr const char* ERROR_DOMAIN = "PushMessagingError";

    static PushMessagingClient& Shared();

    void SetAutoInitEnabled(bool enabled);
    bool IsAutoInitEnabled() const;
    void SetDelegate(const vmk::weak_ptr<PushMessagingClientDelegate>& delegate);
    vmk::shared_ptr<PushMessagingClientDelegate> GetDelegate() const;
    void SetDeviceToken(const vmk::vector<uint8_t>& deviceToken);
    void AppDidReceiveMessage(const Json::Value& message);
    // The answer comes on the main queue: the token, or the error.
    void Token(std::function<void(const vmk::string* pToken, const PlatformError* pError)> completion);

    // Tests.
    void SetRegistrationToken(std::optional<vmk::string> token, std::optional<PlatformError> error);
    vmk::vector<uint8_t> GetDeviceToken() const;
    vmk::vector<Json::Value> GetReceivedMessages() const;
    void Reset();

private:
    mutable std::mutex m_mutex;
    bool m_autoInitEnabled = false;
    vmk::weak_ptr<PushMessagingClientDelegate> m_delegate;
    vmk::vector<uint8_t> m_deviceToken;
    vmk::vector<Json::Value> m_received;
    std::optional<vmk::string> m_token;
    std::optional<PlatformError> m_tokenError;
};

} // namespace zun::platform
