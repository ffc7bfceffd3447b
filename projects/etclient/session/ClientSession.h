#pragma once
// The client's session area: the connection to the game server and the
// message taken from it last, the login attempt under way and the account
// login it asks for its token, what the title screen sets for the next login
// (the name, the authenticator, the date of birth, the game server), what a
// completed login brings (the account, its rights and membership, the login
// and logout times), the identity block and the values remembered per login
// name, the seed words a reconnect sends, and the countdowns and stamps of
// the reconnect, the logout and the server's reboot, and the flag of a
// logout under way.
//
// Owned by the client for its whole life. The login sequence, the reconnect
// and the logout (session/ClientLogin.cpp) and the server message dispatch
// (session/ClientServerMessages.cpp, ClientSessionMessages.cpp) change it
// through the client; the title screen, scripts, the console and the chat
// read and set it through `Client::GetSession()`. On the logic thread only:
// the connection runs its reader and writer threads of its own behind
// `tidemark::ServerConnection`.
//
// It reaches nothing of the rest of the client.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/session/LoginLimits.h"
#include "projects/etclient/session/ServerMessage.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

namespace zun {

namespace tidemark {
class AccountLogin;
class LoginState;
class ServerConnection;
} // namespace tidemark

class ClientSession {
public:
    static constexpr int32_t MAX_REMEMBERED_VALUES = 100;
    static constexpr int32_t UID_SIZE = 24;
    static constexpr int32_t SEED_WORD_COUNT = 4;
    // The game server's port before the configuration gives one.
    static constexpr int32_t DEFAULT_GAME_SERVER_PORT = 43594;

    ClientSession();
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // ---- The connection, the message taken last and the login attempt ----
    // The connection, or null before the first login.
    tidemark::ServerConnection* GetConnection() const { return m_pConnection.get(); }
    // Replaces the connection; the previous one goes without a shutdown.
    void SetConnection(vmk::unique_ptr<tidemark::ServerConnection> pConnection);
    // Closes the connection and drops what still arrives until the reader's
    // end, waiting 10 s at most; nothing without a connection.
    void EndConnection();
    // The message taken last (its buffer goes back to the connection's
    // reader with the next one).
    tidemark::ServerMessage& GetServerMessage() { return m_serverMessage; }
    // The attempt under way, or null; the connection takes it while it
    // connects and hands it back with each result.
    tidemark::LoginState* GetLoginState() const { return m_pLoginState.get(); }
    void SetLoginState(std::unique_ptr<tidemark::LoginState> pState);
    // Hands the attempt to the connection, which connects with it.
    void ConnectWithLoginState();
    tidemark::AccountLogin& GetLoginManager() const { return *m_pLoginManager; }
    void SetLoginManager(vmk::unique_ptr<tidemark::AccountLogin> pManager);
    // The bounds of each login attempt: its deadline and the proof of work
    // it answers.
    tidemark::LoginLimits& GetLoginLimits() { return m_loginLimits; }
    const tidemark::LoginLimits& GetLoginLimits() const { return m_loginLimits; }

    // ---- Set by the title screen (and scripts) for the next login ----
    const vmk::string& GetUserName() const { return m_userName; }
    void SetUserName(std::string_view name) { m_userName = vmk::string(name); }
    int32_t GetAuthenticatorType() const { return m_authenticatorType; }
    void SetAuthenticatorType(int32_t type) { m_authenticatorType = type; }
    int32_t GetAuthenticatorCode() const { return m_authenticatorCode; }
    void SetAuthenticatorCode(int32_t code) { m_authenticatorCode = code; }
    // A date of birth waits to be sent with the next login (not a reconnect).
    bool IsDateOfBirthPending() const { return m_dateOfBirthPending; }
    void SetDateOfBirthPending(bool pending) { m_dateOfBirthPending = pending; }
    int32_t GetDateOfBirth() const { return m_dateOfBirth; }
    void SetDateOfBirth(int32_t day) { m_dateOfBirth = day; }
    bool IsUserNameRemembered() const { return m_rememberUserName; }
    void SetUserNameRemembered(bool remember) { m_rememberUserName = remember; }
    // The game server; an empty host is the configuration's host.
    const vmk::string& GetGameServerHost() const { return m_gameServerHost; }
    void SetGameServerHost(std::string_view host) { m_gameServerHost = vmk::string(host); }
    int32_t GetGameServerPort() const { return m_gameServerPort; }
    void SetGameServerPort(int32_t port) { m_gameServerPort = port; }
    // Set while the command line is applied; sent in the login message.
    bool GetServiceFlag() const { return m_serviceFlag; }
    void SetServiceFlag(bool flag) { m_serviceFlag = flag; }
    bool GetDisplayMode() const { return m_displayMode; }
    void SetDisplayMode(bool mode) { m_displayMode = mode; }
    // Reply 61's flag, for the title screen.
    bool GetTitleScreenFlag() const { return m_titleScreenFlag; }
    void SetTitleScreenFlag(bool flag) { m_titleScreenFlag = flag; }

