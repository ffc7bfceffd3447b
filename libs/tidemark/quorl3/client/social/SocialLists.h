#pragma once
// The client's copy of the player's friend and ignore lists. The server
// sends them, and later changes, in two messages (friend list, kind 93;
// ignore list, kind 3) whose payloads the dispatcher hands to
// DecodeFriendList and DecodeIgnoreList. The social script operations read
// the lists and ask for changes through the requests here, which check the
// request locally and either tell the player why not in the chat box or
// send a client message; the server answers with a list update. While in
// game, friends who log in or out are announced in the chat a few seconds
// later (ShowLoginNotices, once per in-game cycle).
//
// Built by the client core when the configuration is applied and kept for
// the rest of the run. What it needs of the client (the clock, the local
// player, membership, the connected world, chat messages, the flag
// invalidations and sending) comes through a `SocialListsHost`.
//
// Logic thread only.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/client/social/FriendList.h"
#include "libs/tidemark/quorl3/client/social/IgnoreList.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zun {
class ErrorInfo;
class WarningChannel;
} // namespace zun

namespace zun::tidemark {

class SocialListsHost {
public:
    virtual ~SocialListsHost() = default;

    // The client's millisecond clock.
    virtual int64_t NowMs() const = 0;
    // False outside the game: the requests then do nothing.
    virtual bool HasLocalPlayer() const = 0;
    // The local player's name (invalid when it has no name record).
    virtual PlayerName GetLocalPlayerName() const = 0;
    // The client's membership value is 1.
    virtual bool IsMember() const = 0;
    virtual int32_t GetConnectedWorld() const = 0;
    // A chat message of a type.
    virtual void AddMessage(int32_t type, std::string_view sender, std::string_view text) = 0;
    virtual void InvalidateFriendFlags() {}
    virtual void InvalidateIgnoreFlags() {}
    virtual void StampFriendListChange() {}
    // Sends a client message of a kind whose size is one length byte:
    // `payload` starts with that byte. Dropped unless connected.
    virtual void SendClientMessage(int32_t kind, std::span<const uint8_t> payload) = 0;
};

class SocialLists {
public:
    static constexpr int32_t LOAD_NOT_LOADED = 0;
    static constexpr int32_t LOAD_PENDING = 1;
    static constexpr int32_t LOAD_LOADED = 2;

    static constexpr int32_t SERVER_MESSAGE_FRIEND_LIST = 93;
    static constexpr int32_t SERVER_MESSAGE_IGNORE_LIST = 3;

    static constexpr int32_t CLIENT_MESSAGE_ADD_FRIEND = 81;
    static constexpr int32_t CLIENT_MESSAGE_ADD_IGNORE = 43;
    static constexpr int32_t CLIENT_MESSAGE_REMOVE_FRIEND = 32;
    static constexpr int32_t CLIENT_MESSAGE_REMOVE_IGNORE = 86;
    static constexpr int32_t CLIENT_MESSAGE_SET_FRIEND_RANK = 72;
    // The one length byte of these messages.
    static constexpr size_t MAX_PAYLOAD_LENGTH = 255;

    static constexpr int32_t CHAT_TYPE_LOGIN_NOTICE = 5;
    static constexpr int32_t CHAT_TYPE_SOCIAL_NOTICE = 30;
    // A friend's change is announced once this many whole seconds passed.
    static constexpr int32_t NOTICE_DELAY_SECONDS = 5;

    static constexpr int32_t FREE_FRIEND_LIMIT = 200;
    static constexpr int32_t FREE_IGNORE_LIMIT = 100;

    // Warnings about requests that could not be sent.
    static WarningChannel& GetWarnings();

    // `nameRule` is the client configuration's name mode for these lists.
    SocialLists(SocialListsHost& host, int32_t nameRule);

    // Server message 93: the payload decoded into the friend list, the load
    // state 2 and the friend flags invalidated. On false (a cut message or
    // an invalid name, said in `error`) nothing changed.
    bool DecodeFriendList(zun::CheckedPacket& payload, ErrorInfo& error);
    // Server message 3, the same for the ignore list.
    bool DecodeIgnoreList(zun::CheckedPacket& payload, ErrorInfo& error);

    bool IsFriend(const PlayerName& name, bool onlyOnline) const;
    void AddFriend(std::string_view text);
    void AddIgnore(std::string_view text);
    void RemoveFriend(std::string_view text);
    void RemoveIgnore(std::string_view text);
    void SetFriendRank(std::string_view text, int32_t rank);
    // Once per in-game cycle: the notices old enough are shown and dropped.
    void ShowLoginNotices();
    // At login completion: not loaded, both lists empty. The custom orders,
    // the change counter and the pending notices stay.
    void Reset();
    // A social notice (chat type 30) with no sender.
    void ShowMessage(std::string_view text);

    int32_t GetLoadState() const { return m_loadState; }
    // Server message 73 sets LOAD_PENDING.
    void SetLoadState(int32_t state) { m_loadState = state; }
    int32_t GetNameRule() const { return m_nameRule; }
    FriendList& GetFriendList() { return m_friends; }
    const FriendList& GetFriendList() const { return m_friends; }
    IgnoreList& GetIgnoreList() { return m_ignores; }
    const IgnoreList& GetIgnoreList() const { return m_ignores; }

private:
    PlayerName MakeName(std::string_view text) const;
    // The length byte, the text and `extra` bytes; false (and a warning)
    // when they would not fit the length byte.
    static bool BuildText(int32_t kind, std::string_view text, std::span<const uint8_t> extra, Packet& payload);
    void Send(int32_t kind, const Packet& payload);
    void SendText(int32_t kind, std::string_view text, std::span<const uint8_t> extra = {});

    SocialListsHost& m_host;
    int32_t m_nameRule;
    FriendList m_friends;
    IgnoreList m_ignores;
    int32_t m_loadState = LOAD_NOT_LOADED;
};

} // namespace zun::tidemark
