// The login sequence of the game connection, the completion of a login or
// reconnect, the logout, and the local player's creation.
//
// One step per client tick: the connection runs the exchange on its writer
// thread, and each result is acted on once, in the tick in which it arrives.
// A login that cannot be built (a credential, name or settings text too
// long, a failed RSA step) fails the attempt with a title message; it never
// stops the process.

#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "projects/etclient/ClientGlobals.h"
#include "libs/tidemark/quorl3/statics/LoginKey.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/session/LoginBlock.h"
#include "projects/etclient/session/LoginExchange.h"
#include "projects/etclient/session/LoginState.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/UidFile.h"
#include "projects/etclient/state/ClientVarValues.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>

namespace zun {

using tidemark::ConnectionState;
using tidemark::LoginState;
using tidemark::LoginStep;

namespace {

// A waiting login's timestamp is kept fresh this often.
constexpr int64_t LOGIN_TIMESTAMP_REFRESH_MS = 40000;
// A logout longer ago than this clears the chat history at the next login.
constexpr int64_t CHAT_KEEP_AFTER_LOGOUT_MS = 900000;
// The retry countdown is shown in seconds of 60 ticks.
constexpr int32_t RETRY_TICKS_PER_SECOND = 60;
// Account-library token errors before connecting.
constexpr int32_t TOKEN_ERROR_REFUSED_1 = 1401;
constexpr int32_t TOKEN_ERROR_REFUSED_2 = 1404;
constexpr int32_t TOKEN_ERROR_PENDING_TRANSACTIONS = 1407;
// The title screen's reply message for a refused account token.
constexpr int32_t REPLY_TOKEN_REFUSED = 63;
// ... and for a login that outlasted its deadline.
constexpr int32_t REPLY_LOGIN_TIMED_OUT = 62;
constexpr int32_t TITLE_SUBSTATE_MESSAGE = 9;
constexpr int32_t TITLE_SUBSTATE_PENDING_TRANSACTIONS = 16;
constexpr std::string_view SETTINGS_SUFFIX = ";A";

void WipeLoginText(vmk::string& text)
{
    if (!text.empty()) {
        explicit_bzero(text.data(), text.size());
    }
    text.clear();
}

const vmk::string& EmptyPlayerName()
{
    static const vmk::string empty;
    return empty;
}

} // namespace

void Client::UpdateLogin()
{
    if (GetServerConnection() == nullptr) {
        m_session.SetConnection(vmk::make_unique<tidemark::ServerConnection>());
    }
    if (!SecureRandom::Exists()) {
        m_pSecureRandom = vmk::make_unique<SecureRandom>();
    }
    // The wrapper may be replaced by the sign-in flow at any time.
    m_session.GetLoginManager().SetWrapper(tidemark::GetPlatformServices()->GetAuthLibWrapper());
    tidemark::ServerConnection& connection = *GetServerConnection();
    switch (connection.GetConnectionState()) {
    case ConnectionState::CONNECTING_IDLE:
    case ConnectionState::CONNECTED:
        return;
    case ConnectionState::DISCONNECTED:
        StartLoginAttempt();
        return;
    case ConnectionState::CONNECTING:
        break;
    }
    connection.ProcessEvents();
    const int64_t now = NowMs();
    std::unique_ptr<LoginState> state;
    if (connection.GetConnectionState() != ConnectionState::CONNECTING) {
        state = connection.TakeLoginState();
    } else if (m_session.GetLoginLimits().m_deadlineMs > 0 && now - m_session.GetLoginStartMs() > m_session.GetLoginLimits().m_deadlineMs) {
        // Each receive has its own limit, but a server that trickles its
        // replies, or a search that runs on, would hold the login for ever.
        TimeOutLogin();
        return;
    }
    if (state == nullptr) {
        if (now - m_session.GetLoginTimestampMs() > LOGIN_TIMESTAMP_REFRESH_MS) {
            m_session.SetLoginTimestampMs(now);
        }
        return;
    }
    m_session.SetLastServerMessageTime(now);
    m_timingReport.MarkServerMessage();
    ActOnLoginResult(std::move(state));
}

void Client::StartLoginAttempt()
{
    if (m_session.GetRetryCountdown() >= 1) {
        m_session.SetRetryCountdown(m_session.GetRetryCountdown() - 1);
        return;
    }
    if (m_session.GetLoginState() == nullptr) {
        auto state = std::make_unique<LoginState>();
        state->m_loginProgress = LoginStep::LOGIN_STEP_PREPARE;
        const vmk::string& host =
            m_session.GetGameServerHost().empty() ? m_config.GetHostAddress() : m_session.GetGameServerHost();
        char port[16];
        snprintf(port, sizeof port, ":%d", static_cast<int>(m_session.GetGameServerPort()));
        state->m_address = host + port;
        state->m_reconnect = m_state == CLIENT_STATE_RECONNECT;
        state->m_oneTimeTokenRequested = m_session.GetLoginManager().IsOneTimeLoginTokenRequested();
        state->m_replyCode = -1;
        state->m_limits = m_session.GetLoginLimits();
        m_session.SetLoginState(std::move(state));
        // A reconnect's attempt started when the loss was found, a world
        // switch's with the server's order.
        if (m_state == CLIENT_STATE_LOGIN) {
            m_timingReport.Start(ConnectionTimingReport::REASON_TITLE_LOGIN);
        }
    }
    tidemark::AccountLogin& login = m_session.GetLoginManager();
    if (login.IsTokenLogin()) {
        const LoginStep step = m_session.GetLoginState()->m_loginProgress;
        ZUN_ASSERT_MSG(step == LoginStep::LOGIN_STEP_PREPARE || step == LoginStep::LOGIN_STEP_AUTH_TOKEN_PENDING,
                       "Unhandled login step pre-connection: %d", static_cast<int>(step));
        tidemark::AuthLibWrapper* pWrapper = login.GetWrapper();
        ZUN_ASSERT_MSG(pWrapper != nullptr, "authWrapper != nullptr");
        if (step == LoginStep::LOGIN_STEP_PREPARE) {
            pWrapper->RequestGameToken();
            m_session.GetLoginState()->m_loginProgress = LoginStep::LOGIN_STEP_AUTH_TOKEN_PENDING;
            return;
        }
        // The login's turns need not come from the title's tick, which
        // otherwise takes the library's answer.
        pWrapper->Update();
        const tidemark::AuthToken& token = pWrapper->GetToken();
        if (token.m_status == tidemark::AuthToken::PENDING) {
            return;
        }
        // A token with a success code goes on; otherwise the code that came
        // with the answer says why (an answer without a token that claims
        // success is still a failure).
        int32_t result = tidemark::AuthToken::SUCCESS;
        if (token.m_text.empty() || token.m_status != tidemark::AuthToken::SUCCESS) {
            result = pWrapper->GetTokenResultCode();
            if (result == tidemark::AuthToken::SUCCESS) {
                result = tidemark::AuthToken::FAILED;
            }
        }
        if (result != tidemark::AuthToken::SUCCESS) {
            m_session.SetLoginState(nullptr);
            if (result == TOKEN_ERROR_REFUSED_1 || result == TOKEN_ERROR_REFUSED_2) {
                m_services.m_pTitleScreen->ShowLoginReply(*this, REPLY_TOKEN_REFUSED);
            } else if (result == TOKEN_ERROR_PENDING_TRANSACTIONS) {
                ShowPendingTransactionsPrompt();
            } else {
                ShowLoginFailure();
            }
            return;
        }
        m_session.GetLoginState()->m_loginProgress = LoginStep::LOGIN_STEP_PREPARE;
    }
    // The deadline runs from here to the attempt's result, across the
    // client's turns in between.
    m_session.SetLoginStartMs(NowMs());
    m_session.ConnectWithLoginState();
}

void Client::TimeOutLogin()
{
    tidemark::g_gameServerWarnings.Warn("The login attempt did not end within %lld ms; it is abandoned.",
                                        static_cast<long long>(m_session.GetLoginLimits().m_deadlineMs));
    // Ends the request under way (a wait on the socket, a proof-of-work
    // search); a result that came meanwhile is dropped with it.
    EndConnection();
    m_services.m_pTitleScreen->ShowLoginReply(*this, REPLY_LOGIN_TIMED_OUT);
}

void Client::ShowLoginFailure()
{
    ReturnToTitle();
    m_services.m_pTitleScreen->SetLoginMessages("Failed to login.", "Please try again.", "");
}

void Client::ActOnLoginResult(std::unique_ptr<LoginState> state)
{
    tidemark::ServerConnection& connection = *GetServerConnection();
    const ConnectionState connectionState = connection.GetConnectionState();
    TitleScreenService& title = *m_services.m_pTitleScreen;
    const auto expect = [connectionState](ConnectionState expected, const char* text) {
        ZUN_ASSERT_MSG(connectionState == expected, "%s", text);
    };
    const auto expectSession = [connectionState] {
        ZUN_ASSERT_MSG(connectionState == ConnectionState::CONNECTED ||
                           connectionState == ConnectionState::DISCONNECTED,
                       "m_gameCon->GetConnectionState() == ConnectionState::CONNECTED || "
                       "m_gameCon->GetConnectionState() == ConnectionState::DISCONNECTED");
    };
    const LoginStep step = state->m_loginProgress;
    if (step != LoginStep::LOGIN_STEP_SEND_LOGIN_PACKET && step != LoginStep::LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN &&
        step != LoginStep::LOGIN_STEP_RETRY_WAIT) {
        // The attempt's blocks are written (a retry or a second connection
        // writes another, so the credential stays until here): no copy of
        // the password is kept.
        m_session.GetLoginManager().WipeCredential();
        WipeLoginPassword();
    }
    switch (state->m_loginProgress) {
    case LoginStep::LOGIN_STEP_SEND_LOGIN_PACKET:
        expect(ConnectionState::CONNECTING_IDLE,
               "m_gameCon->GetConnectionState() == ConnectionState::CONNECTING_IDLE");
        if (!BuildLoginMessage(*state)) {
            // The socket stays open in CONNECTING_IDLE, where no new login
            // could start.
            connection.Disconnect();
            ShowLoginFailure();
            return;
        }
        connection.Connect(state);
        break;
    case LoginStep::LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN: {
        expect(ConnectionState::CONNECTING_IDLE,
               "m_gameCon->GetConnectionState() == ConnectionState::CONNECTING_IDLE");
        tidemark::AuthLibWrapper* pWrapper = m_session.GetLoginManager().GetWrapper();
        if (state->m_oneTimeTokenRequested) {
            ZUN_ASSERT_MSG(m_session.GetLoginManager().IsOneTimeLoginTokenRequested(),
                           "m_loginManager->IsOneTimeLoginTokenRequested()");
            ZUN_ASSERT_MSG(pWrapper != nullptr, "authLibWrapper != nullptr");
            pWrapper->ExchangeOneTimeToken(state->m_tokenTexts);
        }
        // The token texts go to the wrapper alone.
        for (vmk::string& text : state->m_tokenTexts) {
            WipeLoginText(text);
        }
        m_session.SetAccountName(state->m_accountName);
        if (pWrapper != nullptr) {
            pWrapper->SetUserId(static_cast<uint64_t>(state->m_userId));
        }
        tidemark::PlatformServices& platform = *tidemark::GetPlatformServices();
        platform.SetInteger(tidemark::LOGIN_MARKER_KEY, m_session.GetLoginManager().GetLoginNameHash());
        platform.SetString(tidemark::LOGIN_NAME_KEY, m_session.GetAccountName());
        connection.Connect(state);
        break;
    }
    case LoginStep::LOGIN_STEP_RETRY_WAIT: {
        expect(ConnectionState::DISCONNECTED, "m_gameCon->GetConnectionState() == ConnectionState::DISCONNECTED");
        m_session.SetRetryCountdown(state->m_waitCount);
        m_session.SetLoginTimestampMs(NowMs());
        char seconds[32];
        snprintf(seconds, sizeof seconds, "%d seconds.", static_cast<int>(m_session.GetRetryCountdown() / RETRY_TICKS_PER_SECOND));
        title.SetLoginMessages("You have only just left another world.", "Your profile will be transferred in:",
                               seconds);
        break;
    }
    case LoginStep::LOGIN_STEP_SERVER_MESSAGE: {
        expect(ConnectionState::DISCONNECTED, "m_gameCon->GetConnectionState() == ConnectionState::DISCONNECTED");
        const vmk::string* pLines = state->m_messageLines;
        title.SetLoginMessages(pLines[0], pLines[1], pLines[2]);
        ReturnToTitle();
        if (m_session.GetLoginManager().IsAuthenticated()) {
            if (pLines[0].empty() && pLines[1].empty() && pLines[2].empty()) {
                m_session.GetLoginManager().Reset();
                m_session.GetLoginManager().SignOut();
                title.ResetLoginScreen(true);
            } else {
                title.SetSubState(TITLE_SUBSTATE_MESSAGE);
            }
        }
        break;
    }
    // The server may have closed right after its reply, or sent a kind the
    // reader refused: the reader's end is then processed with the result.
    // The session starts all the same, and the game's tick finds the loss
    // like any other.
    case LoginStep::LOGIN_STEP_LOGGED_IN:
        expectSession();
        EnterGame(*state);
        break;
    case LoginStep::LOGIN_STEP_RECONNECTED:
        expectSession();
        m_timingReport.Finish();
        CompleteReconnect();
        DecodeFirstPlayers(*state);
        break;
    case LoginStep::LOGIN_STEP_FAILED:
        expect(ConnectionState::DISCONNECTED, "m_gameCon->GetConnectionState() == ConnectionState::DISCONNECTED");
        if (state->m_replyCode == tidemark::LoginExchange::REPLY_TITLE_SCREEN_FLAG) {
            m_session.SetTitleScreenFlag(state->m_titleScreenFlag);
        }
        title.ShowLoginReply(*this, state->m_replyCode);
        break;
    case LoginStep::LOGIN_STEP_PENDING_TRANSACTIONS:
        expect(ConnectionState::CONNECTING_IDLE,
               "m_gameCon->GetConnectionState() == ConnectionState::CONNECTING_IDLE");
        // Left idle, the connection would take no new login: the next
        // attempt starts from a closed one.
        connection.Disconnect();
        if (m_state != CLIENT_STATE_TITLE) {
            ReturnToTitle();
        }
        ShowPendingTransactionsPrompt();
        break;
    default:
        ZUN_FAIL("Unexpected login state (%d)", static_cast<int>(state->m_loginProgress));
    }
}

bool Client::BuildLoginMessage(LoginState& state)
{
    tidemark::LoginBlock::Input input;
    // The attempt's own flag: the server's reply is checked against it.
    input.m_reconnect = state.m_reconnect;
    memcpy(input.m_previousSeedWords, m_session.GetPreviousSeedWords(), sizeof input.m_previousSeedWords);
    input.m_dateOfBirthPending = m_session.IsDateOfBirthPending();
    input.m_dateOfBirth = m_session.GetDateOfBirth();
    input.m_authenticatorType = m_session.GetAuthenticatorType();
    input.m_authenticatorCode = m_session.GetAuthenticatorCode();
    input.m_rememberedValue = GetRememberedValue(m_session.GetLoginManager().GetLoginNameHash());
    input.m_pAccountLogin = &m_session.GetLoginManager();
    input.m_userName = m_session.GetUserName();
    input.m_serviceFlag = m_session.GetServiceFlag() ? 1 : 0;
    input.m_resizableCanvas = m_drawing.IsCanvasResizable();
    input.m_lowMemory = m_config.IsLowMemory();
    input.m_canvasWidth = GetCanvasWidth();
    input.m_canvasHeight = GetCanvasHeight();
    GetUidBlock(input.m_uid);
    // The settings text always ends in ";A"; the client keeps the ending.
    const vmk::string& webPageExtra = m_config.GetWebPageExtra();
    if (webPageExtra.size() < SETTINGS_SUFFIX.size() ||
        std::string_view(webPageExtra).substr(webPageExtra.size() - SETTINGS_SUFFIX.size()) != SETTINGS_SUFFIX) {
        m_config.SetWebPageExtra(webPageExtra + vmk::string(SETTINGS_SUFFIX));
    }
    input.m_settingsText = m_config.GetWebPageExtra();
    input.m_settingsNumber = m_config.GetAffiliate();
    input.m_pMachineInfo = m_pMachineInfo.get();
    input.m_displayMode = m_session.GetDisplayMode();
    for (int32_t id = 0; id < tidemark::LoginBlock::ARCHIVE_IDS; ++id) {
        const tidemark::Xr4* pArchive = GetArchive(id);
        input.m_archiveCrcs[id] = pArchive != nullptr ? pArchive->GetIndexCrc() : 0;
    }
    input.m_pExponent = &tidemark::LoginKey::GetExponent();
    input.m_pModulus = &tidemark::LoginKey::GetModulus();

    const tidemark::LoginBlock::Result result = tidemark::LoginBlock::Build(input, state);
    if (result != tidemark::LoginBlock::Result::OK) {
        tidemark::g_gameServerWarnings.Warn("The login message could not be built: %s.",
                                            tidemark::LoginBlock::Describe(result));
        return false;
    }
    if (!input.m_reconnect) {
        m_session.SetDateOfBirthPending(false);
    }
    m_session.SetPreviousSeedWords(state.m_seedWords);
    return true;
}

void Client::EnterGame(LoginState& state)
{
    const int32_t hash = m_session.GetLoginManager().GetLoginNameHash();
    if (state.m_remember && hash != 0) {
        SetRememberedValue(hash, state.m_rememberedValue);
    }
    m_services.m_pDeviceOptions->SetText("CachedUserName",
                                         m_session.IsUserNameRemembered() ? std::string_view(m_session.GetUserName()) : std::string_view());
    if (m_session.RememberLoginNames()) {
        m_chat.GetChatHistory().Clear();
    }
    tidemark::PlatformServices& platform = *tidemark::GetPlatformServices();
    tidemark::CloseKeyboardInput(platform);
    platform.SetInGame(true);

    m_session.SetRightsLevel(state.m_rightsLevel);
    // Staff of the live game see the players the server marks hidden.
    PlayerAppearance::DecodeContext appearance = m_pPlayerPositions->GetAppearanceContext();
    appearance.m_showHidden =
        m_config.GetEnvironment() == ENVIRONMENT_LIVE && m_session.GetRightsLevel() >= STAFF_RIGHTS_LEVEL;
    m_pPlayerPositions->SetAppearanceContext(appearance);
    m_session.SetAccountFlag(state.m_accountFlag);
    m_entities.SetLocalPlayerIndex(state.m_localPlayerIndex);
    m_session.SetMemberFlag(state.m_memberFlag);
    m_session.SetUserId(state.m_userId);
    m_session.SetAccountId(state.m_accountId);

    m_timingReport.Finish();
    CompleteLogin();
    if (!m_pPlayerPositions->InitFromLogin(*this, state.m_firstMessagePayload)) {
        tidemark::g_gameServerWarnings.Warn("The first message of the login (%" PRIu64
                                            " bytes) holds no player positions; the session ends.",
                                            state.m_firstMessagePayload.GetSize());
        Logout();
        return;
    }
    // The kind the reply carries is not examined: the first message of a
    // login is a normal rebuild, never skipped.
    m_buildArea.ForgetLastRebuild();
    RebuildRegion(false, state.m_firstMessagePayload);
    // A refused region closed the connection without leaving the login
    // state, where no tick would notice: the session ends here.
    if (m_state != CLIENT_STATE_MAP_BUILD) {
        Logout();
    }
}

void Client::DecodeFirstPlayers(LoginState& state)
{
    if (!m_pPlayerPositions->InitFromLogin(*this, state.m_firstMessagePayload)) {
        tidemark::g_gameServerWarnings.Warn("The first message of the reconnect (%" PRIu64
                                            " bytes) holds no player positions; the session ends.",
                                            state.m_firstMessagePayload.GetSize());
        Logout();
    }
}

void Client::CompleteLogin()
{
    TitleScreenService& title = *m_services.m_pTitleScreen;
    title.SetLoginMessages("Success!", "Login completed", "but logindone isn't implemented yet");
    char idText[32];
    snprintf(idText, sizeof idText, "%llu", static_cast<unsigned long long>(m_session.GetAccountId()));
    m_session.SetAccountIdText(idText);
    // The account's data folder from now on (the client variables' file).
    tidemark::g_accountFolderName = idText;
    m_session.GetLoginManager().Reset();
    const int64_t now = NowMs();
    m_session.SetLoginTimeMs(now);
    if ((m_session.GetLogoutTimeMs() != 0 && m_session.GetLogoutTimeMs() < m_session.GetLoginTimestampMs() - CHAT_KEEP_AFTER_LOGOUT_MS) ||
        m_chat.IsInChatRestrictedArea()) {
        m_chat.GetChatHistory().Clear();
    }
    // The entities go without their removal triggers, but their overlay
    // slots come back: nothing else would free them.
    // The NPC list goes with the slots: the server's first NPC message of
    // the session counts from none, and a list of emptied slots would
    // refuse it.
    m_entities.ClearPlayers();
    m_entities.ClearNpcs();
    m_variables.GetVarpValues().fill(0);
    if (GetClientVars() != nullptr) {
        GetClientVars()->ResetNonPersistent();
        GetClientVars()->LoadForCurrentUser();
    }
    m_pPlayerPositions->Reset();
    // A new session starts without a friends-chat channel or clan records,
    // with empty friend and ignore lists and with eight empty stock-market
    // offers.
    SetFriendsChat(nullptr);
    SetSharedRecords(nullptr);
    SetSharedRecords2(nullptr);
    m_chat.GetSocialLists().Reset();
    ResetStockMarket();
    // The camera follows the new local player; no effect of the last
    // session waits.
    m_camera.SetFocusMode(CAMERA_FOCUS_FOLLOW);
    m_sound.GetSoundEffects().Clear();
    // Nothing of an earlier login's inventories survives.
    m_services.m_pInventoryCache->Clear();
    ResetMinimenu(true);
    m_services.m_pSession->OnLoginCompleted(*this);
    // The account's own highlights replace those of the last login.
    m_pHighlights->ClearAll();
    m_pHighlights->LoadAll();
    for (uint8_t& flag : m_drawing.GetScreenRects().m_redrawRequested) {
        flag = 1;
    }
    SendWindowStatus();
    tidemark::AuthLibWrapper* pWrapper = m_session.GetLoginManager().GetWrapper();
    if (pWrapper != nullptr && GetServerConnection() != nullptr &&
        GetServerConnection()->GetConnectionState() == ConnectionState::CONNECTED) {
        tidemark::ClientMessage message = tidemark::ClientMessage::Create(
            CLIENT_MESSAGE_PLATFORM_VALUES, GetServerConnection()->GetOutboundCipher());
        message.p.PutUInt8(pWrapper->GetPlatformValue(0));
        message.p.PutUInt8(pWrapper->GetPlatformValue(1));
        GetServerConnection()->Send(message);
    }
}

void Client::CompleteReconnect()
{
    m_entities.ClearPlayers();
    ResetMinimenu(false);
    m_services.m_pSession->OnReconnectCompleted(*this);
    if (m_state != CLIENT_STATE_GAME) {
        if (m_state == CLIENT_STATE_MAP_BUILD) {
            m_loading.SetMapBuildPhase(0);
            m_loading.SetMapBuildRemaining1(0);
            m_loading.SetMapBuildMaximum1(1);
            m_loading.SetMapBuildRemaining2(0);
            m_loading.SetMapBuildMaximum2(1);
        } else if (m_state == CLIENT_STATE_LOADING) {
            m_showLoadingOverlay.store(false, std::memory_order_release);
        }
        UnloadTitleAssets();
        m_state = CLIENT_STATE_GAME;
    }
    for (uint8_t& flag : m_drawing.GetScreenRects().m_redrawRequested) {
        flag = 1;
    }
    SendWindowStatus();
}

void Client::ReturnToTitle()
{
    if (m_state == CLIENT_STATE_MAP_BUILD) {
        m_loading.SetMapBuildPhase(0);
        m_loading.SetMapBuildRemaining1(0);
        m_loading.SetMapBuildMaximum1(1);
        m_loading.SetMapBuildRemaining2(0);
        m_loading.SetMapBuildMaximum2(1);
    } else if (m_state == CLIENT_STATE_LOADING) {
        m_showLoadingOverlay.store(false, std::memory_order_release);
    }
    if (m_state != CLIENT_STATE_TITLE) {
        LoadTitleAssets();
        m_state = CLIENT_STATE_TITLE;
    }
}

void Client::ShowPendingTransactionsPrompt()
{
    ReturnToTitle();
    TitleScreenService& title = *m_services.m_pTitleScreen;
    title.SetSubState(TITLE_SUBSTATE_PENDING_TRANSACTIONS);
    vmk::string third;
    if (m_session.GetAccountName().empty()) {
        third = "Apply them to current account?";
    } else {
        third = "Apply them to " + m_session.GetAccountName() + "?";
    }
    title.SetLoginMessages("You have pending transactions", "", third);
}

void Client::Logout()
{
    m_session.SetLogoutTimeMs(NowMs());
    EndConnection();
    m_session.SetLoginState(nullptr);
    // A reconnect after a logout is a new login: the old seeds are no
    // longer needed.
    m_session.WipePreviousSeedWords();
    m_services.m_pSession->OnLogout(*this);
    m_pHighlights->SaveAll();
    // The account's unsaved client variables go to its own file before the
    // folder name goes.
    if (GetClientVars() != nullptr && GetClientVars()->IsDirty()) {
        GetClientVars()->Save();
    }
    m_session.SetAccountIdText("");
    tidemark::g_accountFolderName.clear();
    ResetCollisionMaps();
    // Nothing of the old session's scene stays for the next login.
    m_pWorld->Reset();
    m_drawing.GetEntityOverlays()->Clear();
    m_buildArea.GetLocChanges().Clear();
    m_minimap.GetIcons().Clear();
    m_switches.m_minimapGroupIndex = -1;
    ClearLocSoundEmitters();
    m_services.m_pAudio->FadeOut(2);
    ReturnToTitle();
    if (tidemark::AuthLibWrapper* pWrapper = m_session.GetLoginManager().GetWrapper()) {
        pWrapper->OnGameLeft();
    }
}

const vmk::string& Client::GetLocalPlayerName() const
{
    const vmk::shared_ptr<Player>& pLocal = m_entities.GetLocalPlayer();
    return pLocal != nullptr ? pLocal->m_displayName : EmptyPlayerName();
}

} // namespace zun
