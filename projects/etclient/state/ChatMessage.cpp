#include "projects/etclient/state/ChatMessage.h"

#include "libs/tidemark/sv2lib/constants/ChatCrownType.h"
#include "projects/etclient/state/ChatHistoryHost.h"

#include <cstring>
#include <ctime>

namespace zun {

void ChatMessage::Set(int32_t id, int32_t type, std::string_view sender, std::string_view channelName,
                      std::string_view text, ChatTimeStamps& stamps)
{
    m_id = id;
    m_arrivalCycle = m_pHost->GetTickCount();
    m_type = type;
    m_sender.assign(sender);
    ResolveSenderName();
    m_channelName.assign(channelName);
    m_plainText.assign(text);
    m_friendCheck = CHECK_UNKNOWN;
    m_ignoreCheck = CHECK_UNKNOWN;
    StampTimes(stamps);
    RebuildDisplayText();
    m_friendsChatRank = m_senderName.empty() ? 0 : m_pHost->GetFriendsChatRank(m_senderName);
}

void ChatMessage::ResolveSenderName()
{
    if (m_sender.empty()) {
        m_senderName.clear();
        return;
    }
    m_senderName.assign(tidemark::ChatCrownType::StripImageTag(m_sender));
}

void ChatMessage::StampTimes(ChatTimeStamps& stamps)
{
    const time_t now = m_pHost->GetWallClock();
    // Messages of one minute share their prefixes: formatting (and the time
    // zone look-up under it) is the larger part of an add, and a burst of
    // chat comes within a minute. A change of the zone shows from the next
    // minute on.
    const time_t minute = now >= 0 ? now / 60 : -((-now + 59) / 60);
    if (!stamps.m_valid || minute != stamps.m_minute) {
        tm parts{};
        if (localtime_r(&now, &parts) == nullptr ||
            strftime(stamps.m_localTime, sizeof(stamps.m_localTime), "[%R]", &parts) == 0) {
            stamps.m_localTime[0] = '\0';
        }
        if (gmtime_r(&now, &parts) == nullptr ||
            strftime(stamps.m_utcTime, sizeof(stamps.m_utcTime), "[%R]", &parts) == 0) {
            stamps.m_utcTime[0] = '\0';
        }
        stamps.m_minute = minute;
        stamps.m_valid = true;
    }
    memcpy(m_localTime, stamps.m_localTime, sizeof(m_localTime));
    memcpy(m_utcTime, stamps.m_utcTime, sizeof(m_utcTime));
}

std::string_view ChatMessage::GetTimestampText() const
{
    switch (m_pHost->GetChatTimestampMode()) {
    case 1:
        return m_utcTime;
    case 2:
        return m_localTime;
    default:
        return {};
    }
}

void ChatMessage::RebuildDisplayText()
{
    const std::string_view prefix = GetTimestampText();
    if (prefix.empty()) {
        m_displayText.assign(m_plainText);
        return;
    }
    // Assigned in place, so a reused message keeps its storage.
    m_displayText.assign(prefix);
    m_displayText.push_back(' ');
    m_displayText.append(m_plainText);
}

bool ChatMessage::IsFromFriend()
{
    if (m_friendCheck == CHECK_UNKNOWN) {
        m_friendCheck = !m_senderName.empty() && m_pHost->IsFriend(m_senderName) ? CHECK_YES : CHECK_NO;
    }
    return m_friendCheck == CHECK_YES;
}

bool ChatMessage::IsFromListedName()
{
    if (m_ignoreCheck == CHECK_UNKNOWN) {
        m_ignoreCheck = !m_senderName.empty() && m_pHost->IsIgnored(m_senderName) ? CHECK_YES : CHECK_NO;
    }
    return m_ignoreCheck == CHECK_YES;
}

} // namespace zun
