// What scripts ask of the client outside the script machine: haptic
// feedback (played on the main thread) and a player option on a visible
// player named by the script.

#include "libs/clientapp/ClientApp.h"
#include "libs/hal/haptics/Haptics.h"
#include "libs/tidemark/quorl3/client/names/PlayerName.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/text/ClientText.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/session/ServerConnection.h"

namespace zun {

namespace {

// The player options a script may apply by name, with their client
// messages; the other kinds (2, 3 and 5) find the player and send nothing.
constexpr int32_t PLAYER_OP_FIRST = 1;
constexpr int32_t PLAYER_OP_FOURTH = 4;
constexpr int32_t PLAYER_OP_SIXTH = 6;
constexpr int32_t PLAYER_OP_SEVENTH = 7;
constexpr int32_t KIND_PLAYER_OP_FIRST = 16;
constexpr int32_t KIND_PLAYER_OP_FOURTH = 28;
constexpr int32_t KIND_PLAYER_OP_SIXTH = 87;
constexpr int32_t KIND_PLAYER_OP_SEVENTH = 42;
constexpr int32_t CHAT_TYPE_NOT_FOUND = 4;

} // namespace

void Client::PlayHaptic(int32_t preset)
{
    // The presets' own check is fatal: values from scripts stop here.
    if (uint32_t(preset) > uint32_t(hal::Haptics::Preset::IMPACT_HEAVY) || m_pApplication == nullptr) {
        return;
    }
    m_pApplication->PostMainThreadTask([preset](BaseApp&) {
        hal::Haptics::GetOrCreate().Play(static_cast<hal::Haptics::Preset>(preset));
    });
}

void Client::DoPlayerOpByName(int32_t kind, std::string_view name)
{
    const vmk::string wanted = tidemark::PlayerName::Normalise(name, m_config.GetGameModeValue());
    // A text with no name in it names nobody: it would otherwise equal
    // every player name that has none either.
    const bool valid = !wanted.empty();
    const Player* const pLocal = GetLocalPlayer().get();
    const ReceivePlayerPositions& positions = *m_pPlayerPositions;
    const int32_t* const pList = positions.GetHighResolutionList();
    for (int32_t i = 0; valid && i < positions.GetHighResolutionCount(); ++i) {
        const int32_t index = pList[i];
        const Player* const pPlayer = m_entities.GetPlayer(uint32_t(index));
        if (pPlayer == nullptr || pPlayer == pLocal || !pPlayer->m_hasName) {
            continue;
        }
        if (tidemark::PlayerName::Normalise(pPlayer->m_displayName, m_config.GetGameModeValue()) != wanted) {
            continue;
        }
        int32_t messageKind = -1;
        switch (kind) {
        case PLAYER_OP_FIRST: messageKind = KIND_PLAYER_OP_FIRST; break;
        case PLAYER_OP_FOURTH: messageKind = KIND_PLAYER_OP_FOURTH; break;
        case PLAYER_OP_SIXTH: messageKind = KIND_PLAYER_OP_SIXTH; break;
        case PLAYER_OP_SEVENTH: messageKind = KIND_PLAYER_OP_SEVENTH; break;
        default: return;
        }
        tidemark::ServerConnection* const pConnection = GetServerConnection();
        if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
            return;
        }
        tidemark::ClientMessage message = tidemark::ClientMessage::Create(messageKind, pConnection->GetOutboundCipher());
        const uint32_t u = uint32_t(index);
        switch (kind) {
        case PLAYER_OP_FIRST:
            message.p.PutUInt16(uint16_t(u));
            message.p.PutUInt8(0);
            break;
        case PLAYER_OP_FOURTH:
            message.p.PutUInt16Add(u);
            message.p.PutUInt8Add(0);
            break;
        case PLAYER_OP_SIXTH:
            message.p.PutUInt8(0);
            message.p.PutUInt16Add(u);
            break;
        default:
            message.p.PutUInt8(0);
            message.p.PutUInt16(uint16_t(u));
            break;
        }
        pConnection->Send(message);
        return;
    }
    vmk::string text(tidemark::UnableToFind);
    text.append(name);
    AddMessage(CHAT_TYPE_NOT_FOUND, "", text);
}

} // namespace zun
