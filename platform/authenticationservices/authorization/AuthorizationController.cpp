#include "platform/authenticationservices/authorization/AuthorizationController.h"

#include "platform/dispatch/queue/MainQueue.h"

#include <utility>

namespace zun::platform {

namespace {

struct AuthorizationScript {
    std::optional<Authorization> m_authorization;
    std::optional<PlatformError> m_error;
    std::optional<AccountIdRequest> m_lastRequest;
    NativeWindow* m_pLastAnchor = nullptr;
    uint32_t m_performCount = 0;
};

AuthorizationScript& Script()
{
    static AuthorizationScript s_script;
    return s_script;
}

} // namespace

vmk::shared_ptr<AuthorizationController> AuthorizationController::Create(vmk::vector<AccountIdRequest> requests)
{
    return vmk::shared_ptr<AuthorizationController>(new AuthorizationController(std::move(requests)));
}

void AuthorizationController::PerformRequests()
{
    AuthorizationScript& script = Script();
    ++script.m_performCount;
    script.m_lastRequest = m_requests.empty() ? std::optional<AccountIdRequest>() : m_requests.front();
    script.m_pLastAnchor = nullptr;
    if (const auto provider = m_provider.lock()) {
        script.m_pLastAnchor = provider->PresentationAnchorForAuthorizationController(*this);
    }
    std::optional<Authorization> authorization = script.m_authorization;
    std::optional<PlatformError> error = script.m_error;
    if (!authorization && !error) {
        error = PlatformError(ERROR_DOMAIN, ERROR_UNKNOWN);
    }
    DispatchToMain([self = shared_from_this(), authorization = std::move(authorization), error = std::move(error)] {
        const auto delegate = self->m_delegate.lock();
        if (!delegate) {
            return;
        }
        if (authorization) {
            delegate->AuthorizationControllerDidCompleteWithAuthorization(*self, *authorization);
        } else {
            delegate->AuthorizationControllerDidCompleteWithError(*self, *error);
        }
    });
}

void AuthorizationController::SetNextOutcome(std::optional<Authorization> authorization,
                                             std::optional<PlatformError> error)
{
    Script().m_authorization = std::move(authorization);
    Script().m_error = std::move(error);
}

std::optional<AccountIdRequest> AuthorizationController::GetLastRequest()
{
    return Script().m_lastRequest;
}

NativeWindow* AuthorizationController::GetLastAnchor()
{
    return Script().m_pLastAnchor;
}

uint32_t AuthorizationController::GetPerformCount()
{
    return Script().m_performCount;
}

void AuthorizationController::Reset()
{
    Script() = AuthorizationScript();
}

} // namespace zun::platform
