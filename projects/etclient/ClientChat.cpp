// Chat messages and the friend and ignore lists: the client's entry point
// for chat messages, what the chat history and the lists ask of the client,
// and the server's chat and social-list messages.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ServerConnection.h"
#include "projects/etclient/ServerMessageKind.h"
#include "projects/etclient/ServerMessageWarning.h"

namespace zun {

namespace {

constexpr std::string_view CHAT_TIMESTAMP_OPTION = "ChatTimestampMode";

} // namespace

// ---- Chat history host ----

int32_t ClientChatHistoryHost::GetTickCount() const
{
    return m_client.GetTickCount();
}

void ClientChatHistoryHost::OnChatChanged()
{
    m_client.m_chatStamp = m_client.GetTickCount();
}

int32_t ClientChatHistoryHost::GetChatTimestampMode() const
{
    const OptionStoreService* pOptions = m_client.GetServices().m_pGameOptions.get();
    return pOptions != nullptr ? pOptions->GetValue(CHAT_TIMESTAMP_OPTION, 0) : 0;
}

bool ClientChatHistoryHost::SetChatTimestampMode(int32_t mode)
{
    OptionStoreService* pOptions = m_client.GetServices().m_pGameOptions.get();
    return pOptions != nullptr && pOptions->SetValue(CHAT_TIMESTAMP_OPTION, mode);
}

bool ClientChatHistoryHost::IsFriend(std::string_view name) const
{
    const tidemark::SocialLists& lists = m_client.GetSocialLists();
    return tidemark::NameList::Contains(lists.GetFriendList(), tidemark::PlayerName(name, m_client.m_nameMode));
}

bool ClientChatHistoryHost::IsIgnored(std::string_view name) const
{
    const tidemark::SocialLists& lists = m_client.GetSocialLists();
    return tidemark::NameList::Contains(lists.GetIgnoreList(), tidemark::PlayerName(name, m_client.m_nameMode));
}

int32_t ClientChatHistoryHost::GetFriendsChatRank(std::string_view name) const
{
    const FriendsChat* pChannel = m_client.GetFriendsChat();
    if (pChannel == nullptr) {
        return 0;
    }
    const FriendsChatMember* pMember = pChannel->FindMember(tidemark::PlayerName(name, m_client.m_nameMode));
    return pMember != nullptr ? pMember->m_rank : 0;
}

// ---- Friend and ignore lists host ----

int64_t ClientSocialListsHost::NowMs() const
{
    return Client::NowMs();
}

bool ClientSocialListsHost::HasLocalPlayer() const
{
    return m_client.m_localPlayer != nullptr;
}

tidemark::PlayerName ClientSocialListsHost::GetLocalPlayerName() const
{
    return tidemark::PlayerName(m_client.GetLocalPlayerName(), m_client.m_nameMode);
}

bool ClientSocialListsHost::IsMember() const
{
    return m_client.m_memberFlag == 1;
}

int32_t ClientSocialListsHost::GetConnectedWorld() const
{
    return m_client.m_worldId;
}

void ClientSocialListsHost::AddMessage(int32_t type, std::string_view sender, std::string_view text)
{
    m_client.AddMessage(type, sender, text);
}

void ClientSocialListsHost::InvalidateFriendFlags()
{
    m_client.InvalidateFriendFlags();
}

void ClientSocialListsHost::InvalidateIgnoreFlags()
{
    m_client.InvalidateIgnoreFlags();
}

void ClientSocialListsHost::StampFriendListChange()
{
    m_client.m_friendListStamp = m_client.GetTickCount();
}

void ClientSocialListsHost::SendClientMessage(int32_t kind, std::span<const uint8_t> payload)
{
    tidemark::ServerConnection* pConnection = m_client.GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(kind, pConnection->GetOutboundCipher());
    message.p.PutBytes(payload);
    pConnection->Send(message);
}

// ---- The client's chat ----

void Client::AddMessage(int32_t type, std::string_view sender, std::string_view text)
{
    if (type == CHAT_TYPE_CONSOLE && m_services.m_pConsole != nullptr) {
        m_services.m_pConsole->Print(CONSOLE_KIND_INFO, text);
    }
    m_chatHistory.AddMessage(type, sender, text, {});
}

void Client::InvalidateFriendFlags()
{
    for (const vmk::shared_ptr<Player>& pPlayer : m_players) {
        if (pPlayer != nullptr) {
            pPlayer->m_friendStatus = Player::MARK_UNKNOWN;
        }
    }
    m_chatHistory.InvalidateFriendChecks();
}

void Client::InvalidateIgnoreFlags()
{
    m_chatHistory.InvalidateNameListChecks();
}

void Client::HandleUpdateFriendList(tidemark::CheckedPacket& p)
{
    ErrorInfo error;
    if (!m_socialLists.DecodeFriendList(p, error)) {
        WarnBadServerMessage(static_cast<int32_t>(ServerMessageKind::UpdateFriendList), p,
                             error.GetMessage().c_str());
        return;
    }
    m_friendListStamp = m_tickCount;
}

void Client::HandleUpdateIgnoreList(tidemark::CheckedPacket& p)
{
    ErrorInfo error;
    if (!m_socialLists.DecodeIgnoreList(p, error)) {
        WarnBadServerMessage(static_cast<int32_t>(ServerMessageKind::UpdateIgnoreList), p,
                             error.GetMessage().c_str());
        return;
    }
    InvalidateIgnoreFlags();
    m_friendListStamp = m_tickCount;
}

void Client::HandleSetFriendListState()
{
    m_socialLists.SetLoadState(tidemark::SocialLists::LOAD_PENDING);
    m_friendListStamp = m_tickCount;
}

} // namespace zun
