#pragma once
// What the chat history asks of the client around it: the tick counter, the
// chat change stamp, the wall clock, the "ChatTimestampMode" game option,
// the friend and ignore lists and the friends-chat channel. The client (or a
// test) implements it; the defaults answer as a client with no lists, no
// channel and mode 0 would. Names are given with their crown tag removed.

#include <cstdint>
#include <ctime>
#include <string_view>

namespace zun {

class ChatHistoryHost {
public:
    virtual ~ChatHistoryHost() = default;

    // The client's tick counter (raised at the start of every tick).
    virtual int32_t GetTickCount() const { return 0; }
    // A message was added: the client copies its update counter into the
    // chat change stamp, from which the chat interface hooks run.
    virtual void OnChatChanged() {}
    // Seconds since the epoch.
    virtual time_t GetWallClock() const { return time(nullptr); }

    // The option "ChatTimestampMode": 0 none, 1 server (UTC), 2 local time.
    virtual int32_t GetChatTimestampMode() const { return 0; }
    // Offers a mode to the option; true when the option took it.
    virtual bool SetChatTimestampMode(int32_t mode)
    {
        (void)mode;
        return false;
    }

    // Whether the name is on the friend list (current or previous names).
    virtual bool IsFriend(std::string_view name) const
    {
        (void)name;
        return false;
    }
    // Whether the name is on the ignore list.
    virtual bool IsIgnored(std::string_view name) const
    {
        (void)name;
        return false;
    }
    // The name's rank in the client's friends-chat channel; 0 without a
    // channel or when the name is not a member.
    virtual int32_t GetFriendsChatRank(std::string_view name) const
    {
        (void)name;
        return 0;
    }
};

} // namespace zun
