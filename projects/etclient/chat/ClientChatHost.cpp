// The client's answers to its chat area.

#include "projects/etclient/chat/ClientChatHost.h"

#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerConnection.h"

namespace zun {

int32_t ClientChatHost::GetTickCount() const
{
    return m_client.GetTickCount();
}

int64_t ClientChatHost::NowMs() const
{
    return Client::NowMs();
}

OptionStoreService* ClientChatHost::GetGameOptions()
{
    return m_client.GetServices().m_pGameOptions.get();
}

ConsoleService* ClientChatHost::GetConsole()
{
    return m_client.GetServices().m_pConsole.get();
}

EntityService& ClientChatHost::GetEntityService()
{
    return *m_client.GetServices().m_pEntities;
}

FontService& ClientChatHost::GetFonts()
{
    return *m_client.GetServices().m_pFonts;
}

const game::Huffman& ClientChatHost::GetHuffman() const
{
    return m_client.GetHuffman();
}

bool ClientChatHost::HasLocalPlayer() const
{
    return m_client.GetLocalPlayer() != nullptr;
}

const vmk::string& ClientChatHost::GetLocalPlayerName() const
{
    return m_client.GetLocalPlayerName();
}

bool ClientChatHost::IsMember() const
{
    return m_client.GetSession().GetMemberFlag() == 1;
}

int32_t ClientChatHost::GetConnectedWorld() const
{
    return m_client.GetConfig().GetWorldId();
}

void ClientChatHost::InvalidatePlayerFriendMarks()
{
    for (const vmk::shared_ptr<Player>& pPlayer : m_client.GetEntities().GetPlayers()) {
        if (pPlayer != nullptr) {
            pPlayer->m_friendStatus = Player::MARK_UNKNOWN;
        }
    }
}

void ClientChatHost::SendClientMessage(int32_t kind, std::span<const uint8_t> payload)
{
    tidemark::ServerConnection* pConnection = m_client.GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(kind, pConnection->GetOutboundCipher());
    message.p.PutBytes(payload);
    pConnection->Send(message);
}

} // namespace zun
