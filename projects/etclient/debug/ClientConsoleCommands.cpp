// The client's side of the developer console: lines for the game server
// and lines queued by client scripts.

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapManager.h"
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
    tidemark::ServerConnection* pConnection = GetServerConnection();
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
    m_minimap.SetLevel(-1);
}

void Client::ToggleShowCoord()
{
    m_debugFlags.SetShowingCoord(!m_debugFlags.IsShowingCoord());
    if (m_services.m_pWorldMap != nullptr) {
        if (tidemark::WorldMapManager* pManager = m_services.m_pWorldMap->GetManager()) {
            pManager->m_showCoordinate = m_debugFlags.IsShowingCoord();
        }
    }
}

void Client::StampClanTransmit()
{
    m_clans.SetStamp(m_tickCount);
    m_clans.SetChannelStamp(m_tickCount);
}

void Client::OpenSteamShop()
{
    tidemark::PlatformServices* pServices = tidemark::GetPlatformServices().get();
    tidemark::AuthLibWrapper* pWrapper = pServices != nullptr ? pServices->GetAuthLibWrapper() : nullptr;
    if (pWrapper == nullptr) {
        return;
    }
    pWrapper->RequestShop(STORE_REQUEST_FIRST, STORE_REQUEST_SECOND);
    AddTimer(STORE_POLL_MS, [] {
        // The wrapper of that moment: a new one (a new sign-in) answers for
        // the shop from then on; none ends the poll.
        tidemark::PlatformServices* pNow = tidemark::GetPlatformServices().get();
        tidemark::AuthLibWrapper* pShop = pNow != nullptr ? pNow->GetAuthLibWrapper() : nullptr;
        if (pShop == nullptr) {
            return false;
        }
        if (pShop->UpdateShopProgress() < STORE_PROGRESS_DONE) {
            return true;
        }
        pShop->OpenStorePage(STORE_KEYS_PAGE_NUMBER, STORE_KEYS_PAGE);
        return false;
    });
}

void Client::ApplyDrawSwitches(tidemark::Rasteriser3D& rasteriser) const
{
    rasteriser.SetModelDrawing(m_drawing.GetWorldView().m_drawModels);
    rasteriser.SetGroundDrawing(m_drawing.GetWorldView().m_drawGround);
    rasteriser.SetClickBoxMode(m_drawing.GetWorldView().m_clickBoxMode);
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
