#pragma once
// The game client's wrapper around the sign-in and store library. Only the
// part the platform services and the login reach is declared here; the
// sign-in flow adds the rest. The operations other than RequestReview have
// do-nothing defaults (not signed in, no token), which is what this platform
// has until the sign-in library exists.
//
// The token text is a secret: ClearToken and the destructor wipe it, and
// nothing logs it.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace zun::tidemark {

class AuthLibWrapper {
public:
    // The token fetch before connecting is still running.
    static constexpr int32_t TOKEN_FETCH_PENDING = -3;
    static constexpr int32_t TOKEN_REQUEST_TEXTS = 4;

    virtual ~AuthLibWrapper() { WipeToken(); }

    // Asks the platform's store to show its review prompt.
    virtual void RequestReview() = 0;

    // Sign-in state (the account login's queries).
    virtual bool IsAuthenticated() { return false; }
    virtual void LogOut() {}
    // The account token the login block carries for a token login.
    virtual const vmk::string& GetTokenText() const { return m_tokenText; }
    virtual int32_t GetStateCode() const { return 0; }
    // Empties (and wipes) the token text.
    virtual void ClearToken() { WipeToken(); }

    // Before connecting, a token login fetches its token: StartTokenFetch,
    // then GetTokenFetchResult until it is no longer TOKEN_FETCH_PENDING
    // (0: the token is ready; anything else is the library's error code).
    virtual void StartTokenFetch() {}
    virtual int32_t GetTokenFetchResult() { return 0; }
    // Reply 64 of a login that asked for a one-time login token: the four
    // texts to exchange for the account's tokens. The caller wipes its
    // copies afterwards.
    virtual void ExchangeOneTimeToken(const vmk::string (&texts)[TOKEN_REQUEST_TEXTS]) { (void)texts; }
    // Reply 64's user id.
    virtual void SetUserId(uint64_t userId) { (void)userId; }
    // The two platform values of client message 83 (both 0 here).
    virtual uint8_t GetPlatformValue(int32_t which) const
    {
        (void)which;
        return 0;
    }
    // The game was left (logout); no effect on this platform.
    virtual void OnGameLeft() {}
    // Once the player has accepted the current terms, in this order: the
    // analytics registration, the attribution start and the notifications
    // registration. The services behind them are not part of this build.
    virtual void RegisterForAnalytics() {}
    virtual void RequestAttributionConsent() {}
    virtual void RegisterForNotifications() {}

