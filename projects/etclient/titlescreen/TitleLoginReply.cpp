// The login box's message lines, its reset and what each login reply code
// shows; the client's seam operations that reach them.

#include "projects/etclient/titlescreen/TitleScreen.h"

#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/input/ClientInputListener.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/titlescreen/TitleLinks.h"

namespace zun {

namespace {

struct Reply {
    int32_t m_code;
    std::string_view m_lines[3];
};

// The codes that only show three lines (the message ending).
constexpr Reply MESSAGE_REPLIES[] = {
    {-3, {"Connection timed out.", "Please try using a different world.", ""}},
    {-2, {"", "Error connecting to server.", ""}},
    {-1, {"No response from server.", "Please try using a different world.", ""}},
    {5,
     {"Your account has not logged out from its last", "session or the server is too busy right now.",
      "Please try again in a few minutes."}},
    {68, {"Elder Tide Stoneveil has been updated!", "Please restart the app.", ""}},
    {7, {"This world is full.", "Please use a different world.", ""}},
    {8, {"Unable to connect.", "Login server offline.", ""}},
    {9, {"Login limit exceeded.", "Too many connections from your address.", ""}},
    {10, {"Unable to connect.", "Bad session id.", ""}},
    {11, {"We suspect someone knows your password.", "Press 'change your password' on front page.", ""}},
    {12, {"You need a members account to login to this world.", "Please subscribe, or use a different world.", ""}},
    {13, {"Could not complete login.", "Please try using a different world.", ""}},
    {14, {"The server is being updated.", "Please wait 1 minute and try again.", ""}},
    {16, {"Too many login attempts.", "Please wait a few minutes before trying again.", ""}},
    {17, {"You are standing in a members-only area.", "To play on this world move to a free area first", ""}},
    {19, {"This world is running a closed Beta.", "Sorry invited players only.", "Please use a different world."}},
    {20, {"Invalid loginserver requested.", "Please try using a different world.", ""}},
    {23, {"No reply from loginserver.", "Please wait 1 minute and try again.", ""}},
    {24, {"Error loading your profile.", "Please contact customer support.", ""}},
    {25, {"Unexpected loginserver response.", "Please try using a different world.", ""}},
    {26, {"This device's address has been blocked", "as it was used to break our rules.", ""}},
    {27, {"", "Service unavailable.", ""}},
    {31,
     {"Your account must have a displayname set", "in order to play the game.  Please set it",
      "via the website, or the main game."}},
    {32,
     {"Your attempt to log into your account was", "unsuccessful.  Don't worry, you can sort",
      "this out by visiting the billing system."}},
    {37, {"Your account is currently inaccessible.", "Please try again in a few minutes.", ""}},
    {38, {"You need to vote to play!", TitleLinks::VOTE_LINE, "and then come back here!"}},
};

constexpr Reply UNEXPECTED_REPLY = {0, {"Unexpected server response", "Please try using a different world.", ""}};

void BackToTitle(Client& client)
{
    TitleScreen::ReturnToTitle(client);
}

void MessageEnding(Client& client, std::string_view a, std::string_view b, std::string_view c)
{
    TitleScreen::SetMessages(a, b, c);
    BackToTitle(client);
    tidemark::AccountLogin& login = client.GetLoginManager();
    if (!login.IsAuthenticated()) {
        return;
    }
    if (g_loginMessageLine1.empty() && g_loginMessageLine2.empty() && g_loginMessageLine3.empty()) {
        login.ClearWrapperToken();
        login.SignOut();
        TitleScreen::ResetScreen(true);
    } else {
        TitleScreen::m_mode = TitleScreenMode::LOGIN_ERROR;
    }
}

void TitleFirstEnding(Client& client, TitleScreenMode mode, std::string_view a, std::string_view b,
                      std::string_view c)
{
    BackToTitle(client);
    TitleScreen::m_mode = mode;
    TitleScreen::SetMessages(a, b, c);
}

void AuthenticatorEnding(Client& client, std::string_view a, std::string_view b)
{
    TitleScreen::SetMessages(a, b, "");
    client.GetSession().SetAuthenticatorType(TitleScreen::m_trustDevice ? 1 : 3);
    const int32_t state = client.GetState();
    if (state == Client::CLIENT_STATE_TITLE_2) {
        return;
    }
    if (state == Client::CLIENT_STATE_MAP_BUILD) {
        client.GetLoading().SetMapBuildPhase(0);
        client.GetLoading().SetMapBuildRemaining1(0);
        client.GetLoading().SetMapBuildMaximum1(1);
        client.GetLoading().SetMapBuildRemaining2(0);
        client.GetLoading().SetMapBuildMaximum2(1);
    }
    if (!TitleScreen::m_assetsLoaded) {
        // The title comes back with its assets and the song first; the PIN
        // screen and its lines are set over it.
        client.LoadTitleAssets();
        TitleScreen::SetMessages(a, b, "");
    }
    TitleScreen::LoadTitleAssets(client, false, TitleScreenMode::AUTHENTICATOR);
    client.SetState(Client::CLIENT_STATE_TITLE_2);
}

} // namespace

void TitleScreen::SetMessages(std::string_view first, std::string_view second, std::string_view third)
{
    // Copies first: a line may be given itself.
    vmk::string a(first);
    vmk::string b(second);
    vmk::string c(third);
    g_loginMessageLine1 = std::move(a);
    g_loginMessageLine2 = std::move(b);
    g_loginMessageLine3 = std::move(c);
}

void TitleScreen::ResetScreen(bool clearCredentials)
{
    Client* pClient = Client::m_pMyThis;
    m_mode = pClient != nullptr ? static_cast<TitleScreenMode>(RestoreRememberedName(*pClient)) : TitleScreenMode::WELCOME;
    SetMessages("", "", "");
    vmk::shared_ptr<tidemark::PlatformServices>& pServices = tidemark::GetPlatformServices();
    ZUN_ASSERT_MSG(pServices != nullptr, "m_data != nullptr");
    tidemark::CloseKeyboardInput(*pServices);
    // No reset keeps a password: the title's copy and the account login's.
    WipePassword();
    if (pClient != nullptr) {
        pClient->GetLoginManager().WipeCredential();
    }
    if (clearCredentials) {
        m_username.clear();
        m_pinValue = 0;
        m_pinText.clear();
        for (vmk::string& digit : m_dobDigits) {
            digit.clear();
        }
        m_dobCursor = 0;
    }
}

void TitleScreen::ShowReply(Client& client, int32_t code)
{
    switch (code) {
    case 3:
        m_cantLoginTarget = 1;
        m_mode = TitleScreenMode::INVALID_LOGIN;
        BackToTitle(client);
        return;
    case 4:
    case 18:
        m_mode = TitleScreenMode::ACCOUNT_DISABLED;
        m_disabledReason = code == 4 ? 0 : 1;
        BackToTitle(client);
        return;
    case 5:
        m_cantLoginTarget = 2;
        break;
    case 6:
        if (m_touchLayout) {
            TitleFirstEnding(client, TitleScreenMode::UPDATE_REQUIRED, "Stoneveil has been updated!",
                             "Please update the app.", "");
            return;
        }
        MessageEnding(client, "Elder Tide Stoneveil has been updated!", "Please restart the app.", "");
        return;
    case 22:
        MessageEnding(client,
                      client.GetState() == Client::CLIENT_STATE_RECONNECT ? "You were disconnected."
                                                                           : "Malformed login packet.",
                      "Please try again.", "");
        return;
    case 55:
        SetMessages("Sorry, but your account is not eligible to play.", "For more information, please take a look at",
                    "our terms and conditions.");
        m_mode = TitleScreenMode::TERMS_NOTICE;
        BackToTitle(client);
        return;
    case 56:
        AuthenticatorEnding(client, "Enter the 6-digit code generated by your", "authenticator app.");
        return;
    case 57:
        AuthenticatorEnding(client, "The code you entered was incorrect.", "Please try again.");
        return;
    case 61:
        SetMessages("", "Please enter your date of birth (DD/MM/YYYY)", "");
        m_mode = TitleScreenMode::DATE_OF_BIRTH;
        BackToTitle(client);
        return;
    case 62:
        TitleFirstEnding(client, TitleScreenMode::LOGIN_ERROR, "Login attempt timed out.", "Please try again.", "");
        return;
    case 63: {
        TitleFirstEnding(client, TitleScreenMode::LOGIN_ERROR, "You were signed out.", "Please sign in again.", "");
        client.GetLoginManager().SignOut();
        vmk::shared_ptr<tidemark::PlatformServices>& pServices = tidemark::GetPlatformServices();
        ZUN_ASSERT_MSG(pServices != nullptr, "m_data != nullptr");
        pServices->RemoveKey(tidemark::LOGIN_MARKER_KEY);
        pServices->RemoveKey(tidemark::LOGIN_NAME_KEY);
        return;
    }
    case 65:
    case 67:
        TitleFirstEnding(client, TitleScreenMode::LOGIN_ERROR, "Failed to login.", "Please try again.", "");
        return;
    case 71: {
        constexpr std::string_view a = "There was a problem updating your DOB.";
        constexpr std::string_view b = "Please try again later. If the problem ";
        constexpr std::string_view c = "persists, please contact Quorl Support.";
        TitleFirstEnding(client, TitleScreenMode::DATE_OF_BIRTH, a, b, c);
        MessageEnding(client, a, b, c);
        return;
    }
    default:
        break;
    }
    const Reply* pReply = &UNEXPECTED_REPLY;
    for (const Reply& reply : MESSAGE_REPLIES) {
        if (reply.m_code == code) {
            pReply = &reply;
            break;
        }
    }
    MessageEnding(client, pReply->m_lines[0], pReply->m_lines[1], pReply->m_lines[2]);
}

// ---- The client's seam ----

void TitleScreen::SetLoginMessages(std::string_view first, std::string_view second, std::string_view third)
{
    SetMessages(first, second, third);
}

void TitleScreen::ShowLoginReply(Client& client, int32_t code)
{
    ShowReply(client, code);
}

void TitleScreen::ResetLoginScreen(bool clearCredentials)
{
    ResetScreen(clearCredentials);
}

void TitleScreen::SetSubState(int32_t subState)
{
    m_mode = static_cast<TitleScreenMode>(subState);
}

void TitleScreen::SetWorldSwitchFlags()
{
    // The next login runs without the player (client state 45).
    m_backgroundMode = true;
}

void TitleScreen::SetPage(int32_t page)
{
    if (page == static_cast<int32_t>(TitleScreenMode::LOGIN_NOTICE)) {
        m_mode = TitleScreenMode::LOGIN_NOTICE;
    }
}

} // namespace zun
