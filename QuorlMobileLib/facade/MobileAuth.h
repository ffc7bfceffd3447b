#pragma once
// The mobile services library's facade: the engine's sign-in bridge makes
// one over the configuration and keeps it for the run, and every sign-in,
// game-token and store request goes through it. It owns the library's
// collaborators, forwards most operations, and decides two things itself:
// the game-token request with its check for pending store transactions,
// and the rule that turns a game-token result into success or failure.
//
// Failures reach the caller once, through its failure callback, as library
// errors. The store requests run only with a fresh access token. Main
// thread.

#include "QuorlMobileLib/core/MobileAuthConfiguration.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/decimal/DecimalNumber.h"
#include "platform/foundation/error/PlatformError.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace zun {

class AccountCreateBrowserController;
class DiscountEligibilityQuery;
class GameCentreLogin;
class IAPPurchaseWrapper;
class MobileAnalytics;
class MobileAttribution;
class MobileAuthComms;
class MobileAuthFlowSession;
class MobileAuthStateManager;
class MobileAuthStateWriter;
class MobileBillingComms;
class MobilePayments;
class PurchaseHistory;
class SIWAAccountLinkBrowserController;
class SignInWithApple;

namespace platform {
class ViewController;
}

class MobileAuth {
public:
    using Failure = std::function<void(const platform::PlatformError& error)>;
    using TokenSuccess = std::function<void(const vmk::string& token)>;
    using TokenResult = std::function<void(const vmk::string& token, const platform::PlatformError& error)>;
    using Success = std::function<void()>;

    // initWithConfiguration:
    explicit MobileAuth(const MobileAuthConfiguration& configuration);
    ~MobileAuth();
    MobileAuth(const MobileAuth&) = delete;
    MobileAuth& operator=(const MobileAuth&) = delete;

    // Web sign-in, then the game token; with a user signed in already, the
    // game token at once. Success gets (token, status): status 0, or 1407
    // when pending transactions remain and the token was forced.
    void authenticateWithOAuth2(platform::ViewController* pPresenter, MobileAuthFlowSession& flowSession,
                                bool ignorePendingTransactions, bool forceGameToken, TokenResult onSuccess,
                                Failure onFailure);
    void authenticateWithOAuth2(platform::ViewController* pPresenter, MobileAuthFlowSession& flowSession,
                                bool ignorePendingTransactions, TokenSuccess onSuccess, Failure onFailure);
    void authenticateWithOAuth2(platform::ViewController* pPresenter, MobileAuthFlowSession& flowSession,
                                TokenSuccess onSuccess, Failure onFailure);
    void authenticateWithGameCentre(platform::ViewController* pPresenter, TokenSuccess onSuccess, Failure onFailure);
    void authenticateWithSignInWithAppleV1(TokenSuccess onSuccess, TokenSuccess onUnlinked, Failure onFailure);
    void authenticateWithSignInWithAppleV2(TokenSuccess onSuccess, TokenSuccess onUnlinked, Failure onFailure);
    void authenticateWithSignInWithAppleV2(std::string_view socialChallengeToken, TokenSuccess onSuccess,
                                           Failure onFailure);
    void authenticateWithSignInWithAppleAccountLink(platform::ViewController* pPresenter,
                                                    std::string_view socialChallengeToken, TokenSuccess onSuccess,
                                                    Failure onFailure);
    void requestOAuth2Tokens(std::string_view grantType, std::string_view oneTimeLoginToken, std::string_view redirTo,
                             std::string_view sig, Success onSuccess, Failure onFailure);
    bool isUserAuthenticated() const;
    void logout(Success onSuccess, Failure onFailure);
    void createAccount(platform::ViewController* pPresenter, std::string_view url, Success onSuccess,
                       Failure onFailure);
    // A record of version "1.0".
    void storeTokens(std::string_view accessToken, std::string_view refreshToken, double expirationDate);

    void requestGameToken(bool ignorePendingTransactions, bool forceGameToken, TokenResult onResult);
    // Every nonzero status goes to failure.
    void requestGameToken(bool ignorePendingTransactions, TokenSuccess onSuccess, Failure onFailure);
    void requestGameToken(TokenSuccess onSuccess, Failure onFailure);

