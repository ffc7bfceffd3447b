// The forgotten-password screen: its field and buttons, and the recovery
// request to the game's web service, which runs on the thread pool while
// the title's tick goes on.

#include "projects/etclient/titlescreen/TitleScreen.h"

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/client/web/AccountWebLogin.h"
#include "libs/tidemark/quorl3/core/StringTools.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/titlescreen/AccountRecovery.h"
#include "projects/etclient/titlescreen/TitleLinks.h"

namespace zun {

vmk::unique_ptr<AccountRecovery> TitleScreen::m_pRecovery;

namespace {

using RecoveryLogin = tidemark::AccountWebLogin;

constexpr std::string_view RECOVERY_PROMPT[3] = {"Please enter your Elder Tide Stoneveil username",
                                                 "or email address. Please note your Stoneveil",
                                                 "progress is not transferred to Elder Tide Stoneveil."};

vmk::string g_recoveryServiceUrl;

tidemark::PlatformServices* RecoveryPlatform()
{
    return tidemark::GetPlatformServices().get();
}

// Attribution first, then analytics; nothing without the platform's
// wrapper.
void SendRecoveryEvent(std::string_view event)
{
    tidemark::PlatformServices* pPlatform = RecoveryPlatform();
    if (tidemark::AuthLibWrapper* pWrapper = pPlatform != nullptr ? pPlatform->GetAuthLibWrapper() : nullptr) {
        pWrapper->SendAttributionEvent(event);
        pWrapper->SendAnalyticsEvent(event);
    }
}

void OpenRecoveryPage(const vmk::string& url)
{
    if (tidemark::PlatformServices* pPlatform = RecoveryPlatform()) {
        pPlatform->OpenURL(url, 1);
    }
}

void OpenCantLogInPage(Client& client)
{
    OpenRecoveryPage(client.BuildWebUrl("secure", true) + vmk::string(TitleLinks::CANT_LOG_IN_PATH));
}

void ShowRecoveryPrompt()
{
    TitleScreen::SetMessages(RECOVERY_PROMPT[0], RECOVERY_PROMPT[1], RECOVERY_PROMPT[2]);
}

// The outcome's lines (and, for an opened page, the mode).
void ShowRecoveryOutcome(int32_t code)
{
    switch (code) {
    case RecoveryLogin::RESULT_OPENED:
        SendRecoveryEvent(AnalyticsEventTokens::RECOVERY_RESULT);
        TitleScreen::SetMessages("", "Page has opened in the browser.", "");
        TitleScreen::m_mode = TitleScreenMode::PAGE_OPENED;
        break;
    case RecoveryLogin::RESULT_RELOAD:
    case RecoveryLogin::RESULT_SOCIAL_ACCOUNT:
        TitleScreen::SetMessages("", "Error connecting to server.", "");
        break;
    case RecoveryLogin::RESULT_OFFLINE:
        TitleScreen::SetMessages("The part of the website you are trying", "to connect to is offline at the moment.",
                                 "Please try again later.");
        break;
    case RecoveryLogin::RESULT_FAILED:
        TitleScreen::SetMessages("Sorry, there was an error trying to", "log you in to this part of the website.",
                                 "Please try again later.");
        break;
    case RecoveryLogin::RESULT_WRONG:
        TitleScreen::SetMessages("You must enter a valid login to proceed. For accounts",
                                 "created after 24th November 2010, please use your",
                                 "email address. Otherwise please use your username.");
        break;
    default:
        // The waiting line is not left standing.
        ShowRecoveryPrompt();
        break;
    }
}

bool RecoveryTap(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    const TitleInput& in = TitleScreen::m_input;
    return in.click && in.pointerX >= x0 && in.pointerX <= x1 && in.pointerY >= y0 && in.pointerY <= y1;
}

void LeaveRecovery(Client& client)
{
    TitleScreen::AbandonRecovery();
    TitleScreen::ShowLoginBox(client, false);
}

} // namespace

void TitleScreen::SetRecoveryServiceUrl(std::string_view url)
{
    g_recoveryServiceUrl.assign(url.data(), url.size());
}

void TitleScreen::ShowForgottenPassword()
{
    AbandonRecovery();
    SendRecoveryEvent(AnalyticsEventTokens::RECOVERY_OPENED);
    ShowRecoveryPrompt();
    m_mode = TitleScreenMode::FORGOTTEN_PASSWORD;
    StartKeyboard(0);
}

void TitleScreen::SubmitForgottenPassword(Client& client)
{
    if (IsRecoveryRunning()) {
        // One request at a time; the running one answers.
        return;
    }
    tidemark::TrimString(m_username);
    if (m_username.empty()) {
        ShowRecoveryPrompt();
        return;
    }
    AccountRecovery::Request request;
    request.m_serviceUrl = !g_recoveryServiceUrl.empty()
                               ? g_recoveryServiceUrl
                               : client.BuildWebUrl(RecoveryLogin::WEB_SUBDOMAIN, true);
    client.GetUidBlock(request.m_machineId);
    request.m_loginName = m_username;
    if (m_pRecovery == nullptr) {
        m_pRecovery = vmk::make_unique<AccountRecovery>();
    }
    if (!m_pRecovery->Start(std::move(request))) {
        ShowRecoveryOutcome(RecoveryLogin::RESULT_FAILED);
        return;
    }
    SetWaitingMessage("Connecting to server", Client::NowMs());
}

bool TitleScreen::IsRecoveryRunning()
{
    return m_pRecovery != nullptr && m_pRecovery->IsRunning();
}

void TitleScreen::AbandonRecovery()
{
    if (m_pRecovery != nullptr) {
        m_pRecovery->Abandon();
    }
}

void TitleScreen::PollRecovery()
{
    if (!IsRecoveryRunning()) {
        return;
    }
    int32_t code = RecoveryLogin::RESULT_FAILED;
    vmk::string address;
    if (!m_pRecovery->Poll(code, address)) {
        SetWaitingMessage("Connecting to server", Client::NowMs());
        return;
    }
    if (code == RecoveryLogin::RESULT_OPENED) {
        // The platform is asked on the logic thread, as every page is.
        tidemark::PlatformServices* pPlatform = RecoveryPlatform();
        if (pPlatform == nullptr || address.empty() || !pPlatform->OpenURL(address, 1)) {
            code = RecoveryLogin::RESULT_FAILED;
        }
    }
    ShowRecoveryOutcome(code);
}

void TitleScreen::UpdateForgottenPassword(Client& client)
{
    PollRecovery();
    const TitleInput& in = m_input;
    const int32_t yb = m_boxY;
    const int32_t xb = m_boxX;
    if (RecoveryTap(xb + 40, xb + 320, yb + 89, yb + 129)) {
        StartKeyboard(0);
    }
    if (RecoveryTap(xb + 25, xb + 175, yb + 130, yb + 170)) {
        SubmitForgottenPassword(client);
        return;
    }
    if (RecoveryTap(xb + 185, xb + 335, yb + 130, yb + 170) || in.escape) {
        LeaveRecovery(client);
        return;
    }
    if (m_cantLoginLinkShown) {
        const ScreenRect& link = m_stillTroubleLinkRect;
        if (in.click && in.pointerX >= link.m_x - link.m_width / 2 && in.pointerX <= link.m_x + link.m_width / 2 &&
            in.pointerY >= yb + 175 && in.pointerY < yb + 190) {
            OpenCantLogInPage(client);
            return;
        }
    }
    if (in.enter) {
        SubmitForgottenPassword(client);
        return;
    }
    if (RecoveryTap(xb + 80, xb + 280, yb + 170, yb + 200)) {
        SendRecoveryEvent(AnalyticsEventTokens::RECOVERY_HELP);
        OpenCantLogInPage(client);
    }
}

} // namespace zun
