// The character design's appearance goes to the server as client message
// 76.

#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerConnection.h"

namespace zun {

bool Client::SendAppearanceDesign()
{
    tidemark::ServerConnection* pConnection = GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return false;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(CLIENT_MESSAGE_APPEARANCE_DESIGN, pConnection->GetOutboundCipher());
    for (const uint8_t byte : m_designAppearance.Write()) {
        message.p.PutUInt8(byte);
    }
    pConnection->Send(message);
    return true;
}

} // namespace zun
