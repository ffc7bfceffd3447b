// The title screen's sign-in provider routes: their starts, the waits on
// the sign-in wrapper's token, the token login they end in, the Steam
// screens and the resume of a route during a world switch.

#include "projects/etclient/titlescreen/TitleScreen.h"

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/session/AccountLogin.h"

namespace zun {

namespace {

// The analytics table's events for these routes (the two web result codes
// take the table's spare entries).
constexpr std::string_view EVENT_EXISTING_ACCOUNT = AnalyticsEventTokens::TITLE_EXISTING_ACCOUNT;
constexpr std::string_view EVENT_PLATFORM_SIGN_IN_FAILED = AnalyticsEventTokens::GAME_CENTER_SIGN_IN;
constexpr std::string_view EVENT_WEB_SIGN_IN_FAILED = AnalyticsEventTokens::WEB_SIGN_IN;
constexpr std::string_view EVENT_WEB_RESULT_1404 = AnalyticsEventTokens::SPARE_1;
constexpr std::string_view EVENT_WEB_RESULT_1402 = AnalyticsEventTokens::SPARE_2;

constexpr int32_t RESULT_CANCELLED = 1402;
constexpr int32_t RESULT_REFUSED = 1404;
// The Steam overlay covers the application window.
constexpr int32_t STEAM_STATE_OVERLAY = 3;
constexpr int32_t STEAM_START_VALUE = 10;

bool AlwaysHasWindow()
{
    return true;
}

TitleScreen::WindowCheck g_windowCheck = &AlwaysHasWindow;

tidemark::AuthLibWrapper* LoginWrapper(Client& client)
{
    return client.GetLoginManager().GetWrapper();
}

tidemark::AuthLibWrapper* PlatformWrapper()
{
    vmk::shared_ptr<tidemark::PlatformServices>& pServices = tidemark::GetPlatformServices();
    return pServices != nullptr ? pServices->GetAuthLibWrapper() : nullptr;
}

// Attribution first, then analytics; nothing without a wrapper.
void SendProviderEvent(Client& client, std::string_view event)
{
    if (tidemark::AuthLibWrapper* pWrapper = LoginWrapper(client)) {
        pWrapper->SendAttributionEvent(event);
        pWrapper->SendAnalyticsEvent(event);
    }
}

void SetLoginToken(Client& client, int32_t status)
{
    if (tidemark::AuthLibWrapper* pWrapper = LoginWrapper(client)) {
        pWrapper->SetToken({}, status);
    }
}

bool TappedChoice(int32_t index)
{
    const TitleInput& in = TitleScreen::m_input;
    const ScreenRect& rect = TitleScreen::m_choiceRects[index];
    return in.click && rect.m_width > 0 && in.pointerX >= rect.m_x && in.pointerX <= rect.m_x + rect.m_width &&
           in.pointerY >= rect.m_y && in.pointerY <= rect.m_y + rect.m_height;
}

void FailProviderRoute(std::string_view provider)
{
    vmk::string line = "Unable to connect to ";
    line.append(provider.data(), provider.size());
    line.append(".");
    TitleScreen::SetMessages(line, "Please wait and try again.", "");
    TitleScreen::m_mode = TitleScreenMode::LOGIN_ERROR;
}

} // namespace

void TitleScreen::SetWindowCheck(WindowCheck check)
{
    g_windowCheck = check != nullptr ? check : &AlwaysHasWindow;
}

void TitleScreen::StartGameCenterSignIn(Client& client)
{
    m_loginProvider = LoginProvider::GAME_CENTER;
    SendProviderEvent(client, EVENT_EXISTING_ACCOUNT);
    m_mode = TitleScreenMode::GAME_CENTER_WAIT;
    SetMessages("Accessing Game Center...", "", "");
    tidemark::AuthLibWrapper* pWrapper = LoginWrapper(client);
    if (pWrapper != nullptr && pWrapper->SupportsGameCenter()) {
        pWrapper->SetToken({}, tidemark::AuthToken::NO_REQUEST);
        pWrapper->StartPlatformSignIn();
    } else {
        SetLoginToken(client, tidemark::AuthToken::FAILED);
    }
}

void TitleScreen::StartGoogleSignIn(Client& client)
{
    m_loginProvider = LoginProvider::GOOGLE;
    m_mode = TitleScreenMode::GOOGLE_WAIT;
    SetMessages("Connecting to Google...", "", "");
    tidemark::AuthLibWrapper* pWrapper = LoginWrapper(client);
    if (pWrapper != nullptr && pWrapper->SupportsGoogleLogin()) {
        pWrapper->SetToken({}, tidemark::AuthToken::NO_REQUEST);
        pWrapper->StartGoogleSignIn();
    } else {
        SetLoginToken(client, tidemark::AuthToken::FAILED);
    }
}

void TitleScreen::StartWebSignIn(Client& client)
{
    m_loginProvider = LoginProvider::WEB;
    SendProviderEvent(client, EVENT_EXISTING_ACCOUNT);
    m_mode = TitleScreenMode::WEB_LOGIN_WAIT;
    SetMessages("Connecting to Quorl...", "", "");
    SetLoginToken(client, tidemark::AuthToken::NO_REQUEST);
    if (tidemark::AuthLibWrapper* pWrapper = LoginWrapper(client)) {
        m_webLoginStart = Client::NowMs();
        pWrapper->StartWebSignIn();
    } else {
        SetLoginToken(client, tidemark::AuthToken::FAILED);
        ResetScreen(true);
    }
}

void TitleScreen::StartSteamSignIn(Client& client, int32_t accountChoice)
{
    m_loginProvider = LoginProvider::STEAM;
    m_mode = TitleScreenMode::STEAM_CONNECT;
    SetMessages("Connecting to Steam...", "", "");
    if (tidemark::AuthLibWrapper* pWrapper = PlatformWrapper()) {
        client.GetLoginManager().ClearWrapperToken();
        pWrapper->StartSteamSignIn(accountChoice, STEAM_START_VALUE);
    }
}

void TitleScreen::StartProviderTokenLogin(Client& client, LoginProvider provider)
{
    if (provider == LoginProvider::STEAM) {
        m_mode = TitleScreenMode::LOGIN_NOTICE;
        SetMessages("", "Connecting to server...", "");
    } else {
        m_mode = TitleScreenMode::ACCOUNT_READY;
        if (provider != LoginProvider::WEB) {
            SetMessages("", "Connecting to server...", "");
        }
    }
    tidemark::AccountLogin& login = client.GetLoginManager();
    login.StartWrapperTokenLogin();
    vmk::shared_ptr<tidemark::PlatformServices>& pServices = tidemark::GetPlatformServices();
    ZUN_ASSERT_MSG(pServices != nullptr, "m_data != nullptr");
    pServices->SetInteger(tidemark::LOGIN_MARKER_KEY, login.GetLoginNameHash());
    client.GetSession().SetAuthenticatorType(AuthenticatorTypeByHash(client));
    BeginLogin(client);
}

void TitleScreen::UpdateGameCenterWait(Client& client)
{
    tidemark::AuthLibWrapper* pWrapper = LoginWrapper(client);
    if (pWrapper != nullptr) {
        const tidemark::AuthToken& token = pWrapper->GetToken();
        if (!token.m_text.empty()) {
            StartProviderTokenLogin(client, LoginProvider::GAME_CENTER);
            return;
        }
        if (token.m_status == tidemark::AuthToken::PENDING) {
            return;
        }
    }
    SendProviderEvent(client, EVENT_PLATFORM_SIGN_IN_FAILED);
    FailProviderRoute("Game Center");
}

void TitleScreen::UpdateGoogleWait(Client& client)
{
    tidemark::AuthLibWrapper* pWrapper = LoginWrapper(client);
    if (pWrapper != nullptr) {
        const tidemark::AuthToken& token = pWrapper->GetToken();
        if (!token.m_text.empty()) {
            StartProviderTokenLogin(client, LoginProvider::GOOGLE);
            return;
        }
        if (token.m_status == tidemark::AuthToken::PENDING) {
            return;
        }
        if (token.m_status == RESULT_CANCELLED) {
            m_mode = TitleScreenMode::WELCOME;
            return;
        }
    }
    FailProviderRoute("Google");
}

void TitleScreen::UpdateWebLoginWait(Client& client)
{
    ZUN_ASSERT_MSG(tidemark::GetPlatformServices() != nullptr, "m_data != nullptr");
    tidemark::AuthLibWrapper* pWrapper = LoginWrapper(client);
    const int32_t status = pWrapper != nullptr ? pWrapper->GetToken().m_status : tidemark::AuthToken::FAILED;
    switch (status) {
    case tidemark::AuthToken::PENDING:
        if (Client::NowMs() - m_webLoginStart >= WEB_LOGIN_TIMEOUT_MS) {
            SendProviderEvent(client, EVENT_WEB_SIGN_IN_FAILED);
            ResetScreen(true);
        }
        return;
    case tidemark::AuthToken::SUCCESS:
    case tidemark::AuthToken::SUCCESS_PENDING_TRANSACTIONS:
        StartProviderTokenLogin(client, LoginProvider::WEB);
        return;
    case tidemark::AuthToken::NO_REQUEST:
        return;
    case RESULT_REFUSED:
        SendProviderEvent(client, EVENT_WEB_RESULT_1404);
        break;
    case RESULT_CANCELLED:
        SendProviderEvent(client, EVENT_WEB_RESULT_1402);
        break;
    default:
        SendProviderEvent(client, EVENT_WEB_SIGN_IN_FAILED);
        break;
    }
    ResetScreen(true);
    SetLoginToken(client, tidemark::AuthToken::NO_REQUEST);
}

void TitleScreen::UpdateSteamConnect(Client& client)
{
    tidemark::AuthLibWrapper* pWrapper = LoginWrapper(client);
    const int32_t state = pWrapper != nullptr ? pWrapper->GetSteamState() : 0;
    if (state < tidemark::AuthLibWrapper::STEAM_SIGNED_IN) {
        if (state == STEAM_STATE_OVERLAY && !g_windowCheck()) {
            m_mode = TitleScreenMode::STEAM_WINDOW_WAIT;
        }
        return;
    }
    if (state == tidemark::AuthLibWrapper::STEAM_UNLINKED) {
        m_mode = TitleScreenMode::STEAM_WELCOME;
    } else if (state == tidemark::AuthLibWrapper::STEAM_SIGNED_IN) {
        StartProviderTokenLogin(client, LoginProvider::STEAM);
    } else {
        FailProviderRoute("Steam");
    }
}

void TitleScreen::UpdateSteamWindowWait(Client& client)
{
    if (g_windowCheck()) {
        client.GetLoginManager().ClearWrapperToken();
        ResetScreen(false);
    }
}

void TitleScreen::UpdateSteamWelcome(Client& client)
{
    if (m_backgroundMode) {
        // The player has to choose: back to the title with this screen.
        m_backgroundMode = false;
        ReturnToTitle(client);
    }
    if (TappedChoice(0)) {
        m_steamAccountChoice = 2;
        m_mode = TitleScreenMode::STEAM_LINK_WARNING;
    } else if (TappedChoice(1)) {
        m_steamAccountChoice = 1;
        m_mode = TitleScreenMode::STEAM_LINK_WARNING;
    }
}

void TitleScreen::UpdateSteamLinkWarning(Client& client)
{
    if (TappedChoice(0)) {
        StartSteamSignIn(client, m_steamAccountChoice);
        UpdateSteamConnect(client);
    } else if (TappedChoice(1)) {
        m_mode = TitleScreenMode::STEAM_WELCOME;
    }
}

void TitleScreen::ResumeProviderRoute(Client& client)
{
    tidemark::AuthLibWrapper* pWrapper = LoginWrapper(client);
    switch (m_loginProvider) {
    case LoginProvider::STEAM:
        ZUN_ASSERT_MSG(pWrapper != nullptr && pWrapper->SupportsSteamLogin(), "pAuthLibWrapper->SupportsSteamLogin()");
        StartSteamSignIn(client, 0);
        break;
    case LoginProvider::GOOGLE:
        ZUN_ASSERT_MSG(pWrapper != nullptr && pWrapper->SupportsGoogleLogin(),
                       "pAuthLibWrapper->SupportsGoogleLogin()");
        StartGoogleSignIn(client);
        break;
    case LoginProvider::GAME_CENTER:
        ZUN_ASSERT_MSG(pWrapper != nullptr && pWrapper->SupportsGameCenter(), "pAuthLibWrapper->SupportsGameCenter()");
        StartGameCenterSignIn(client);
        break;
    case LoginProvider::WEB:
        ZUN_ASSERT_MSG(pWrapper != nullptr && pWrapper->SupportsQuorlWebLogin(),
                       "pAuthLibWrapper->SupportsQuorlWebLogin()");
        StartWebSignIn(client);
        break;
    default:
        AskPasswordAgain(client);
        break;
    }
}

void TitleScreen::AskPasswordAgain(Client& client)
{
    // The typed password went with the last login: the title comes back
    // with the login box, the name kept.
    m_backgroundMode = false;
    client.ReturnToTitle();
    ShowLoginBox(client, false);
    SetMessages("", "Please enter your password.", "");
}

} // namespace zun
