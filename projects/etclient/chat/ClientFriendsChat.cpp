// The friends-chat channel's messages: the whole channel (kind 85) and one
// member (kind 36). The channel decodes them itself (FriendsChat); here the
// chat area creates and drops it and stamps the change for the scripts.

#include "projects/etclient/chat/ChatHost.h"
#include "projects/etclient/chat/ClientChat.h"

namespace zun {

const char* ClientChat::HandleFriendsChatChannel(tidemark::CheckedPacket& p)
{
    if (p.GetSize() == 0) {
        SetFriendsChat(nullptr);
    } else {
        if (m_pFriendsChat == nullptr) {
            SetFriendsChat(vmk::make_shared<FriendsChat>(
                FriendsChat::CLIENT_CAPACITY,
                [this] { return tidemark::PlayerName(m_host.GetLocalPlayerName(), m_nameMode); }, m_nameMode));
        }
        if (!m_pFriendsChat->DecodeChannel(p)) {
            return "payload ends early";
        }
    }
    m_friendsChatStamp = m_host.GetTickCount();
    m_friendsChatChanged = true;
    return nullptr;
}

const char* ClientChat::HandleFriendsChatMemberUpdate(tidemark::CheckedPacket& p)
{
    if (m_pFriendsChat != nullptr && !m_pFriendsChat->DecodeMemberUpdate(p)) {
        return "payload ends early";
    }
    m_friendsChatStamp = m_host.GetTickCount();
    m_friendsChatChanged = true;
    return nullptr;
}

} // namespace zun
