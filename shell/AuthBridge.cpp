#include "shell/AuthBridge.h"

#include "QuorlMobileLib/analytics/MobileAnalytics.h"
#include "QuorlMobileLib/analytics/MobileAttribution.h"
#include "QuorlMobileLib/core/MobileAuthConfiguration.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/MobileServicesSettings.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/facade/MobileAuth.h"
#include "QuorlMobileLib/signin/AccountCreateProcessor.h"
#include "QuorlMobileLib/signin/SignInWithAppleAccountLinkProcessor.h"
#include "platform/foundation/url/URLComponents.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/ViewController.h"
#include "shell/AppDelegate.h"

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

namespace zun {

namespace {

// The social challenge token of an unlinked account-ID sign-in, kept for
// the account-creating or account-linking step.
std::mutex g_challengeMutex;
vmk::string g_socialChallengeToken;
std::atomic<int32_t> g_pendingTransactionsStatus{0};

constexpr int32_t PENDING_RUNNING = 1;
constexpr int32_t PENDING_DONE = 2;
constexpr int32_t PENDING_FAILED = 3;

AppDelegate* BridgeDelegate()
{
    return dynamic_cast<AppDelegate*>(platform::Application::Shared().GetDelegate());
}

MobileAuth* CurrentAuth()
{
    AppDelegate* pDelegate = BridgeDelegate();
    return pDelegate != nullptr ? pDelegate->mobileAuth() : nullptr;
}

platform::ViewController* RootViewController()
{
    platform::NativeWindow* pWindow = platform::Application::Shared().GetKeyWindow();
    return pWindow != nullptr ? pWindow->GetRootViewController().get() : nullptr;
}

std::string_view TextOf(const char* pText)
{
    return pText != nullptr ? std::string_view(pText) : std::string_view();
}

// A code the game reads as a 32-bit value.
int32_t CodeOf(const platform::PlatformError& error)
{
    const int64_t code = error.GetCode();
    return code < INT32_MIN || code > INT32_MAX ? INT32_MIN : static_cast<int32_t>(code);
}

void KeepChallengeToken(const vmk::string& token)
{
    std::lock_guard<std::mutex> lock(g_challengeMutex);
    SecretText::Wipe(g_socialChallengeToken);
    g_socialChallengeToken = token;
}

// A copy of the kept token (the caller wipes it), or none.
std::optional<vmk::string> KeptChallengeToken()
{
    std::lock_guard<std::mutex> lock(g_challengeMutex);
    if (g_socialChallengeToken.empty()) {
        return std::nullopt;
    }
    return g_socialChallengeToken;
}

void ForgetChallengeToken()
{
    std::lock_guard<std::mutex> lock(g_challengeMutex);
    SecretText::Wipe(g_socialChallengeToken);
}

// The answers of a sign-in: the token and code, or the failure.
void AnswerToken(const vmk::string& token, int32_t code)
{
    if (AppDelegate* pDelegate = BridgeDelegate()) {
        pDelegate->setSsoToken(token);
        pDelegate->setResultCode(code);
    }
}

void AnswerFailure(const platform::PlatformError& error)
{
    if (AppDelegate* pDelegate = BridgeDelegate()) {
        pDelegate->setSsoToken({});
        pDelegate->setResultCode(CodeOf(error));
    }
    g_mobileLog.Warn("Error: %s ", error.GetLocalizedDescription().c_str());
}

} // namespace

void AuthConfigure(const char* pClientId, const char* pScopes, const char* pRedirectUri, const char* pIssuer,
                   const char* pShopId, const char* pPaymentUri, const char*, const char* pClientSecret)
{
    AppDelegate* pDelegate = BridgeDelegate();
    if (pDelegate == nullptr) {
        return;
    }
    // Split at every single space, as the scopes are given.
    vmk::vector<vmk::string> scopes;
    const std::string_view scopeText = TextOf(pScopes);
    size_t start = 0;
    while (true) {
        const size_t space = scopeText.find(' ', start);
        scopes.emplace_back(scopeText.substr(start, space == std::string_view::npos ? space : space - start));
        if (space == std::string_view::npos) {
            break;
        }
        start = space + 1;
    }
    const MobileAuthConfiguration configuration(TextOf(pIssuer), TextOf(pClientId), TextOf(pClientSecret),
                                                TextOf(pRedirectUri), TextOf(pPaymentUri), TextOf(pShopId),
                                                std::move(scopes));
    pDelegate->setSsoToken({});
    pDelegate->setResultCode(AuthBridge::RESULT_NONE);
    pDelegate->setMobileAuth(std::make_unique<MobileAuth>(configuration));
    pDelegate->setGetPurchaseItemStatus(true);
    MobileAuthFlowSession* pFlowSession = &pDelegate->mobileAuthFlowSession();
    pDelegate->setOpenURLCallback([pFlowSession](std::string_view url, const platform::OpenURLOptions& options) {
        const auto parsed = platform::URLComponents::Parse(url);
        const vmk::string scheme = parsed ? parsed->GetScheme() : vmk::string();
        if (AccountCreateProcessor().validateResponse(url, options, scheme)) {
            return true;
        }
        if (SignInWithAppleAccountLinkProcessor().validateResponse(url, options, scheme)) {
            return true;
        }
        // The flow session lives in the delegate, which holds this callback.
        return pFlowSession->resumeAuthorizationFlowWithURL(url);
    });
}

bool AuthAuthenticate(int32_t providerType, int32_t kind)
{
    AppDelegate* pDelegate = BridgeDelegate();
    MobileAuth* pAuth = CurrentAuth();
    if (pAuth == nullptr ||
        (providerType != AuthBridge::PROVIDER_WEB && providerType != AuthBridge::PROVIDER_SIGN_IN_WITH_APPLE)) {
        return false;
    }
    if (providerType == AuthBridge::PROVIDER_WEB) {
        pAuth->authenticateWithOAuth2(
            RootViewController(), pDelegate->mobileAuthFlowSession(), false, true,
            [](const vmk::string& token, const platform::PlatformError& status) {
                const int32_t code = CodeOf(status);
                if (code != AuthBridge::RESULT_SUCCESS && code != AuthBridge::RESULT_PENDING_TRANSACTIONS) {
                    // Not an answer a sign-in success can carry: a failure.
                    g_mobileLog.Warn("Warning - Recieved a game token response with non-sucess state response");
                    AnswerToken({}, code);
                    return;
                }
                AnswerToken(token, code);
            },
            &AnswerFailure);
        return true;
    }
    auto success = [](const vmk::string& token) {
        ForgetChallengeToken();
        AnswerToken(token, AuthBridge::RESULT_SUCCESS);
    };
    switch (kind) {
    case 0:
        pAuth->authenticateWithSignInWithAppleV2(
            success,
            [](const vmk::string& challenge) {
                KeepChallengeToken(challenge);
                if (AppDelegate* pDelegate = BridgeDelegate()) {
                    pDelegate->setResultCode(AuthBridge::RESULT_UNLINKED);
                }
            },
            &AnswerFailure);
        break;
    case 1:
    case 2: {
        std::optional<vmk::string> challenge = KeptChallengeToken();
        if (!challenge) {
            // Nothing to create or link with: no request.
            AnswerFailure(MakeMobileError(MobileErrorCode::SIGN_IN_FAILED));
            break;
        }
        if (kind == 1) {
            pAuth->authenticateWithSignInWithAppleV2(*challenge, success, &AnswerFailure);
        } else {
            pAuth->authenticateWithSignInWithAppleAccountLink(RootViewController(), *challenge, success,
                                                              &AnswerFailure);
        }
        SecretText::Wipe(*challenge);
        break;
    }
    default:
        pAuth->authenticateWithSignInWithAppleV1(
            success, [](const vmk::string&) {}, &AnswerFailure);
        break;
    }
    return true;
}

void AuthRequestGameToken()
{
    MobileAuth* pAuth = CurrentAuth();
    if (pAuth == nullptr) {
        return;
    }
    pAuth->requestGameToken(false, true, [](const vmk::string& token, const platform::PlatformError& status) {
        AnswerToken(token, CodeOf(status));
        if (status.GetCode() != MobileErrorCode::NONE) {
            g_mobileLog.Warn("ResultError: %s ", status.GetLocalizedDescription().c_str());
        }
    });
}

void AuthLogout()
{
    AppDelegate* pDelegate = BridgeDelegate();
    MobileAuth* pAuth = CurrentAuth();
    if (pAuth == nullptr) {
        return;
    }
    pDelegate->setSsoToken({});
    pDelegate->setResultCode(AuthBridge::RESULT_NONE);
    pAuth->logout([] { g_mobileLog.Warn("Revoked SSO token"); },
                  [](const platform::PlatformError& error) {
                      g_mobileLog.Warn("SSO token revoke fail : %s ", error.GetLocalizedDescription().c_str());
                  });
}

vmk::string AuthTakeSsoToken()
{
    AppDelegate* pDelegate = BridgeDelegate();
    if (pDelegate == nullptr) {
        return {};
    }
    vmk::string token = pDelegate->takeSsoToken();
    pDelegate->setResultCode(AuthBridge::RESULT_NONE);
    return token;
}

int32_t AuthGetResultCode()
{
    AppDelegate* pDelegate = BridgeDelegate();
    return pDelegate != nullptr ? pDelegate->resultCode() : AuthBridge::RESULT_NONE;
}

void AuthPoll() { }

bool AuthIsUserAuthenticated()
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr && pAuth->isUserAuthenticated();
}

