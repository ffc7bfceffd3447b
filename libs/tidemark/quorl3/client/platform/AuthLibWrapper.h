#pragma once
// The game client's wrapper around the sign-in and store library. The
// operations other than RequestReview have do-nothing defaults (not signed
// in, no token, no route supported); a platform's wrapper overrides what its
// library offers.
//
// Results of the library arrive on the main thread; the wrapper takes them
// over in Update, once per title tick on the logic thread, through
// TakeSignInResult and GetApplyStatus, which a platform's wrapper answers
// from values it guards against the main thread. Everything else here is
// the logic thread's.
//
// The token text is a secret: ClearToken, a new result and the destructor
// wipe it, and nothing logs it.

#include "libs/tidemark/quorl3/client/platform/AuthToken.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace zun::tidemark {

class AuthLibWrapper {
public:
    static constexpr int32_t TOKEN_REQUEST_TEXTS = 4;
    // The library's status of a pending-transactions apply.
    static constexpr int32_t APPLY_NONE = 0;
    static constexpr int32_t APPLY_RUNNING = 1;
    static constexpr int32_t APPLY_DONE = 2;
    static constexpr int32_t APPLY_FAILED = 3;
    // Steam: below 20 still running; 20 signed in; 22 no account linked.
    static constexpr int32_t STEAM_SIGNED_IN = 20;
    static constexpr int32_t STEAM_UNLINKED = 22;

    virtual ~AuthLibWrapper() { WipeToken(); }

    // ---- Sign-in routes and their token.
    const AuthToken& GetToken() const { return m_token; }
    // A record, nothing changed.
    static AuthToken MakeToken(std::string_view text, int32_t status)
    {
        AuthToken token;
        token.m_text.assign(text.data(), text.size());
        token.m_status = status;
        return token;
    }
    // Replaces the token (the old text wiped). The title screen resets it
    // before a route starts.
    void SetToken(std::string_view text, int32_t status)
    {
        WipeToken();
        m_token.m_text.assign(text.data(), text.size());
        m_token.m_status = status;
        m_resultCode = status;
    }
    // Asks the library for a game token for the signed-in account; the
    // answer comes through Update as a sign-in's does.
    bool RequestGameToken()
    {
        SetToken({}, AuthToken::PENDING);
        RequestSignIn(SignInRoute::GAME_TOKEN, 0, 0);
        return true;
    }
    // The code the last answer came with, kept beside the record: an answer
    // without a text leaves the status at FAILED, but its code (a refusal,
    // pending transactions) still tells the login what to show. PENDING
    // while a request runs, NO_REQUEST when there was none.
    int32_t GetTokenResultCode() const { return m_resultCode; }
    // Each start leaves the token pending; the answer comes through Update.
    virtual void StartWebSignIn()
    {
        SetToken({}, AuthToken::PENDING);
        RequestSignIn(SignInRoute::WEB, 0, 0);
    }
    virtual void StartPlatformSignIn()
    {
        SetToken({}, AuthToken::PENDING);
        RequestSignIn(SignInRoute::PLATFORM, 0, 0);
    }
    // Not offered on this platform: nothing starts.
    virtual void StartGoogleSignIn() {}
    virtual void StartSteamSignIn(int32_t accountChoice, int32_t value)
    {
        (void)accountChoice;
        (void)value;
    }
    // The account service's sign-up page.
    virtual void OpenAccountCreation() {}
    virtual bool SupportsQuorlWebLogin() const { return false; }
    virtual bool SupportsGameCenter() const { return false; }
    virtual bool SupportsGoogleLogin() const { return false; }
    virtual bool SupportsSteamLogin() const { return false; }
    virtual int32_t GetSteamState() const { return 0; }

    // Once per title tick: a pending token takes the library's answer
    // (text and code, or no text and FAILED), and an apply that was asked
    // for takes its outcome.
    void Update()
    {
        if (m_token.m_status == AuthToken::PENDING) {
            vmk::string text;
            int32_t code = AuthToken::NO_REQUEST;
            if (TakeSignInResult(text, code)) {
                WipeToken();
                m_resultCode = code;
                if (!text.empty()) {
                    m_token.m_text = std::move(text);
                    m_token.m_status = code;
                } else {
                    m_token.m_status = AuthToken::FAILED;
                }
            }
        }
        if (m_transactionsAwaiting) {
            const int32_t status = GetApplyStatus();
            if (status == APPLY_DONE) {
                m_transactionsApplied = true;
                m_transactionsInProgress = false;
                m_transactionsAwaiting = false;
            } else if (status == APPLY_FAILED) {
                m_transactionsApplied = false;
                m_transactionsInProgress = false;
                m_transactionsAwaiting = false;
            }
        }
    }

