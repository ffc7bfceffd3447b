#include "QuorlMobileLib/store/MobileBillingComms.h"

#include "QuorlMobileLib/auth/MobileAuthStateManager.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/net/MobileHttpClient.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/foundation/locale/PreferredLanguages.h"
#include "platform/uikit/app/Screen.h"

#include <cstdio>
#include <utility>

namespace zun {

namespace {

platform::PlatformError SameError(const platform::PlatformError& error)
{
    return error;
}

} // namespace

MobileBillingComms::MobileBillingComms(vmk::shared_ptr<const MobileAuthConfiguration> config,
                                       vmk::shared_ptr<MobileAuthStateManager> authStateManager) :
    m_authStateManager(std::move(authStateManager)),
    m_mobileAuthConfig(std::move(config))
{
}

vmk::string MobileBillingComms::getAcceptResolutionHeader()
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f,d=ios", platform::Screen::Main().GetNativeScale());
    return text;
}

void MobileBillingComms::RemoveNulls(Json::Value& value)
{
    if (value.isObject()) {
        for (const std::string& name : value.getMemberNames()) {
            Json::Value& member = value[name];
            if (member.isNull()) {
                value.removeMember(name);
            } else {
                RemoveNulls(member);
            }
        }
    } else if (value.isArray()) {
        Json::Value kept(Json::arrayValue);
        for (Json::Value& element : value) {
            if (!element.isNull()) {
                RemoveNulls(element);
                kept.append(std::move(element));
            }
        }
        value.swap(kept);
    }
}

void MobileBillingComms::Send(std::optional<vmk::string> url, const Json::Value* pBody, JsonResult onReply,
                              ErrorCallback error,
                              std::function<platform::PlatformError(const platform::PlatformError&)> tokenError,
                              std::function<platform::PlatformError(const platform::PlatformError&)> httpError)
{
    if (!m_authStateManager || !m_authStateManager->isUserAuthenticated()) {
        // Answered on the main queue like every other outcome.
        platform::DispatchToMain([error = std::move(error)] {
            if (error) {
                error(MakeMobileError(MobileErrorCode::SIGN_IN_FAILED));
            }
        });
        return;
    }
    MobileHttpRequest request;
    request.m_url = url.value_or(vmk::string());
    if (pBody != nullptr) {
        request.m_headers.emplace_back("Content-Type", "application/json");
        request.m_headers.emplace_back("Accept", "application/json");
        request.m_body = MobileJson::WritePretty(*pBody);
    } else {
        request.m_headers.emplace_back("Accept-Resolution", getAcceptResolutionHeader());
        const vmk::vector<vmk::string> languages = platform::PreferredLanguages();
        if (!languages.empty()) {
            request.m_headers.emplace_back("Accept-Language", languages.front());
        }
    }
    request.m_reply = MobileHttpReply::JSON;
    auto pRequest = vmk::make_shared<MobileHttpRequest>(std::move(request));
    m_authStateManager->performActionWithFreshTokens(
        [pRequest, onReply = std::move(onReply), error = std::move(error), tokenError = std::move(tokenError),
         httpError = std::move(httpError)](const vmk::string& accessToken, const platform::PlatformError* pError) {
            if (pError != nullptr) {
                if (error) {
                    error(tokenError(*pError));
                }
                return;
            }
            vmk::string authorization = "Bearer ";
            authorization += accessToken;
            pRequest->m_headers.emplace_back("Authorization", authorization);
            SecretText::Wipe(authorization);
            MobileHttpClient::Send(std::move(*pRequest), [onReply, error, httpError](MobileHttpResult& result) {
                if (result.m_error) {
                    if (error) {
                        error(httpError(*result.m_error));
                    }
                    return;
                }
                RemoveNulls(result.m_json);
                onReply(result.m_json);
            });
        });
}

void MobileBillingComms::initiatePayment(const Json::Value& request,
                                         std::function<void(const vmk::shared_ptr<InitiatePaymentResponse>&)> response,
                                         ErrorCallback error)
{
    Send(
        m_mobileAuthConfig->getIntiateURL("v1"), &request,
        [response = std::move(response)](Json::Value& reply) {
            // Anything but an object gives the empty reply, which the store
            // logic refuses.
            if (response) {
                response(InitiatePaymentResponse::initWithDictionary(reply));
            }
        },
        std::move(error), &SameError, &SameError);
}

void MobileBillingComms::fetchCategories(std::function<void(const vmk::shared_ptr<Shop>&)> success, ErrorCallback error)
{
    Send(
        m_mobileAuthConfig->getShopURL("v1"), nullptr,
        [success = std::move(success), error](Json::Value& reply) {
            if (!reply.isObject()) {
                g_mobileLog.Warn("Error: the shop reply is no JSON object");
                if (error) {
                    error(MakeMobileError(MobileErrorCode::SHOP_FAILED));
                }
                return;
            }
            if (success) {
                success(Shop::initShopWithDictionary(reply));
            }
        },
        error,
        [](const platform::PlatformError& tokenError) {
            g_mobileLog.Warn("Error fetching fresh tokens: %s", tokenError.GetLocalizedDescription().c_str());
            return MakeMobileError(MobileErrorCode::SIGN_IN_FAILED, tokenError);
        },
        [](const platform::PlatformError& httpError) {
            g_mobileLog.Warn("Error: %s", httpError.GetLocalizedDescription().c_str());
            return MakeMobileError(MobileErrorCode::SHOP_FAILED, httpError);
        });
}

void MobileBillingComms::completeTransaction(
    const Json::Value& request, std::string_view version,
    std::function<void(const vmk::shared_ptr<CompletedTransactions>&)> response, ErrorCallback error)
{
    Send(
        m_mobileAuthConfig->getCompletionURL(version), &request,
        [response = std::move(response), error](Json::Value& reply) {
            if (!reply.isObject()) {
                if (error) {
                    error(MakeMobileError(MobileErrorCode::PURCHASE_FAILED));
                }
                return;
            }
            if (response) {
                response(CompletedTransactions::initWithDictionary(reply));
            }
        },
        error, &SameError, &SameError);
}

void MobileBillingComms::lookupTransactions(const Json::Value& request,
                                            std::function<void(const vmk::shared_ptr<TransactionHistory>&)> response,
                                            ErrorCallback error)
{
    Send(
        m_mobileAuthConfig->getLookupURL("v1"), &request,
        [response = std::move(response), error](Json::Value& reply) {
            if (!reply.isObject()) {
                if (error) {
                    error(MakeMobileError(MobileErrorCode::PURCHASE_FAILED));
                }
                return;
            }
            if (response) {
                response(TransactionHistory::initWithDictionary(reply));
            }
        },
        error, &SameError, &SameError);
}

} // namespace zun
