// The title screen's routes into the game: the terms and world-warning
// gates, the pending action, the credential and token logins and their
// shared start.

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

constexpr int32_t WORLD_FLAG_PVP = 0x4;
constexpr int32_t WORLD_FLAG_HIGH_RISK = 0x400;
constexpr int32_t WORLD_FLAG_BETA = 0x2000000;

struct WorldWarning {
    std::string_view m_heading;
    std::string_view m_lines[3];
};

const WorldWarning* FindWorldWarning(int32_t flags)
{
    static const WorldWarning BETA = {
        "", {"This is a <col=00ffff>Beta<col=ffffff> world.", "Your normal account will not be affected.", ""}};
    static const WorldWarning HIGH_RISK_PVP = {"Warning!",
                                               {"This is a <col=ffff00>High Risk <col=ff0000>PvP<col=ffffff> world.",
                                                "Players can attack each other almost everywhere",
                                                "and the Protect Item prayer won't work."}};
    static const WorldWarning PVP = {
        "Warning!",
        {"This is a <col=ff0000>PvP<col=ffffff> world.", "Players can attack each other", "almost everywhere."}};
    static const WorldWarning HIGH_RISK = {"Warning!",
                                           {"This is a <col=ffff00>High Risk<col=ffffff> world.",
                                            "The Protect Item prayer will", "not work on this world."}};
    if ((flags & WORLD_FLAG_BETA) != 0) {
        return &BETA;
    }
    const bool pvp = (flags & WORLD_FLAG_PVP) != 0;
    const bool highRisk = (flags & WORLD_FLAG_HIGH_RISK) != 0;
    if (pvp && highRisk) {
        return &HIGH_RISK_PVP;
    }
    if (pvp) {
        return &PVP;
    }
    return highRisk ? &HIGH_RISK : nullptr;
}

tidemark::PlatformServices& SignInServices()
{
    vmk::shared_ptr<tidemark::PlatformServices>& pServices = tidemark::GetPlatformServices();
    ZUN_ASSERT_MSG(pServices != nullptr, "m_data != nullptr");
    return *pServices;
}

} // namespace

bool TitleScreen::ShowWorldWarning(Client& client, PendingAction action)
{
    if (m_worldWarningAccepted) {
        return false;
    }
    const WorldWarning* pWarning = FindWorldWarning(client.GetConfig().GetWorldFlags());
    if (pWarning == nullptr) {
        return false;
    }
    m_worldWarningTitle = vmk::string(pWarning->m_heading);
    SetMessages(pWarning->m_lines[0], pWarning->m_lines[1], pWarning->m_lines[2]);
    m_mode = TitleScreenMode::WORLD_WARNING;
    m_pendingAction = action;
    return true;
}

void TitleScreen::RunPendingAction(Client& client)
{
    if (!client.IsTermsAccepted()) {
        m_mode = TitleScreenMode::ACCEPT_TERMS;
        return;
    }
    SignInServices();
    const PendingAction action = m_pendingAction;
    bool warned = false;
    switch (action) {
    case PendingAction::CREATE_ACCOUNT:
        OpenAccountCreation(client);
        ResetScreen(false);
        break;
    case PendingAction::GAME_CENTER:
        warned = ShowWorldWarning(client, action);
        if (!warned) {
            StartGameCenterSignIn(client);
        }
        break;
    case PendingAction::GOOGLE:
        warned = ShowWorldWarning(client, action);
        if (!warned) {
            StartGoogleSignIn(client);
        }
        break;
    case PendingAction::PLAY_SIGNED_IN:
        warned = ShowWorldWarning(client, action);
        if (!warned) {
            StartTokenLogin(client, 0, false);
        }
        break;
    case PendingAction::STEAM:
        warned = ShowWorldWarning(client, action);
        if (!warned) {
            StartSteamSignIn(client, 0);
        }
        break;
    default:
        warned = ShowWorldWarning(client, PendingAction::EXISTING_ACCOUNT);
        if (!warned) {
            ShowLoginBox(client, false);
        }
        break;
    }
    // A warning raised here keeps the action it holds back, so that
    // Continue runs the route that was chosen.
    if (!warned) {
        m_pendingAction = PendingAction::NONE;
    }
}