    // ---- Pending store transactions.
    // The flag (the last sign-in reported pending transactions) and a byte
    // that stays 1 until the first refresh.
    struct PendingTransactionsRecord {
        bool m_pending = false;
        uint8_t m_notRefreshed = 1;
    };
    PendingTransactionsRecord GetPendingTransactionsRecord() const { return m_pendingRecord; }
    void RefreshPendingTransactionsFlag()
    {
        m_pendingRecord = {PeekResultCode() == AuthToken::SUCCESS_PENDING_TRANSACTIONS, 0};
    }
    void ApplyPendingTransactions()
    {
        m_transactionsApplied = false;
        m_transactionsInProgress = true;
        m_transactionsAwaiting = true;
        RequestApplyTransactions();
    }
    bool AreTransactionsApplied() const { return m_transactionsApplied; }
    bool AreTransactionsInProgress() const { return m_transactionsInProgress; }
    bool AreTransactionsAwaited() const { return m_transactionsAwaiting; }

    // Asks the platform's store to show its review prompt.
    virtual void RequestReview() = 0;

    // Sign-in state (the account login's queries).
    virtual bool IsAuthenticated() { return false; }
    virtual void LogOut() {}
    // The account token the login block carries for a token login.
    virtual const vmk::string& GetTokenText() const { return m_token.m_text; }
    virtual int32_t GetStateCode() const { return 0; }
    // Empties (and wipes) the token text: no request.
    virtual void ClearToken()
    {
        WipeToken();
        m_token.m_status = AuthToken::NO_REQUEST;
        m_resultCode = AuthToken::NO_REQUEST;
    }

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

    // ---- The developer console's shop poll and device-token copy.
    // A shop request (two numbers); each update refreshes the library's
    // state and answers the request's progress: below SHOP_PROGRESS_DONE it
    // still runs. Without a shop in the library there is nothing to wait
    // for: the request is done at once. A store page opens by number and
    // path (nothing to open here).
    static constexpr int32_t SHOP_PROGRESS_DONE = 20;
    virtual void RequestShop(int32_t first, int32_t second)
    {
        (void)first;
        (void)second;
    }
    virtual int32_t UpdateShopProgress() { return SHOP_PROGRESS_DONE; }
    virtual void OpenStorePage(int32_t number, std::string_view path)
    {
        (void)number;
        (void)path;
    }
    // The latest push device token the mobile services library received
    // (empty while there is none).
    virtual vmk::string GetLatestDeviceToken() { return {}; }
    // A wrapper whose library answers later starts the copy here and
    // answers true: the token goes on the clipboard (and the user is told)
    // when the answer comes.
    virtual bool StartDeviceTokenCopy() { return false; }
    // Puts the latest device token on the clipboard; false, with the
    // clipboard unchanged, while there is none or while the copy is on its
    // way (StartDeviceTokenCopy).
    bool CopyDeviceToken();

    // Set by a token login (AccountLogin::StartTokenLogin).
    uint8_t m_tokenLoginFlag = 0;

protected:
    enum class SignInRoute { WEB, PLATFORM, GAME_TOKEN };
    // Asks the library for a sign-in; its answer comes back through
    // TakeSignInResult. Nothing answers by default: the wait goes on.
    virtual void RequestSignIn(SignInRoute route, int32_t accountChoice, int32_t value)
    {
        (void)route;
        (void)accountChoice;
        (void)value;
    }
    // The library's answer to the running request: false while there is
    // none; else the text (may be empty) and result code, which reading
    // takes away.
    virtual bool TakeSignInResult(vmk::string& text, int32_t& code)
    {
        (void)text;
        (void)code;
        return false;
    }
    // The last result code without taking it (-2 when none).
    virtual int32_t PeekResultCode() const { return AuthToken::NO_REQUEST; }
    // Without a store an apply fails at once.
    virtual void RequestApplyTransactions() {}
    virtual int32_t GetApplyStatus() { return APPLY_FAILED; }

    static vmk::string NoProductText(int32_t category, int32_t product)
    {
        (void)category;
        (void)product;
        return {};
    }
    void WipeToken()
    {
        if (!m_token.m_text.empty()) {
            explicit_bzero(m_token.m_text.data(), m_token.m_text.size());
        }
        m_token.m_text.clear();
    }

    AuthToken m_token;
    int32_t m_resultCode = AuthToken::NO_REQUEST;
    PendingTransactionsRecord m_pendingRecord;
    bool m_transactionsApplied = false;
    bool m_transactionsInProgress = true;
    bool m_transactionsAwaiting = false;
};

} // namespace zun::tidemark
