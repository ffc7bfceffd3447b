// The friends-chat channel's messages: the whole channel (kind 85) and one
// member (kind 36). The channel decodes them itself (FriendsChat); here the
// client creates and drops it and stamps the change for the scripts.

#include "projects/etclient/Client.h"

namespace zun {

const char* Client::HandleFriendsChatChannel(tidemark::CheckedPacket& p)
{
    if (p.GetSize() == 0) {
        SetFriendsChat(nullptr);
    } else {
        if (m_pFriendsChat == nullptr) {
            SetFriendsChat(vmk::make_shared<FriendsChat>(
                FriendsChat::CLIENT_CAPACITY,
                [this] { return tidemark::PlayerName(GetLocalPlayerName(), m_nameMode); }, m_nameMode));
        }
        if (!m_pFriendsChat->DecodeChannel(p)) {
            return "payload ends early";
        }
    }
    m_friendsChatStamp = m_tickCount;
    m_friendsChatChanged = true;
    return nullptr;
}

const char* Client::HandleFriendsChatMemberUpdate(tidemark::CheckedPacket& p)
{
    if (m_pFriendsChat != nullptr && !m_pFriendsChat->DecodeMemberUpdate(p)) {
        return "payload ends early";
    }
    m_friendsChatStamp = m_tickCount;
    m_friendsChatChanged = true;
    return nullptr;
}

} // namespace zun