    // Opens the store screen over `pPresenter`.
    void makePayment(platform::ViewController* pPresenter, int64_t categoryID, int64_t selectedID, Failure onFailure);
    void makePayment(platform::ViewController* pPresenter, Failure onFailure);
    void purchaseItem(std::string_view productId, Success onSuccess, Failure onFailure);
    void requestShopData(Success onSuccess, Failure onFailure);
    bool isPendingTransactions() const;
    void applyPendingTransactions(Success onSuccess, Failure onFailure);
    void beginDiscountEligibilityQuery();
    bool discountEligibilityQueryCompleted() const;
    bool eligibleForDiscount() const;
    void sendAnalyticsEvent(std::string_view name, const Json::Value& params);
    void sendAttributionEvent(std::string_view name, const Json::Value& params);

    int32_t getCategoryCount() const;
    int32_t getCategoryID(int32_t categoryIndex) const;
    int32_t getIndexForCategoryID(int32_t categoryID) const;
    int32_t getIndexForCategoryName(std::string_view name) const;
    vmk::string getCategoryNameForIndex(int32_t categoryIndex) const;
    vmk::string getCategoryNameForCategoryID(int32_t categoryID) const;
    vmk::string getCategoryDescription(int32_t categoryIndex) const;
    int32_t getProductCount(int32_t categoryIndex) const;
    bool isProductAvailable(int32_t categoryIndex, int32_t productIndex) const;
    bool isProductRecommended(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductID(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductName(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductType(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductPrice(int32_t categoryIndex, int32_t productIndex) const;
    platform::DecimalNumber getProductPriceAsMicroUnits(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductCurrencyCode(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductIntroductoryPrice(int32_t categoryIndex, int32_t productIndex) const;
    platform::DecimalNumber getProductIntroductoryPriceAsMicroUnits(int32_t categoryIndex, int32_t productIndex) const;
    int32_t getProductIntroductoryPriceDiscount(int32_t categoryIndex, int32_t productIndex) const;
    vmk::string getProductFreeTrialPeriod(int32_t categoryIndex, int32_t productIndex) const;

    // The store logic, for the store screen.
    const vmk::shared_ptr<MobilePayments>& mobilePayments() const { return m_mobilePayments; }

private:
    void PassThroughSuccessRule(bool forceGameToken, const vmk::string& token, const platform::PlatformError& error,
                                const TokenResult& onSuccess, const Failure& onFailure);
    void RequestTokenAfterCheck(bool ignorePendingTransactions, bool forceGameToken, TokenResult onResult);

    vmk::shared_ptr<PurchaseHistory> m_purchaseHistory;
    vmk::shared_ptr<MobileAuthStateManager> m_authStateManager;
    vmk::shared_ptr<const MobileAuthConfiguration> m_mobileAuthConfig;
    vmk::shared_ptr<const MobileAuthComms> m_mobileAuthComms;
    vmk::shared_ptr<MobileAuthStateWriter> m_mobileAuthStateWriter;
    MobileAnalytics* m_pMobileAnalytics = nullptr;
    MobileAttribution* m_pMobileAttribution = nullptr;
    vmk::shared_ptr<AccountCreateBrowserController> m_accountCreateBrowser;
    vmk::shared_ptr<MobileBillingComms> m_mobileBillingComms;
    vmk::shared_ptr<MobilePayments> m_mobilePayments;
    vmk::shared_ptr<IAPPurchaseWrapper> m_IAPPurchaseWrapper;
    GameCentreLogin* m_pGameCentreLogin = nullptr;
    vmk::shared_ptr<SignInWithApple> m_signInWithApple;
    vmk::shared_ptr<SIWAAccountLinkBrowserController> m_siwaAccountLinkBrowserController;
    vmk::shared_ptr<DiscountEligibilityQuery> m_discountEligibilityQuery;
    // Answers that arrive after the facade went are dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zun