void AuthRequestOAuth2Tokens(const char* pGrantType, const char* pOneTimeLoginToken, const char* pRedirTo,
                             const char* pSig)
{
    if (MobileAuth* pAuth = CurrentAuth()) {
        pAuth->requestOAuth2Tokens(
            TextOf(pGrantType), TextOf(pOneTimeLoginToken), TextOf(pRedirTo), TextOf(pSig), [] {},
            [](const platform::PlatformError& error) {
                g_mobileLog.Warn("Error: %s ", error.GetLocalizedDescription().c_str());
            });
    }
}

void AuthCreateAccount(const char* pUrl)
{
    if (MobileAuth* pAuth = CurrentAuth()) {
        pAuth->createAccount(
            RootViewController(), TextOf(pUrl), [] {}, [](const platform::PlatformError&) {});
    }
}

void StoreRequestShopData()
{
    AppDelegate* pDelegate = BridgeDelegate();
    MobileAuth* pAuth = CurrentAuth();
    if (pAuth == nullptr) {
        return;
    }
    pDelegate->setGetShopDataStatus(false);
    auto done = [] {
        if (AppDelegate* pDelegate = BridgeDelegate()) {
            pDelegate->setGetShopDataStatus(true);
        }
    };
    pAuth->requestShopData(done, [done](const platform::PlatformError&) { done(); });
}

