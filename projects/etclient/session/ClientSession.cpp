// The session area's own work: the connection's end, the identity block,
// the remembered values, the seed words and the countdowns.

#include "projects/etclient/session/ClientSession.h"

#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/session/LoginState.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/UidFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace zun {

using tidemark::ConnectionState;

namespace {

constexpr int64_t CONNECTION_DRAIN_SLEEP_MS = 10;
// Closing a session waits this long at most for the reader's end.
constexpr int64_t CONNECTION_DRAIN_LIMIT_MS = 10000;

static_assert(ClientSession::UID_SIZE == int32_t(tidemark::UID_PACKED_SIZE));
static_assert(ClientSession::SEED_WORD_COUNT == tidemark::LoginState::SEED_WORDS);

bool HashBefore(const std::pair<int32_t, uint32_t>& entry, int32_t key)
{
    return entry.first < key;
}

} // namespace

ClientSession::ClientSession() = default;

ClientSession::~ClientSession() = default;

void ClientSession::SetConnection(vmk::unique_ptr<tidemark::ServerConnection> pConnection)
{
    m_pConnection = std::move(pConnection);
}

void ClientSession::EndConnection()
{
    if (m_pConnection == nullptr) {
        return;
    }
    tidemark::ServerConnection& connection = *m_pConnection;
    connection.Disconnect();
    // What still arrives is dropped until the reader's end is seen; a
    // reader that never ends would hold the logic thread, so the wait
    // has a limit (the connection then stays as it is).
    tidemark::ServerMessage message;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CONNECTION_DRAIN_LIMIT_MS);
    while (connection.GetConnectionState() == ConnectionState::CONNECTED &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(CONNECTION_DRAIN_SLEEP_MS));
        while (connection.Receive(message)) {
        }
        connection.ProcessEvents();
    }
    if (connection.GetConnectionState() != ConnectionState::DISCONNECTED) {
        tidemark::g_gameServerWarnings.Warn("The connection did not end within %d ms of being closed.",
                                            static_cast<int>(CONNECTION_DRAIN_LIMIT_MS));
    }
}

void ClientSession::SetLoginState(std::unique_ptr<tidemark::LoginState> pState)
{
    m_pLoginState = std::move(pState);
}

void ClientSession::ConnectWithLoginState()
{
    m_pConnection->Connect(m_pLoginState);
}

void ClientSession::SetLoginManager(vmk::unique_ptr<tidemark::AccountLogin> pManager)
{
    m_pLoginManager = std::move(pManager);
}

bool ClientSession::RememberLoginNames()
{
    if (m_userName == m_savedUserName && m_accountName == m_savedAccountName) {
        return false;
    }
    m_savedUserName = m_userName;
    m_savedAccountName = m_accountName;
    return true;
}

bool ClientSession::StoreUid(const CheckedPacket& message, uint64_t offset)
{
    if (offset > message.GetSize() || message.GetSize() - offset < uint64_t(UID_SIZE)) {
        return false;
    }
    memcpy(m_uid, message.GetData() + offset, UID_SIZE);
    m_hasUid = true;
    tidemark::WriteUidFile(m_uid);
    return true;
}

void ClientSession::GetUidBlock(uint8_t (&uid)[UID_SIZE]) const
{
    if (m_hasUid) {
        memcpy(uid, m_uid, UID_SIZE);
    } else {
        tidemark::ReadUidFile(uid);
    }
}

uint32_t ClientSession::GetRememberedValue(int32_t hash) const
{
    const auto found = std::lower_bound(m_rememberedValues.begin(), m_rememberedValues.end(), hash, HashBefore);
    return found != m_rememberedValues.end() && found->first == hash ? found->second : 0;
}

void ClientSession::SetRememberedValue(int32_t hash, uint32_t value)
{
    const auto found = std::lower_bound(m_rememberedValues.begin(), m_rememberedValues.end(), hash, HashBefore);
    if (found != m_rememberedValues.end() && found->first == hash) {
        found->second = value;
    } else if (m_rememberedValues.size() < size_t(MAX_REMEMBERED_VALUES)) {
        m_rememberedValues.insert(found, {hash, value});
    }
}

void ClientSession::SetPreviousSeedWords(const uint32_t (&words)[SEED_WORD_COUNT])
{
    memcpy(m_previousSeedWords, words, sizeof m_previousSeedWords);
}

void ClientSession::WipePreviousSeedWords()
{
    explicit_bzero(m_previousSeedWords, sizeof m_previousSeedWords);
}

void ClientSession::TickCountdowns()
{
    if (m_rebootCountdown >= 2) {
        --m_rebootCountdown;
    }
    if (m_logoutCountdown >= 1) {
        --m_logoutCountdown;
    }
}

} // namespace zun
