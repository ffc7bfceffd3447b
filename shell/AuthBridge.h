#pragma once
// The game's sign-in and store operations on this platform, over the mobile
// services library's facade, which AuthConfigure creates and the
// application delegate keeps. Each call looks up the delegate through the
// shared application and does nothing (or answers its default) before
// AuthConfigure. The library answers later; the answers land in values the
// game polls on later frames:
//
//   AuthGetResultCode  -2 no result yet; -1 a game-token answer without a
//                      status; 0 success (AuthTakeSsoToken has the token);
//                      1407 signed in with pending store transactions;
//                      1409 the account-ID sign-in found no linked account
//                      (its challenge token is kept for the next step);
//                      anything else the library's error code
//   the store flags    false while a shop-data request or a purchase runs
//   AuthGetPendingTransactionsStatus  0 none yet, 1 running, 2 done,
//                      3 failed
//
// Tokens and the challenge token are secrets: wiped after use, never
// logged. Main thread (texts are UTF-8; text answers are copies).

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

namespace AuthBridge {
constexpr int32_t RESULT_NONE = -2;
constexpr int32_t RESULT_NO_STATUS = -1;
constexpr int32_t RESULT_SUCCESS = 0;
constexpr int32_t RESULT_PENDING_TRANSACTIONS = 1407;
constexpr int32_t RESULT_UNLINKED = 1409;
constexpr int32_t PROVIDER_SIGN_IN_WITH_APPLE = 8;
constexpr int32_t PROVIDER_WEB = 9;
} // namespace AuthBridge

void AuthConfigure(const char* pClientId, const char* pScopes, const char* pRedirectUri, const char* pIssuer,
                   const char* pShopId, const char* pPaymentUri, const char* pIgnored, const char* pClientSecret);
bool AuthAuthenticate(int32_t providerType, int32_t kind);
void AuthRequestGameToken();
void AuthLogout();
vmk::string AuthTakeSsoToken();
int32_t AuthGetResultCode();
void AuthPoll();
bool AuthIsUserAuthenticated();
void AuthRequestOAuth2Tokens(const char* pGrantType, const char* pOneTimeLoginToken, const char* pRedirTo,
                             const char* pSig);
void AuthCreateAccount(const char* pUrl);

void StoreRequestShopData();
bool StoreGetShopDataStatus();
void StorePurchaseItem(const char* pProductId);
bool StoreGetPurchaseItemStatus();
void StoreOpenShop(int32_t categoryMask, int32_t selectedId);
void StoreOpenShopCategory(int32_t categoryNumber);
void AuthApplyPendingTransactions();
int32_t AuthGetPendingTransactionsStatus();
void StoreRequestReview();

int64_t StoreGetCategoryCount();
int64_t StoreGetCategoryID(int32_t categoryIndex);
int64_t StoreGetIndexForCategoryID(int32_t categoryID);
int64_t StoreGetIndexForCategoryName(const char* pName);
vmk::string StoreGetCategoryDescription(int32_t categoryIndex);
int64_t StoreGetProductCount(int32_t categoryIndex);
bool StoreIsProductAvailable(int32_t categoryIndex, int32_t productIndex);
bool StoreIsProductRecommended(int32_t categoryIndex, int32_t productIndex);
vmk::string StoreGetProductID(int32_t categoryIndex, int32_t productIndex);
vmk::string StoreGetProductName(int32_t categoryIndex, int32_t productIndex);
vmk::string StoreGetProductType(int32_t categoryIndex, int32_t productIndex);
vmk::string StoreGetProductPrice(int32_t categoryIndex, int32_t productIndex);
int64_t StoreGetProductPriceAsMicroUnits(int32_t categoryIndex, int32_t productIndex);
vmk::string StoreGetProductCurrencyCode(int32_t categoryIndex, int32_t productIndex);
vmk::string StoreGetProductIntroductoryPrice(int32_t categoryIndex, int32_t productIndex);
int64_t StoreGetProductIntroductoryPriceAsMicroUnits(int32_t categoryIndex, int32_t productIndex);
vmk::string StoreGetProductFreeTrialPeriod(int32_t categoryIndex, int32_t productIndex);

void AnalyticsRegister();
void AnalyticsSendEvent(const char* pName);
void AttributionInit();
void AttributionSendEvent(const char* pName);
void AttributionSetUserId(uint64_t userId);

} // namespace zun
