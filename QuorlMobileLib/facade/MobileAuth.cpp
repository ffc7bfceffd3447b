#include "QuorlMobileLib/facade/MobileAuth.h"

#include "QuorlMobileLib/analytics/MobileAnalytics.h"
#include "QuorlMobileLib/analytics/MobileAttribution.h"
#include "QuorlMobileLib/auth/MobileAuthComms.h"
#include "QuorlMobileLib/auth/MobileAuthState.h"
#include "QuorlMobileLib/auth/MobileAuthStateManager.h"
#include "QuorlMobileLib/auth/MobileAuthStateWriter.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/MobileServicesSettings.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/oauth2/OAuthTokenResponse.h"
#include "QuorlMobileLib/signin/AccountCreateBrowserController.h"
#include "QuorlMobileLib/signin/GameCentreLogin.h"
#include "QuorlMobileLib/signin/SIWAAccountLinkBrowserController.h"
#include "QuorlMobileLib/signin/SignInWithApple.h"
#include "QuorlMobileLib/signin/WebSignIn.h"
#include "QuorlMobileLib/store/DiscountEligibilityQuery.h"
#include "QuorlMobileLib/store/IAPProductsWrapper.h"
#include "QuorlMobileLib/store/IAPPurchaseWrapper.h"
#include "QuorlMobileLib/store/MobileBillingComms.h"
#include "QuorlMobileLib/store/MobilePayments.h"
#include "QuorlMobileLib/store/PurchaseHistory.h"
#include "QuorlMobileLib/storeui/StoreViewController.h"
#include "platform/storekit/PaymentQueue.h"

