// The client's side of the developer console: lines for the game server
// and lines queued by client scripts.

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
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

void Client::ToggleMouseOverText()
{
    m_switches.m_mouseOverText = m_switches.m_mouseOverText != 0 ? 0 : 1;
}

void Client::ToggleAntiDrag()
{
    m_switches.m_antiDrag = m_switches.m_antiDrag != 0 ? 0 : 1;
}

void Client::RedrawMinimap()
{
    m_minimapLevel = -1;
}

void Client::SendTestNotification()
{
    tidemark::PlatformServices* pServices = tidemark::GetPlatformServices().get();
    tidemark::AuthLibWrapper* pWrapper = pServices != nullptr ? pServices->GetAuthLibWrapper() : nullptr;
    if (pWrapper != nullptr) {
        pWrapper->SendLocalNotification("Heyo!", "This is a friendly local notification!", 0);
    }
}

} // namespace zun