    // ---- The account, from the server ----
    // From reply 64 and of the last completed login.
    const vmk::string& GetAccountName() const { return m_accountName; }
    void SetAccountName(std::string_view name) { m_accountName = vmk::string(name); }
    // A login under another user or account name than the last completed
    // one: the names are remembered as the last, and true.
    bool RememberLoginNames();
    // The login's success block.
    int32_t GetRightsLevel() const { return m_rightsLevel; }
    void SetRightsLevel(int32_t level) { m_rightsLevel = level; }
    bool GetAccountFlag() const { return m_accountFlag; }
    void SetAccountFlag(bool flag) { m_accountFlag = flag; }
    int32_t GetMemberFlag() const { return m_memberFlag; }
    void SetMemberFlag(int32_t flag) { m_memberFlag = flag; }
    uint64_t GetAccountId() const { return m_accountId; }
    void SetAccountId(uint64_t id) { m_accountId = id; }
    int64_t GetUserId() const { return m_userId; }
    void SetUserId(int64_t id) { m_userId = id; }
    // The account id in decimal; names the per-user data folder. Empty
    // outside a session.
    const vmk::string& GetAccountIdText() const { return m_accountIdText; }
    void SetAccountIdText(std::string_view text) { m_accountIdText = vmk::string(text); }

    // ---- Identity block, remembered values and seed words ----
    // The identity block the server sent (kind 46) at `offset` of the
    // message: kept and written to the uid file. False when the message
    // does not hold 24 bytes there.
    bool StoreUid(const CheckedPacket& message, uint64_t offset);
    // The 24 identity bytes of the login message: the block the server gave
    // in this run, else the uid file's.
    void GetUidBlock(uint8_t (&uid)[UID_SIZE]) const;
    // The value remembered for a login-name hash, or 0. At most
    // MAX_REMEMBERED_VALUES hashes are kept; a new one beyond is dropped.
    uint32_t GetRememberedValue(int32_t hash) const;
    void SetRememberedValue(int32_t hash, uint32_t value);
    // The seed words of the last login message (a reconnect sends them).
    const uint32_t* GetPreviousSeedWords() const { return m_previousSeedWords; }
    void SetPreviousSeedWords(const uint32_t (&words)[SEED_WORD_COUNT]);
    // Wiped at logout: a reconnect after it is a new login.
    void WipePreviousSeedWords();

    // ---- Times (the client's millisecond clock) ----
    // When the attempt's first connect was asked for.
    int64_t GetLoginStartMs() const { return m_loginStartMs; }
    void SetLoginStartMs(int64_t ms) { m_loginStartMs = ms; }
    // A waiting login's timestamp, kept fresh while it waits.
    int64_t GetLoginTimestampMs() const { return m_loginTimestampMs; }
    void SetLoginTimestampMs(int64_t ms) { m_loginTimestampMs = ms; }
    int64_t GetLoginTimeMs() const { return m_loginTimeMs; }
    void SetLoginTimeMs(int64_t ms) { m_loginTimeMs = ms; }
    int64_t GetLogoutTimeMs() const { return m_logoutTimeMs; }
    void SetLogoutTimeMs(int64_t ms) { m_logoutTimeMs = ms; }
    int64_t GetLastServerMessageTime() const { return m_lastServerMessageTime; }
    void SetLastServerMessageTime(int64_t ms) { m_lastServerMessageTime = ms; }
    // Local clock minus the server's, from the stock-market list.
    int64_t GetServerClockOffsetMs() const { return m_serverClockOffsetMs; }
    void SetServerClockOffsetMs(int64_t ms) { m_serverClockOffsetMs = ms; }
    // When the last world switch started, and the last state change the
    // switch recorded (time and state).
    int64_t GetWorldSwitchTimeMs() const { return m_worldSwitchTimeMs; }
    void SetWorldSwitchTimeMs(int64_t ms) { m_worldSwitchTimeMs = ms; }
    int64_t GetStateChangeTimeMs() const { return m_stateChangeTimeMs; }
    void SetStateChangeTimeMs(int64_t ms) { m_stateChangeTimeMs = ms; }
    int32_t GetStateChangeState() const { return m_stateChangeState; }
    void SetStateChangeState(int32_t state) { m_stateChangeState = state; }
    // Stamped after each tick: how long the logic thread was away.
    int64_t GetLastLogicPassMs() const { return m_lastLogicPassMs; }
    void SetLastLogicPassMs(int64_t ms) { m_lastLogicPassMs = ms; }
    // When the client last started to reconnect.
    int64_t GetReconnectStartMs() const { return m_reconnectStartMs; }
    void SetReconnectStartMs(int64_t ms) { m_reconnectStartMs = ms; }