namespace zun {

namespace {

platform::PlatformError NoError()
{
    return MakeMobileError(MobileErrorCode::NONE);
}

} // namespace

MobileAuth::MobileAuth(const MobileAuthConfiguration& configuration)
{
    m_mobileAuthConfig = vmk::make_shared<const MobileAuthConfiguration>(configuration);
    m_mobileAuthStateWriter = vmk::make_shared<MobileAuthStateWriter>();
    m_pMobileAnalytics = &MobileAnalytics::sharedAnalytics();
    m_pMobileAttribution = &MobileAttribution::sharedAttribution();
    m_mobileAuthComms = vmk::make_shared<const MobileAuthComms>();
    m_accountCreateBrowser = AccountCreateBrowserController::Create();
    m_authStateManager =
        vmk::make_shared<MobileAuthStateManager>(m_mobileAuthStateWriter, m_mobileAuthConfig, m_mobileAuthComms);
    m_pGameCentreLogin = &GameCentreLogin::sharedGameCentreLogin();
    m_signInWithApple = SignInWithApple::Create();
    m_siwaAccountLinkBrowserController = SIWAAccountLinkBrowserController::Create();
    m_mobileBillingComms = vmk::make_shared<MobileBillingComms>(m_mobileAuthConfig, m_authStateManager);
    m_purchaseHistory = vmk::make_shared<PurchaseHistory>(m_mobileBillingComms);
    m_IAPPurchaseWrapper = vmk::make_shared<IAPPurchaseWrapper>();
    platform::PaymentQueue::Default().AddTransactionObserver(m_IAPPurchaseWrapper.get());
    m_purchaseHistory->initializeIncompleteTransactions(*m_IAPPurchaseWrapper);
    m_mobilePayments = vmk::make_shared<MobilePayments>(m_mobileAuthConfig, m_mobileBillingComms, m_purchaseHistory,
                                                        vmk::make_shared<IAPProductsWrapper>(), m_IAPPurchaseWrapper);
}

MobileAuth::~MobileAuth()
{
    *m_alive = false;
    platform::PaymentQueue::Default().RemoveTransactionObserver(m_IAPPurchaseWrapper.get());
}

void MobileAuth::PassThroughSuccessRule(bool forceGameToken, const vmk::string& token,
                                        const platform::PlatformError& error, const TokenResult& onSuccess,
                                        const Failure& onFailure)
{
    const int64_t code = error.GetCode();
    if (code == MobileErrorCode::NONE || (code == MobileErrorCode::PENDING_TRANSACTIONS && forceGameToken)) {
        if (onSuccess) {
            onSuccess(token, error);
        }
    } else if (onFailure) {
        onFailure(error);
    }
}

void MobileAuth::requestGameToken(bool ignorePendingTransactions, bool forceGameToken, TokenResult onResult)
{
    std::weak_ptr<bool> alive = m_alive;
    m_authStateManager->performActionWithFreshTokens(
        [this, alive, ignorePendingTransactions, forceGameToken,
         onResult = std::move(onResult)](const vmk::string&, const platform::PlatformError* pError) {
            if (alive.expired()) {
                return;
            }
            if (pError != nullptr) {
                if (onResult) {
                    onResult(vmk::string(), *pError);
                }
                return;
            }
            RequestTokenAfterCheck(ignorePendingTransactions, forceGameToken, onResult);
        });
}

void MobileAuth::RequestTokenAfterCheck(bool ignorePendingTransactions, bool forceGameToken, TokenResult onResult)
{
    auto requestToken = [this, onResult](const platform::PlatformError& status) {
        m_authStateManager->requestGameToken(
            [onResult, status](const vmk::string& gameToken) {
                if (onResult) {
                    onResult(gameToken, status);
                }
            },
            [onResult](const platform::PlatformError& error) {
                if (onResult) {
                    onResult(vmk::string(), error);
                }
            });
    };
    if (ignorePendingTransactions) {
        requestToken(NoError());
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_mobilePayments->filterAndApplyPendingTransactions([alive, forceGameToken, requestToken, onResult](bool remain) {
        if (alive.expired()) {
            return;
        }
        const platform::PlatformError pending = MakeMobileError(MobileErrorCode::PENDING_TRANSACTIONS);
        if (!remain) {
            requestToken(NoError());
        } else if (forceGameToken) {
            requestToken(pending);
        } else if (onResult) {
            onResult(vmk::string(), pending);
        }
    });
}

void MobileAuth::requestGameToken(bool ignorePendingTransactions, TokenSuccess onSuccess, Failure onFailure)
{
    requestGameToken(ignorePendingTransactions, false,
                     [onSuccess, onFailure](const vmk::string& token, const platform::PlatformError& error) {
                         if (error.GetCode() != MobileErrorCode::NONE) {
                             if (onFailure) {
                                 onFailure(error);
                             }
                         } else if (onSuccess) {
                             onSuccess(token);
                         }
                     });
}

void MobileAuth::requestGameToken(TokenSuccess onSuccess, Failure onFailure)
{
    requestGameToken(true, std::move(onSuccess), std::move(onFailure));
}

void MobileAuth::authenticateWithOAuth2(platform::ViewController* pPresenter, MobileAuthFlowSession& flowSession,
                                        bool ignorePendingTransactions, bool forceGameToken, TokenResult onSuccess,
                                        Failure onFailure)
{
    std::weak_ptr<bool> alive = m_alive;
    auto afterToken = [this, alive, forceGameToken, onSuccess, onFailure](const vmk::string& token,
                                                                          const platform::PlatformError& error) {
        if (!alive.expired()) {
            PassThroughSuccessRule(forceGameToken, token, error, onSuccess, onFailure);
        }
    };
    if (m_authStateManager->isUserAuthenticated()) {
        requestGameToken(ignorePendingTransactions, forceGameToken, afterToken);
        return;
    }
    WebSignIn::authorize(*m_mobileAuthConfig, pPresenter, flowSession,
                         [this, alive, ignorePendingTransactions, forceGameToken, afterToken,
                          onFailure](const OAuthTokenResponse* pTokens, const platform::PlatformError* pError) {
                             if (alive.expired()) {
                                 return;
                             }
                             if (pTokens == nullptr) {
                                 // WebSignIn's failures are already 1403 with the cause's
                                 // user information.
                                 if (onFailure) {
                                     onFailure(pError != nullptr ? *pError
                                                                 : MakeMobileError(MobileErrorCode::SIGN_IN_FAILED));
                                 }
                                 return;
                             }
                             storeTokens(pTokens->GetAccessToken(), pTokens->GetRefreshToken().value_or(vmk::string()),
                                         static_cast<double>(pTokens->GetAccessTokenExpiration()));
                             m_pMobileAttribution->sendEvent("af_login");
                             m_pMobileAnalytics->sendEvent("af_login");
                             requestGameToken(ignorePendingTransactions, forceGameToken, afterToken);
                         });
}

void MobileAuth::authenticateWithOAuth2(platform::ViewController* pPresenter, MobileAuthFlowSession& flowSession,
                                        bool ignorePendingTransactions, TokenSuccess onSuccess, Failure onFailure)
{
    authenticateWithOAuth2(
        pPresenter, flowSession, ignorePendingTransactions, false,
        [onSuccess](const vmk::string& token, const platform::PlatformError&) {
            if (onSuccess) {
                onSuccess(token);
            }
        },
        std::move(onFailure));
}

void MobileAuth::authenticateWithOAuth2(platform::ViewController* pPresenter, MobileAuthFlowSession& flowSession,
                                        TokenSuccess onSuccess, Failure onFailure)
{
    authenticateWithOAuth2(pPresenter, flowSession, true, std::move(onSuccess), std::move(onFailure));
}

void MobileAuth::authenticateWithGameCentre(platform::ViewController* pPresenter, TokenSuccess onSuccess,
                                            Failure onFailure)
{
    m_pGameCentreLogin->authenticateWithGameCentre(*m_mobileAuthConfig, pPresenter, std::move(onSuccess),
                                                   std::move(onFailure));
}

void MobileAuth::authenticateWithSignInWithAppleV1(TokenSuccess onSuccess, TokenSuccess onUnlinked, Failure onFailure)
{
    m_signInWithApple->performSignInWithApple(SignInWithApple::SilentLoginURL(m_mobileAuthConfig->issuer()),
                                              SignInWithApple::HINT_CREATE, std::move(onSuccess), std::move(onUnlinked),
                                              std::move(onFailure));
}

void MobileAuth::authenticateWithSignInWithAppleV2(TokenSuccess onSuccess, TokenSuccess onUnlinked, Failure onFailure)
{
    m_signInWithApple->performSignInWithApple(SignInWithApple::SilentLoginURL(m_mobileAuthConfig->issuer()),
                                              SignInWithApple::HINT_CHECK, std::move(onSuccess), std::move(onUnlinked),
                                              std::move(onFailure));
}

void MobileAuth::authenticateWithSignInWithAppleV2(std::string_view socialChallengeToken, TokenSuccess onSuccess,
                                                   Failure onFailure)
{
    m_signInWithApple->performSignInWithApple(SignInWithApple::SilentLoginURL(m_mobileAuthConfig->issuer()),
                                              socialChallengeToken, std::move(onSuccess), std::move(onFailure));
}

void MobileAuth::authenticateWithSignInWithAppleAccountLink(platform::ViewController* pPresenter,
                                                            std::string_view socialChallengeToken,
                                                            TokenSuccess onSuccess, Failure onFailure)
{
    m_siwaAccountLinkBrowserController->displaySafari(
        pPresenter,
        SignInWithApple::AccountLinkPageURL(m_mobileAuthConfig->issuer(), socialChallengeToken,
                                            MobileServicesSettings::Current().m_webHost),
        std::move(onSuccess), std::move(onFailure));
}

void MobileAuth::requestOAuth2Tokens(std::string_view grantType, std::string_view oneTimeLoginToken,
                                     std::string_view redirTo, std::string_view sig, Success onSuccess,
                                     Failure onFailure)
{
    m_authStateManager->requestOAuth2Tokens(grantType, oneTimeLoginToken, redirTo, sig, std::move(onSuccess),
                                            std::move(onFailure));
}

bool MobileAuth::isUserAuthenticated() const
{
    return m_authStateManager->isUserAuthenticated();
}

void MobileAuth::logout(Success onSuccess, Failure onFailure)
{
    m_authStateManager->logout(std::move(onSuccess), std::move(onFailure));
}

void MobileAuth::createAccount(platform::ViewController* pPresenter, std::string_view url, Success onSuccess,
                               Failure onFailure)
{
    m_accountCreateBrowser->displaySafari(pPresenter, url, std::move(onSuccess), std::move(onFailure));
}

void MobileAuth::storeTokens(std::string_view accessToken, std::string_view refreshToken, double expirationDate)
{
    m_authStateManager->storeTokens(MobileAuthState(accessToken, refreshToken, expirationDate));
}

void MobileAuth::makePayment(platform::ViewController* pPresenter, int64_t categoryID, int64_t selectedID,
                             Failure onFailure)
{
    Json::Value params(Json::objectValue);
    params["shop_page"] = Json::Int64(categoryID);
    m_pMobileAnalytics->sendEvent("gaF0mN", params);
    m_pMobileAttribution->sendEvent("gaF0mN", params);
    StoreViewController::Present(pPresenter, m_mobilePayments, categoryID, selectedID, std::move(onFailure));
}

void MobileAuth::makePayment(platform::ViewController* pPresenter, Failure onFailure)
{
    makePayment(pPresenter, 15, 15, std::move(onFailure));
}

void MobileAuth::purchaseItem(std::string_view productId, Success onSuccess, Failure onFailure)
{
    std::weak_ptr<bool> alive = m_alive;
    m_authStateManager->performActionWithFreshTokens(
        [this, alive, product = vmk::string(productId), onSuccess = std::move(onSuccess),
         onFailure = std::move(onFailure)](const vmk::string&, const platform::PlatformError* pError) {
            if (alive.expired()) {
                return;
            }
            if (pError != nullptr) {
                if (onFailure) {
                    onFailure(*pError);
                }
                return;
            }
            m_mobilePayments->purchaseItem(product, onSuccess, onFailure);
        });
}

void MobileAuth::requestShopData(Success onSuccess, Failure onFailure)
{
    std::weak_ptr<bool> alive = m_alive;
    m_authStateManager->performActionWithFreshTokens(
        [this, alive, onSuccess = std::move(onSuccess),
         onFailure = std::move(onFailure)](const vmk::string&, const platform::PlatformError* pError) {
            if (alive.expired()) {
                return;
            }
            if (pError != nullptr) {
                if (onFailure) {
                    onFailure(*pError);
                }
                return;
            }
            m_mobilePayments->fetchCategories(onSuccess, onFailure);
        });
}

bool MobileAuth::isPendingTransactions() const
{
    return m_purchaseHistory->isIncompleteTransactions();
}

void MobileAuth::applyPendingTransactions(Success onSuccess, Failure onFailure)
{
    m_mobilePayments->applyPendingTransactions(std::move(onSuccess), std::move(onFailure));
}

void MobileAuth::beginDiscountEligibilityQuery()
{
    if (m_discountEligibilityQuery && !m_discountEligibilityQuery->queryCompleted()) {
        return;
    }
    m_discountEligibilityQuery = vmk::make_shared<DiscountEligibilityQuery>();
    m_discountEligibilityQuery->beginDiscountEligibilityQuery(*m_purchaseHistory);
}

bool MobileAuth::discountEligibilityQueryCompleted() const
{
    return m_discountEligibilityQuery && m_discountEligibilityQuery->queryCompleted();
}

bool MobileAuth::eligibleForDiscount() const
{
    return m_discountEligibilityQuery && m_discountEligibilityQuery->eligibleForDiscount();
}

void MobileAuth::sendAnalyticsEvent(std::string_view name, const Json::Value& params)
{
    m_pMobileAnalytics->sendEvent(name, params);
}

void MobileAuth::sendAttributionEvent(std::string_view name, const Json::Value& params)
{
    m_pMobileAttribution->sendEvent(name, params);
}

// The catalogue questions; without store logic, the defaults.
#define ZUN_STORE_FORWARD(expression, fallback) return m_mobilePayments ? m_mobilePayments->expression : fallback

int32_t MobileAuth::getCategoryCount() const
{
    ZUN_STORE_FORWARD(getCategoryCount(), 0);
}
int32_t MobileAuth::getCategoryID(int32_t categoryIndex) const
{
    ZUN_STORE_FORWARD(getCategoryID(categoryIndex), -1);
}
int32_t MobileAuth::getIndexForCategoryID(int32_t categoryID) const
{
    ZUN_STORE_FORWARD(getIndexForCategoryID(categoryID), -1);
}
int32_t MobileAuth::getIndexForCategoryName(std::string_view name) const
{
    ZUN_STORE_FORWARD(getIndexForCategoryName(name), -1);
}
vmk::string MobileAuth::getCategoryNameForIndex(int32_t categoryIndex) const
{
    ZUN_STORE_FORWARD(getCategoryNameForCategoryIndex(categoryIndex), vmk::string());
}
vmk::string MobileAuth::getCategoryNameForCategoryID(int32_t categoryID) const
{
    ZUN_STORE_FORWARD(getCategoryNameForCategoryID(categoryID), vmk::string());
}
vmk::string MobileAuth::getCategoryDescription(int32_t categoryIndex) const
{
    ZUN_STORE_FORWARD(getCategoryDescription(categoryIndex), vmk::string());
}
int32_t MobileAuth::getProductCount(int32_t categoryIndex) const
{
    ZUN_STORE_FORWARD(getProductCount(categoryIndex), 0);
}
bool MobileAuth::isProductAvailable(int32_t categoryIndex, int32_t productIndex) const
{
    ZUN_STORE_FORWARD(isProductAvailable(categoryIndex, productIndex), false);
}
bool MobileAuth::isProductRecommended(int32_t categoryIndex, int32_t productIndex) const
{
    ZUN_STORE_FORWARD(isProductRecommended(categoryIndex, productIndex), false);
}
vmk::string MobileAuth::getProductID(int32_t categoryIndex, int32_t productIndex) const
{
    ZUN_STORE_FORWARD(getProductID(categoryIndex, productIndex), vmk::string());
}
vmk::string MobileAuth::getProductName(int32_t categoryIndex, int32_t productIndex) const
{
    ZUN_STORE_FORWARD(getProductName(categoryIndex, productIndex), vmk::string());
}
vmk::string MobileAuth::getProductType(int32_t categoryIndex, int32_t productIndex) const
{
    ZUN_STORE_FORWARD(getProductType(categoryIndex, productIndex), vmk::string());
}
vmk::string MobileAuth::getProductPrice(int32_t categoryIndex, int32_t productIndex) const
{
    ZUN_STORE_FORWARD(getProductPrice(categoryIndex, productIndex), vmk::string());
}
platform::DecimalNumber MobileAuth::getProductPriceAsMicroUnits(int32_t categoryIndex, int32_t productIndex) const
{
    ZUN_STORE_FORWARD(getProductPriceAsMicroUnits(categoryIndex, productIndex), platform::DecimalNumber());
}
vmk::string MobileAuth::getProductCurrencyCode(int32_t categoryIndex, int32_t productIndex) const
{
    ZUN_STORE_FORWARD(getProductCurrencyCode(categoryIndex, productIndex), vmk::string());
}
vmk::string MobileAuth::getProductIntroductoryPrice(int32_t categoryIndex, int32_t productIndex) const
{
    ZUN_STORE_FORWARD(getProductIntroductoryPrice(categoryIndex, productIndex), vmk::string());
}
platform::DecimalNumber MobileAuth::getProductIntroductoryPriceAsMicroUnits(int32_t categoryIndex,
                                                                            int32_t productIndex) const
{
    ZUN_STORE_FORWARD(getProductIntroductoryPriceAsMicroUnits(categoryIndex, productIndex), platform::DecimalNumber());
}
int32_t MobileAuth::getProductIntroductoryPriceDiscount(int32_t categoryIndex, int32_t productIndex) const
{
    ZUN_STORE_FORWARD(getProductIntroductoryPriceDiscount(categoryIndex, productIndex), 0);
}
vmk::string MobileAuth::getProductFreeTrialPeriod(int32_t categoryIndex, int32_t productIndex) const
{
    ZUN_STORE_FORWARD(getProductFreeTrialPeriod(categoryIndex, productIndex), vmk::string());
}

#undef ZUN_STORE_FORWARD

} // namespace zun
