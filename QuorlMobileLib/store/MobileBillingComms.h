#pragma once
// The billing service's client: initiate (a purchase token for a purchase),
// shop (the catalogue document), completion (store transactions with the
// receipt) and lookup (which subscriptions of the receipt belong to the
// signed-in account). Every call runs with a fresh access token of the
// signed-in user, over HTTPS, and answers once on the main queue: its
// reply model, or an error.
//
// Without a signed-in user a call fails at once with 1403 (a caller would
// otherwise wait for ever). Replies are JSON objects of the usual JSON
// types; their null values are dropped at every level before the models
// see them. A shop reply that is no object fails with 1404, a completion or
// lookup reply that is no object with 1605; an initiate reply that is no
// object gives an empty reply, which the store logic refuses. Bodies (which
// hold the receipt and purchase tokens) and the token are never logged.

#include "QuorlMobileLib/core/MobileAuthConfiguration.h"
#include "QuorlMobileLib/store/CompletedTransactions.h"
#include "QuorlMobileLib/store/InitiatePaymentResponse.h"
#include "QuorlMobileLib/store/Shop.h"
#include "QuorlMobileLib/store/TransactionHistory.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/error/PlatformError.h"

#include <json/value.h>

#include <functional>
#include <string_view>

namespace zun {

class MobileAuthStateManager;

class MobileBillingComms {
public:
    using ErrorCallback = std::function<void(const platform::PlatformError& error)>;

    // initWithConfigurationAndMobileAuthState:mobileAuthState:
    MobileBillingComms(vmk::shared_ptr<const MobileAuthConfiguration> config,
                       vmk::shared_ptr<MobileAuthStateManager> authStateManager);

    void initiatePayment(const Json::Value& request,
                         std::function<void(const vmk::shared_ptr<InitiatePaymentResponse>&)> response,
                         ErrorCallback error);
    void fetchCategories(std::function<void(const vmk::shared_ptr<Shop>&)> success, ErrorCallback error);
    void completeTransaction(const Json::Value& request, std::string_view version,
                             std::function<void(const vmk::shared_ptr<CompletedTransactions>&)> response,
                             ErrorCallback error);
    void lookupTransactions(const Json::Value& request,
                            std::function<void(const vmk::shared_ptr<TransactionHistory>&)> response,
                            ErrorCallback error);

    // "%f,d=ios" with the main screen's scale ("2.000000,d=ios").
    static vmk::string getAcceptResolutionHeader();
    // Drops null values at every level of a parsed reply.
    static void RemoveNulls(Json::Value& value);

private:
    using JsonResult = std::function<void(Json::Value& reply)>;
    // Token, request, reply: the steps every call shares. `tokenError` and
    // `httpError` turn the failures into the call's own errors.
    void Send(std::optional<vmk::string> url, const Json::Value* pBody, JsonResult onReply, ErrorCallback error,
              std::function<platform::PlatformError(const platform::PlatformError&)> tokenError,
              std::function<platform::PlatformError(const platform::PlatformError&)> httpError);

    vmk::shared_ptr<MobileAuthStateManager> m_authStateManager;
    vmk::shared_ptr<const MobileAuthConfiguration> m_mobileAuthConfig;
};

} // namespace zun