    // ---- Store, notifications, analytics and account actions (client
    // scripts). This platform has no store or notification service: the
    // defaults answer an empty store, no notification and the fixed values
    // the scripts expect (platform values present and 0, status values 0).
    static constexpr int32_t ALL_STORE_CATEGORIES = -1;
    // Category -1 opens every category; another category c its own bit.
    virtual void OpenStore() { OpenStoreCategory(ALL_STORE_CATEGORIES); }
    virtual void OpenStoreCategory(int32_t category) { (void)category; }
    virtual void OpenStoreSelection(int32_t category, int32_t product)
    {
        (void)category;
        (void)product;
    }
    virtual void OpenNotificationSettings() {}
    virtual void SendAnalyticsEvent(std::string_view name) { (void)name; }
    virtual void SendAttributionEvent(std::string_view name) { (void)name; }
    virtual void PurchaseItem(std::string_view productId) { (void)productId; }
    virtual void RequestShopData() {}
    virtual int32_t GetCategoryCount() { return 0; }
    virtual int32_t GetCategoryId(int32_t index)
    {
        (void)index;
        return -1;
    }
    virtual int32_t GetCategoryIndexById(int32_t id)
    {
        (void)id;
        return -1;
    }
    virtual int32_t GetCategoryIndexByName(std::string_view name)
    {
        (void)name;
        return -1;
    }
    virtual vmk::string GetCategoryDescription(int32_t index)
    {
        (void)index;
        return {};
    }
    virtual int32_t GetProductCount(int32_t category)
    {
        (void)category;
        return 0;
    }
    virtual bool IsProductAvailable(int32_t category, int32_t product)
    {
        (void)category;
        (void)product;
        return false;
    }
    virtual bool IsProductRecommended(int32_t category, int32_t product)
    {
        (void)category;
        (void)product;
        return false;
    }
    // The product's fields as texts (prices in micros as decimal text).
    virtual vmk::string GetProductId(int32_t category, int32_t product)
    {
        return NoProductText(category, product);
    }
    virtual vmk::string GetProductName(int32_t category, int32_t product)
    {
        return NoProductText(category, product);
    }
    virtual vmk::string GetProductType(int32_t category, int32_t product)
    {
        return NoProductText(category, product);
    }
    virtual vmk::string GetProductPrice(int32_t category, int32_t product)
    {
        return NoProductText(category, product);
    }
    virtual vmk::string GetProductPriceMicros(int32_t category, int32_t product)
    {
        return NoProductText(category, product);
    }
    virtual vmk::string GetProductCurrencyCode(int32_t category, int32_t product)
    {
        return NoProductText(category, product);
    }
    virtual vmk::string GetProductIntroductoryPrice(int32_t category, int32_t product)
    {
        return NoProductText(category, product);
    }
    virtual vmk::string GetProductIntroductoryPriceMicros(int32_t category, int32_t product)
    {
        return NoProductText(category, product);
    }
    virtual vmk::string GetProductFreeTrialPeriod(int32_t category, int32_t product)
    {
        return NoProductText(category, product);
    }
    virtual bool HasPlatformValues() { return true; }
    // The store's two status values (0 here).
    virtual int32_t GetStatusValue(int32_t which)
    {
        (void)which;
        return 0;
    }
    virtual int32_t GetReservedValue() { return 0; }
    virtual void DoReservedAction() {}
    // Local notifications: the id, or -1 when none was scheduled.
    virtual int32_t SendLocalNotification(std::string_view title, std::string_view body, int32_t delaySeconds)
    {
        (void)title;
        (void)body;
        (void)delaySeconds;
        return -1;
    }
    virtual int32_t SendLocalNotificationEx(std::string_view title, std::string_view body, int32_t delaySeconds,
                                            int32_t first, int32_t second)
    {
        (void)first;
        (void)second;
        return SendLocalNotification(title, body, delaySeconds);
    }
    virtual void CancelLocalNotification(int32_t id) { (void)id; }
    virtual void QueryLocalNotificationScheduled(int32_t id) { (void)id; }
    // 0 while no answer came, 1 scheduled, 2 not scheduled.
    virtual int32_t GetLocalNotificationScheduled(int32_t id)
    {
        (void)id;
        return 0;
    }
    // Account create (1) or link (2) with a provider code; its status is
    // below ACCOUNT_ACTION_DONE while it runs. Each poll runs one update.
    static constexpr int32_t ACCOUNT_ACTION_DONE = 20;
    virtual void StartAccountAction(int32_t action, int32_t provider)
    {
        (void)action;
        (void)provider;
    }
    virtual void SetAccountText(int32_t provider, std::string_view text)
    {
        (void)provider;
        (void)text;
    }
    virtual void UpdateAccountAction() {}
    virtual int32_t GetAccountActionStatus() { return 0; }

    // Set by a token login (AccountLogin::StartTokenLogin).
    uint8_t m_tokenLoginFlag = 0;

protected:
    static vmk::string NoProductText(int32_t category, int32_t product)
    {
        (void)category;
        (void)product;
        return {};
    }
    void WipeToken()
    {
        if (!m_tokenText.empty()) {
            explicit_bzero(m_tokenText.data(), m_tokenText.size());
        }
        m_tokenText.clear();
    }

    vmk::string m_tokenText;
};

} // namespace zun::tidemark
