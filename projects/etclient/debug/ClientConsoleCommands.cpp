// The client's side of the developer console: lines for the game server
// and lines queued by client scripts.

#include "libs/vmk/StringRoutines.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerConnection.h"

namespace zun {

void Client::SendConsoleCommand(std::string_view line)
{
    if (m_state != CLIENT_STATE_GAME) {
        return;
    }
    // The bytes the code-page form takes, one per character as the packet
    // writes them, decided before a message (a cipher step) is made.
    size_t bytes = 0;
    for (uint32_t position = 0; position < line.size();) {
        Utf8DecodeNextBounded(line.data(), position, uint32_t(line.size()));
        ++bytes;
    }
    if (bytes > MAX_CONSOLE_COMMAND_BYTES) {
        m_services.m_pConsole->Print(3, "The command is too long to send.");
        return;
    }
    tidemark::ServerConnection* pConnection = m_pServerConnection.get();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(CLIENT_MESSAGE_CONSOLE_COMMAND, pConnection->GetOutboundCipher());
    message.p.PutUInt8(static_cast<uint8_t>(bytes + 1));
    message.p.PutString(line);
    pConnection->Send(message);
}

void Client::QueueConsoleCommand(std::string_view line)
{
    m_services.m_pConsole->QueueLine(line);
}

} // namespace zun
