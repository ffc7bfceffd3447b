// The operations the client performs on a component for the minimenu, the
// interface input and the scripts: an option (its hook, then the client
// message that tells the server when the event mask allows it), the verb
// shown in target mode, and resolving a component reference again.

#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/names/PlayerName.h"
#include "libs/tidemark/quorl3/client/social/SocialLists.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/chat/FriendsChat.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <array>

namespace zun {

namespace {

// Client message kind of options 1 to 10.
constexpr std::array<int32_t, 10> OPTION_MESSAGES = {35, 17, 5, 93, 37, 52, 44, 14, 9, 24};
constexpr int32_t OPTION_HOOK = 1409;
constexpr int32_t OPTION_BUDGET = 500000;
constexpr uint32_t TARGET_MASK_BITS = 0x3Fu << 11;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

void Client::DoComponentOp(int32_t option, const vmk::shared_ptr<IfType>& pComponent, std::string_view text)
{
    if (pComponent == nullptr) {
        return;
    }
    IfType& component = *pComponent;
    const int32_t contentType = component.m_contentType;
    const int32_t hookIndex = IfType::HookIndexOfOp(OPTION_HOOK);
    if (hookIndex >= 0 && !component.m_hooks[size_t(hookIndex)].empty()) {
        HookRequest request;
        request.m_pSource = pComponent;
        request.m_op = option;
        request.m_opBase = vmk::string(text);
        request.m_args = component.m_hooks[size_t(hookIndex)];
        m_pScripts->GetRunner().RunScript(request, OPTION_BUDGET);
    }
    if (contentType >= 1 && !RunButtonContentType(contentType)) {
        return;
    }
    if (option < 1 || option > int32_t(OPTION_MESSAGES.size()) ||
        (uint32_t(GetComponentEvents(component)) >> uint32_t(option) & 1u) == 0) {
        return;
    }
    tidemark::ServerConnection* pConnection = GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(OPTION_MESSAGES[size_t(option - 1)], pConnection->GetOutboundCipher());
    message.p.PutInt32(component.m_id);
    message.p.PutUInt16(uint16_t(uint32_t(component.m_subId) & 0xFFFF));
    message.p.PutUInt16(uint16_t(uint32_t(component.m_objectId) & 0xFFFF));
    pConnection->Send(message);
}

vmk::string Client::GetTargetVerb(const IfType& component) const
{
    if ((uint32_t(GetComponentEvents(component)) & TARGET_MASK_BITS) == 0) {
        return {};
    }
    const vmk::string& verb = component.m_targetVerb;
    for (const char c : verb) {
        if (!IsBlank(c)) {
            return verb;
        }
    }
    return {};
}

vmk::shared_ptr<IfType> Client::ResolveComponent(const IfType& component)
{
    if (component.m_isOverlay) {
        return GetEntityOverlays().GetComponent(component.m_id);
    }
    if (component.m_id < 0 || (component.m_id >> 16) >= tidemark::IfType::GetGroupCount()) {
        return nullptr;
    }
    return tidemark::IfType::Get(component.m_id);
}

void Client::RequestWorldClick(int32_t x, int32_t y)
{
    int32_t screenX = x;
    int32_t screenY = y;
    if (m_pToolkit != nullptr) {
        m_pToolkit->GetTarget().CanvasSizeToScreen(x, y, screenX, screenY);
    }
    tidemark::World::RequestClick(screenX - m_drawing.GetWorldView().m_viewportX, screenY - m_drawing.GetWorldView().m_viewportY, false);
}

bool Client::IsLocAt(int32_t x, int32_t z, int32_t typecode)
{
    return m_pWorld != nullptr && m_pWorld->GetInfo(GetCurrentLevel(), x, z, uint64_t(uint32_t(typecode))) >= 0;
}

bool Client::IsPlayerNameShown(Player& player)
{
    const int32_t mask = m_switches.m_playerMarks;
    if (mask == 0) {
        return false;
    }
    if (&player == GetLocalPlayer().get()) {
        return (mask & ClientSwitches::MARK_SELF) != 0;
    }
    if ((mask & ClientSwitches::MARK_OTHERS) != 0) {
        return true;
    }
    const tidemark::PlayerName name(player.m_displayName, m_chat.GetNameMode());
    if ((mask & ClientSwitches::MARK_FRIENDS) != 0) {
        if (player.m_friendStatus == Player::MARK_UNKNOWN) {
            const tidemark::FriendEntry* pFriend =
                player.m_hasName ? m_chat.GetSocialLists().GetFriendList().FindFriend(name) : nullptr;
            player.m_friendStatus = pFriend != nullptr && pFriend->m_world >= 1 ? Player::MARK_YES : Player::MARK_NO;
        }
        if (player.m_friendStatus == Player::MARK_YES) {
            return true;
        }
    }
    if ((mask & ClientSwitches::MARK_FRIENDS_CHAT) != 0) {
        if (player.m_friendsChatStatus == Player::MARK_UNKNOWN) {
            const FriendsChat* pChannel = m_chat.GetFriendsChat();
            player.m_friendsChatStatus =
                player.m_hasName && pChannel != nullptr && pChannel->Contains(name) ? Player::MARK_YES : Player::MARK_NO;
        }
        return player.m_friendsChatStatus == Player::MARK_YES;
    }
    return false;
}

} // namespace zun
