#include "libs/tidemark/quorl3/client/social/SocialLists.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/vmk/WarningChannel.h"

namespace zun::tidemark {

namespace {

constinit WarningChannel g_socialWarnings{"social lists"};

} // namespace

WarningChannel& SocialLists::GetWarnings()
{
    return g_socialWarnings;
}

SocialLists::SocialLists(SocialListsHost& host, int32_t nameRule)
    : m_host(host)
    , m_nameRule(nameRule)
    , m_friends(nameRule)
    , m_ignores(nameRule)
{
}

PlayerName SocialLists::MakeName(std::string_view text) const
{
    return PlayerName(text, m_nameRule);
}

bool SocialLists::DecodeFriendList(CheckedPacket& payload, ErrorInfo& error)
{
    if (!m_friends.Decode(payload, error, m_host.NowMs(), m_host.GetConnectedWorld())) {
        return false;
    }
    m_loadState = LOAD_LOADED;
    m_host.InvalidateFriendFlags();
    return true;
}

bool SocialLists::DecodeIgnoreList(CheckedPacket& payload, ErrorInfo& error)
{
    return m_ignores.Decode(payload, error);
}

bool SocialLists::IsFriend(const PlayerName& name, bool onlyOnline) const
{
    if (!m_host.HasLocalPlayer()) {
        return false;
    }
    if (PlayerName::Equals(name, m_host.GetLocalPlayerName())) {
        return true;
    }
    const FriendEntry* pEntry = m_friends.FindFriend(name);
    if (pEntry == nullptr) {
        return false;
    }
    return !onlyOnline || pEntry->m_world != 0;
}

void SocialLists::AddFriend(std::string_view text)
{
    const PlayerName name = MakeName(text);
    if (text.empty() || !name.IsValid() || !m_host.HasLocalPlayer()) {
        return;
    }
    const int32_t count = m_friends.GetCount();
    if (count >= m_friends.GetCapacity() || (count >= FREE_FRIEND_LIMIT && !m_host.IsMember())) {
        ShowMessage("Your friend list is full. Max of 200 for free users, and 400 for members");
    } else if (PlayerName::Equals(name, m_host.GetLocalPlayerName())) {
        ShowMessage("You can't add yourself to your own friend list");
    } else if (m_friends.FindFriend(name) != nullptr) {
        ShowMessage(vmk::string(text) + " is already on your friend list");
    } else if (NameList::Contains(m_ignores, name)) {
        ShowMessage("Please remove " + vmk::string(text) + " from your ignore list first");
    } else {
        SendText(CLIENT_MESSAGE_ADD_FRIEND, text);
    }
}

void SocialLists::AddIgnore(std::string_view text)
{
    const PlayerName name = MakeName(text);
    if (text.empty() || !name.IsValid() || !m_host.HasLocalPlayer()) {
        return;
    }
    const int32_t count = m_ignores.GetCount();
    if (count >= m_ignores.GetCapacity() || (count >= FREE_IGNORE_LIMIT && !m_host.IsMember())) {
        ShowMessage("Your ignore list is full. Max of 100 for free users, and 400 for members");
    } else if (PlayerName::Equals(name, m_host.GetLocalPlayerName())) {
        ShowMessage("You can't add yourself to your own ignore list");
    } else if (NameList::Contains(m_ignores, name)) {
        ShowMessage(vmk::string(text) + " is already on your ignore list");
    } else if (m_friends.FindFriend(name) != nullptr) {
        ShowMessage("Please remove " + vmk::string(text) + " from your friend list first");
    } else {
        SendText(CLIENT_MESSAGE_ADD_IGNORE, text);
    }
}

void SocialLists::RemoveFriend(std::string_view text)
{
    const PlayerName name = MakeName(text);
    if (!name.IsValid()) {
        return;
    }
    if (FriendEntry* pEntry = m_friends.FindFriend(name)) {
        // The entry stays when the request cannot be sent, so that the list
        // does not part from the server's.
        Packet payload;
        if (!BuildText(CLIENT_MESSAGE_REMOVE_FRIEND, text, {}, payload)) {
            return;
        }
        m_friends.RemoveEntry(*pEntry);
        m_host.StampFriendListChange();
        Send(CLIENT_MESSAGE_REMOVE_FRIEND, payload);
    }
    m_host.InvalidateFriendFlags();
}

void SocialLists::RemoveIgnore(std::string_view text)
{
    const PlayerName name = MakeName(text);
    if (!name.IsValid()) {
        return;
    }
    if (IgnoreEntry* pEntry = m_ignores.FindIgnored(name)) {
        Packet payload;
        if (!BuildText(CLIENT_MESSAGE_REMOVE_IGNORE, text, {}, payload)) {
            return;
        }
        m_ignores.RemoveEntry(*pEntry);
        Send(CLIENT_MESSAGE_REMOVE_IGNORE, payload);
    }
    m_host.InvalidateIgnoreFlags();
}

void SocialLists::SetFriendRank(std::string_view text, int32_t rank)
{
    // The low 8 bits of -rank - 128, in unsigned arithmetic.
    const uint8_t rankByte = static_cast<uint8_t>(0u - static_cast<uint32_t>(rank) - 128u);
    SendText(CLIENT_MESSAGE_SET_FRIEND_RANK, text, std::span<const uint8_t>(&rankByte, 1));
}

bool SocialLists::BuildText(int32_t kind, std::string_view text, std::span<const uint8_t> extra, Packet& payload)
{
    // The code-page text is never longer than its UTF-8 bytes.
    payload.Resize(1 + text.size() + 1 + extra.size());
    payload.PutUInt8(0);
    payload.PutString(text);
    payload.PutBytes(extra);
    const uint64_t length = payload.GetPos() - 1;
    if (length > MAX_PAYLOAD_LENGTH) {
        // The length byte would wrap and the server lose the framing of
        // everything after; refused before the message takes a step of the
        // connection's cipher.
        g_socialWarnings.Warn("client message %d not sent: %llu bytes do not fit its length byte", kind,
                              static_cast<unsigned long long>(length));
        return false;
    }
    payload.GetData()[0] = static_cast<uint8_t>(length);
    return true;
}

void SocialLists::Send(int32_t kind, const Packet& payload)
{
    m_host.SendClientMessage(kind, std::span<const uint8_t>(payload.GetData(), payload.GetPos()));
}

void SocialLists::SendText(int32_t kind, std::string_view text, std::span<const uint8_t> extra)
{
    Packet payload;
    if (BuildText(kind, text, extra, payload)) {
        Send(kind, payload);
    }
}

void SocialLists::ShowLoginNotices()
{
    const auto nowSecond = static_cast<int32_t>(m_host.NowMs() / 1000);
    vmk::vector<LoginNotice>& notices = m_friends.GetPendingNotices();
    size_t kept = 0;
    for (size_t i = 0; i < notices.size(); ++i) {
        LoginNotice& notice = notices[i];
        // A cancelled notice stays until its time is past, then goes with
        // nothing shown, so that the list does not grow for the whole run.
        if (notice.m_second < nowSecond - NOTICE_DELAY_SECONDS) {
            if (!notice.m_cancelled && notice.m_world > 0) {
                m_host.AddMessage(CHAT_TYPE_LOGIN_NOTICE, "", notice.m_name.GetDisplayName() + " has logged in.");
            } else if (!notice.m_cancelled && notice.m_world == 0) {
                m_host.AddMessage(CHAT_TYPE_LOGIN_NOTICE, "", notice.m_name.GetDisplayName() + " has logged out.");
            }
            continue;
        }
        if (kept != i) {
            notices[kept] = std::move(notice);
        }
        ++kept;
    }
    notices.resize(kept);
}

void SocialLists::Reset()
{
    m_loadState = LOAD_NOT_LOADED;
    m_friends.Clear();
    m_ignores.Clear();
}

void SocialLists::ShowMessage(std::string_view text)
{
    m_host.AddMessage(CHAT_TYPE_SOCIAL_NOTICE, "", text);
}

} // namespace zun::tidemark