void TitleScreen::OpenAccountCreation(Client& client)
{
    tidemark::PlatformServices& services = SignInServices();
    if (tidemark::AuthLibWrapper* pWrapper = services.GetAuthLibWrapper()) {
        pWrapper->SendAttributionEvent(AnalyticsEventTokens::ACCOUNT_CREATION_LINK);
        pWrapper->SendAnalyticsEvent(AnalyticsEventTokens::ACCOUNT_CREATION_LINK);
        pWrapper->OpenAccountCreation();
        return;
    }
    vmk::string url = client.BuildWebUrl("secure", true);
    url.append("m=account-creation/g=tidemark/create_account_funnel.ws");
    services.OpenURL(url, 1);
}

int32_t TitleScreen::AuthenticatorTypeByHash(Client& client)
{
    const int32_t hash = client.GetLoginManager().GetLoginNameHash();
    if (hash == 0) {
        return 2;
    }
    return client.GetRememberedValue(hash) != 0 ? 0 : 2;
}

void TitleScreen::BeginLogin(Client& client)
{
    const int32_t state = client.GetState();
    if (state == Client::CLIENT_STATE_WORLD_HOP_WAIT) {
        client.SetState(Client::CLIENT_STATE_WORLD_HOP);
        return;
    }
    if (state == Client::CLIENT_STATE_LOGIN) {
        return;
    }
    if (state == Client::CLIENT_STATE_MAP_BUILD) {
        client.GetLoading().SetMapBuildPhase(0);
        client.GetLoading().SetMapBuildRemaining1(0);
        client.GetLoading().SetMapBuildMaximum1(1);
        client.GetLoading().SetMapBuildRemaining2(0);
        client.GetLoading().SetMapBuildMaximum2(1);
    }
    LoadTitleAssets(client, false,
                    state == Client::CLIENT_STATE_TITLE_2 ? TitleScreenMode::AUTHENTICATOR : TitleScreenMode::WELCOME);
    client.SetState(Client::CLIENT_STATE_LOGIN);
}

void TitleScreen::StartTokenLogin(Client& client, uint8_t value, bool authenticatorFlag)
{
    SetMessages("", "Connecting to server...", "");
    client.GetLoginManager().StartTokenLogin(value);
    if (authenticatorFlag) {
        client.GetSession().SetAuthenticatorType(m_trustDevice ? 1 : 3);
    } else {
        client.GetSession().SetAuthenticatorType(AuthenticatorTypeByHash(client));
    }
    BeginLogin(client);
}

void TitleScreen::StartCredentialLogin(Client& client, bool flag)
{
    tidemark::AccountLogin& login = client.GetLoginManager();
    const int32_t method =
        flag ? tidemark::AccountLogin::METHOD_CREDENTIALS_ONE_TIME : tidemark::AccountLogin::METHOD_CREDENTIALS;
    login.SetCredentials(m_password, method, m_username);
    client.GetSession().SetUserName(m_username);
    // The account login holds the credential from here until the login
    // block is written: the title's copy goes now.
    WipePassword();
    m_mode = TitleScreenMode::LOGIN_BOX;
    if (m_pinValue == 0) {
        client.GetSession().SetAuthenticatorType(AuthenticatorTypeByHash(client));
        client.GetSession().SetAuthenticatorCode(0);
    }
    BeginLogin(client);
}

int32_t TitleScreen::RestoreRememberedName(Client& client)
{
    tidemark::AccountLogin& login = client.GetLoginManager();
    if (!login.IsAuthenticated()) {
        m_rememberedName.clear();
        return 0;
    }
    tidemark::PlatformServices& services = SignInServices();
    const int32_t hash = services.GetInteger(tidemark::LOGIN_MARKER_KEY, 0);
    m_rememberedName = services.GetString(tidemark::LOGIN_NAME_KEY, "");
    if (hash != 0) {
        if (!m_rememberedName.empty()) {
            return static_cast<int32_t>(TitleScreenMode::ACCOUNT_READY);
        }
        services.RemoveKey(tidemark::LOGIN_MARKER_KEY);
        return 0;
    }
    m_rememberedName.clear();
    services.RemoveKey(tidemark::LOGIN_NAME_KEY);
    return 0;
}

} // namespace zun