bool StoreGetShopDataStatus()
{
    AppDelegate* pDelegate = BridgeDelegate();
    return pDelegate != nullptr && pDelegate->getShopDataStatus();
}

void StorePurchaseItem(const char* pProductId)
{
    AppDelegate* pDelegate = BridgeDelegate();
    MobileAuth* pAuth = CurrentAuth();
    if (pAuth == nullptr) {
        return;
    }
    pDelegate->setGetPurchaseItemStatus(false);
    auto done = [] {
        if (AppDelegate* pDelegate = BridgeDelegate()) {
            pDelegate->setGetPurchaseItemStatus(true);
        }
    };
    pAuth->purchaseItem(TextOf(pProductId), done, [done](const platform::PlatformError&) { done(); });
}

bool StoreGetPurchaseItemStatus()
{
    AppDelegate* pDelegate = BridgeDelegate();
    return pDelegate != nullptr && pDelegate->getPurchaseItemStatus();
}

void StoreOpenShop(int32_t categoryMask, int32_t selectedId)
{
    if (MobileAuth* pAuth = CurrentAuth()) {
        pAuth->makePayment(RootViewController(), categoryMask, selectedId, [](const platform::PlatformError& error) {
            g_mobileLog.Warn("OpenShopCategories - failed to open shop: %s ", error.GetLocalizedDescription().c_str());
        });
    }
}

void StoreOpenShopCategory(int32_t categoryNumber)
{
    if (categoryNumber == -1) {
        StoreOpenShop(15, 1);
        return;
    }
    // 2^(n-1) as a double, converted to 32 bits with saturation (0 for a
    // number below 1).
    const double bit = categoryNumber < 1 ? 0.0 : std::ldexp(1.0, categoryNumber - 1);
    const int32_t mask = bit >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(bit);
    StoreOpenShop(mask, mask);
}

void AuthApplyPendingTransactions()
{
    MobileAuth* pAuth = CurrentAuth();
    if (pAuth == nullptr) {
        return;
    }
    int32_t expected = g_pendingTransactionsStatus.load(std::memory_order_acquire);
    do {
        if (expected == PENDING_RUNNING) {
            return;
        }
    } while (!g_pendingTransactionsStatus.compare_exchange_weak(expected, PENDING_RUNNING));
    pAuth->applyPendingTransactions(
        [] { g_pendingTransactionsStatus.store(PENDING_DONE); },
        [](const platform::PlatformError&) { g_pendingTransactionsStatus.store(PENDING_FAILED); });
}

