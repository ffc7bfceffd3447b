#pragma once
// One message of the chat history: what the chat shows of it, who sent it,
// when it arrived, and two cached answers (is the sender a friend, is the
// sender ignored). Held by shared pointer between its type's ring and the id
// index of ChatHistory, which links it into its id-ordered list and reuses
// the object (and its strings' storage) when the message falls out of its
// ring and nothing else holds it. Logic thread.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <ctime>
#include <string_view>

namespace zun {

class ChatHistoryHost;

// The last minute formatted, with its two prefixes ("[HH:MM]" and the
// terminator), kept by the history.
struct ChatTimeStamps {
    bool m_valid = false;
    time_t m_minute = 0;
    char m_localTime[8] = {};
    char m_utcTime[8] = {};
};

class ChatMessage {
public:
    static constexpr int32_t CHECK_UNKNOWN = 0;
    static constexpr int32_t CHECK_YES = 1;
    static constexpr int32_t CHECK_NO = 2;

    int32_t GetId() const { return m_id; }
    int32_t GetArrivalCycle() const { return m_arrivalCycle; }
    int32_t GetType() const { return m_type; }
    // The sender as given, crown tag and all; may be empty.
    const vmk::string& GetSender() const { return m_sender; }
    // The sender without its crown tag; empty when there is no sender.
    const vmk::string& GetSenderName() const { return m_senderName; }
    const vmk::string& GetChannelName() const { return m_channelName; }
    const vmk::string& GetPlainText() const { return m_plainText; }
    // The plain text, or the time prefix of the mode, a blank and the text.
    const vmk::string& GetDisplayText() const { return m_displayText; }
    int32_t GetFriendsChatRank() const { return m_friendsChatRank; }
    std::string_view GetLocalTimePrefix() const { return m_localTime; }
    std::string_view GetUtcTimePrefix() const { return m_utcTime; }

    // The UTC prefix in mode 1, the local one in mode 2, empty otherwise.
    std::string_view GetTimestampText() const;
    // Cached until the checks are invalidated.
    bool IsFromFriend();
    bool IsFromListedName();

    void RebuildDisplayText();

private:
    friend class ChatHistory;

    void Set(int32_t id, int32_t type, std::string_view sender, std::string_view channelName,
             std::string_view text, ChatTimeStamps& stamps);
    void ResolveSenderName();
    void StampTimes(ChatTimeStamps& stamps);

    // The id-ordered list of the history (intrusive: no node to allocate).
    ChatMessage* m_pOlder = nullptr;
    ChatMessage* m_pNewer = nullptr;
    ChatHistoryHost* m_pHost = nullptr;
    int32_t m_id = -1;
    int32_t m_arrivalCycle = 0;
    // "[HH:MM]": at most 7 characters and the terminator.
    char m_localTime[8] = {};
    char m_utcTime[8] = {};
    int32_t m_type = 0;
    vmk::string m_sender;
    vmk::string m_senderName;
    vmk::string m_channelName;
    vmk::string m_displayText;
    vmk::string m_plainText;
    int32_t m_friendsChatRank = 0;
    int32_t m_friendCheck = CHECK_UNKNOWN;
    int32_t m_ignoreCheck = CHECK_UNKNOWN;
};

} // namespace zun