    // ---- Countdowns (client ticks) ----
    // Ticks to the server's reboot; lowered each in-game tick while it is 2
    // or more.
    int32_t GetRebootCountdown() const { return m_rebootCountdown; }
    void SetRebootCountdown(int32_t ticks) { m_rebootCountdown = ticks; }
    // Ticks during which a lost connection logs out (set by the logout
    // button); lowered each in-game tick while above 0.
    int32_t GetLogoutCountdown() const { return m_logoutCountdown; }
    void SetLogoutCountdown(int32_t ticks) { m_logoutCountdown = ticks; }
    // The in-game tick's lowering of the two above.
    void TickCountdowns();
    // Ticks before the next login attempt (reply 21).
    int32_t GetRetryCountdown() const { return m_retryCountdown; }
    void SetRetryCountdown(int32_t ticks) { m_retryCountdown = ticks; }
    // Set when the connection is known lost; the in-game tick handles it.
    bool IsConnectionLost() const { return m_connectionLost; }
    void SetConnectionLost(bool lost) { m_connectionLost = lost; }
    // Set while a logout is under way: the finished map build is not
    // reported then.
    bool IsLoggingOut() const { return m_loggingOut; }
    void SetLoggingOut(bool loggingOut) { m_loggingOut = loggingOut; }

private:
    vmk::unique_ptr<tidemark::ServerConnection> m_pConnection;
    // Declared after the connection: goes back before it.
    tidemark::ServerMessage m_serverMessage;
    std::unique_ptr<tidemark::LoginState> m_pLoginState;
    vmk::unique_ptr<tidemark::AccountLogin> m_pLoginManager;
    tidemark::LoginLimits m_loginLimits;

    vmk::string m_userName;
    int32_t m_authenticatorType = 0;
    int32_t m_authenticatorCode = 0;
    bool m_dateOfBirthPending = false;
    int32_t m_dateOfBirth = 0;
    bool m_rememberUserName = false;
    vmk::string m_gameServerHost;
    int32_t m_gameServerPort = DEFAULT_GAME_SERVER_PORT;
    bool m_serviceFlag = false;
    bool m_displayMode = false;
    bool m_titleScreenFlag = false;

    vmk::string m_accountName;
    vmk::string m_savedUserName;
    vmk::string m_savedAccountName;
    int32_t m_rightsLevel = 0;
    bool m_accountFlag = false;
    int32_t m_memberFlag = 0;
    uint64_t m_accountId = 0;
    int64_t m_userId = -1;
    vmk::string m_accountIdText;

    uint32_t m_previousSeedWords[SEED_WORD_COUNT] = {};
    uint8_t m_uid[UID_SIZE] = {};
    bool m_hasUid = false;
    // Sorted by hash.
    vmk::vector<std::pair<int32_t, uint32_t>> m_rememberedValues;

    int64_t m_loginStartMs = 0;
    int64_t m_loginTimestampMs = 0;
    int64_t m_loginTimeMs = 0;
    int64_t m_logoutTimeMs = 0;
    int64_t m_lastServerMessageTime = 0;
    int64_t m_serverClockOffsetMs = 0;
    int64_t m_worldSwitchTimeMs = 0;
    int64_t m_stateChangeTimeMs = 0;
    int32_t m_stateChangeState = 0;
    int64_t m_lastLogicPassMs = 0;
    int64_t m_reconnectStartMs = 0;

    int32_t m_rebootCountdown = 0;
    int32_t m_logoutCountdown = 0;
    int32_t m_retryCountdown = 0;
    bool m_connectionLost = false;
    bool m_loggingOut = false;
};

} // namespace zun