int32_t AuthGetPendingTransactionsStatus()
{
    return g_pendingTransactionsStatus.load(std::memory_order_acquire);
}

// This platform has no store review controller.
void StoreRequestReview() { }

int64_t StoreGetCategoryCount()
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getCategoryCount() : 0;
}

int64_t StoreGetCategoryID(int32_t categoryIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getCategoryID(categoryIndex) : -1;
}

int64_t StoreGetIndexForCategoryID(int32_t categoryID)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getIndexForCategoryID(categoryID) : -1;
}

int64_t StoreGetIndexForCategoryName(const char* pName)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getIndexForCategoryName(TextOf(pName)) : -1;
}

vmk::string StoreGetCategoryDescription(int32_t categoryIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getCategoryDescription(categoryIndex) : vmk::string();
}

int64_t StoreGetProductCount(int32_t categoryIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getProductCount(categoryIndex) : 0;
}

bool StoreIsProductAvailable(int32_t categoryIndex, int32_t productIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr && pAuth->isProductAvailable(categoryIndex, productIndex);
}

bool StoreIsProductRecommended(int32_t categoryIndex, int32_t productIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr && pAuth->isProductRecommended(categoryIndex, productIndex);
}

vmk::string StoreGetProductID(int32_t categoryIndex, int32_t productIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getProductID(categoryIndex, productIndex) : vmk::string();
}

vmk::string StoreGetProductName(int32_t categoryIndex, int32_t productIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getProductName(categoryIndex, productIndex) : vmk::string();
}

vmk::string StoreGetProductType(int32_t categoryIndex, int32_t productIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getProductType(categoryIndex, productIndex) : vmk::string();
}

vmk::string StoreGetProductPrice(int32_t categoryIndex, int32_t productIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getProductPrice(categoryIndex, productIndex) : vmk::string();
}

int64_t StoreGetProductPriceAsMicroUnits(int32_t categoryIndex, int32_t productIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getProductPriceAsMicroUnits(categoryIndex, productIndex).Int64Value() : 0;
}

vmk::string StoreGetProductCurrencyCode(int32_t categoryIndex, int32_t productIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getProductCurrencyCode(categoryIndex, productIndex) : vmk::string();
}

vmk::string StoreGetProductIntroductoryPrice(int32_t categoryIndex, int32_t productIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getProductIntroductoryPrice(categoryIndex, productIndex) : vmk::string();
}

int64_t StoreGetProductIntroductoryPriceAsMicroUnits(int32_t categoryIndex, int32_t productIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getProductIntroductoryPriceAsMicroUnits(categoryIndex, productIndex).Int64Value()
                            : 0;
}

vmk::string StoreGetProductFreeTrialPeriod(int32_t categoryIndex, int32_t productIndex)
{
    MobileAuth* pAuth = CurrentAuth();
    return pAuth != nullptr ? pAuth->getProductFreeTrialPeriod(categoryIndex, productIndex) : vmk::string();
}

void AnalyticsRegister()
{
    MobileAnalytics::sharedAnalytics().registerForAnalytics();
}

void AnalyticsSendEvent(const char* pName)
{
    MobileAnalytics::sharedAnalytics().sendEvent(TextOf(pName));
}

void AttributionInit()
{
    // The prompt answers on its own queue: the values go there as copies.
    const MobileServicesSettings& settings = MobileServicesSettings::Current();
    auto devKey = std::make_shared<vmk::string>(settings.m_attributionDevKey);
    MobileAttribution::sharedAttribution().getAdvertisingIdentifierConsent(
        300,
        [devKey, appId = settings.m_storeAppId] {
            MobileAttribution::sharedAttribution().setAppInfo(*devKey, appId);
            SecretText::Wipe(*devKey);
        },
        [devKey] { SecretText::Wipe(*devKey); });
}

void AttributionSendEvent(const char* pName)
{
    MobileAttribution::sharedAttribution().sendEvent(TextOf(pName));
}

void AttributionSetUserId(uint64_t userId)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%" PRIu64, userId);
    MobileAttribution::sharedAttribution().setUserID(text);
}

} // namespace zun
