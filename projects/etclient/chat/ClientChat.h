#pragma once
// The client's chat and social-lists area: the chat history, the friend and
// ignore lists, the friends-chat channel, the ids of recent player messages
// (repeats are dropped), the chat filters, what public chat the players'
// messages may show, and the change stamps that the chat interfaces' hooks
// follow. The server's chat, list and friends-chat messages change them;
// what lies beyond (clocks, options, console, codec, seams, local player,
// connection) the area reaches through its host.
//
// Owned by the client for its whole life, on the logic thread only: the
// server message dispatch calls the handlers, the player information
// decoder reads the public-chat settings, scripts and the chat interfaces
// read the history and the lists, and the login empties them.

#include "libs/tidemark/quorl3/client/social/SocialLists.h"
#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/chat/FriendsChat.h"
#include "projects/etclient/state/ChatHistory.h"
#include "projects/etclient/state/ChatHistoryHost.h"

#include <cstdint>
#include <string_view>

namespace zun {

class ChatHost;

class ClientChat {
public:
    // Chat messages of this type are also printed on the console, as its
    // information kind.
    static constexpr int32_t CHAT_TYPE_CONSOLE = 99;
    static constexpr int32_t CONSOLE_KIND_INFO = 2;
    static constexpr int32_t CHAT_TYPE_PRIVATE = 3;
    static constexpr int32_t CHAT_TYPE_PRIVATE_ECHO = 6;
    static constexpr int32_t CHAT_TYPE_PRIVATE_MODERATOR = 7;
    static constexpr int32_t CHAT_TYPE_FRIENDS_CHAT = 9;
    static constexpr int32_t CHAT_TYPE_CLAN = 41;
    static constexpr int32_t CHAT_TYPE_CLAN_SYSTEM = 43;
    static constexpr int32_t CHAT_TYPE_GUEST_CLAN = 44;
    static constexpr int32_t CHAT_TYPE_GUEST_CLAN_SYSTEM = 46;
    // The three clan slots, then the guest slot.
    static constexpr int32_t CLAN_SLOT_COUNT = 3;
    static constexpr int32_t GUEST_CLAN_SLOT = 3;

    // The ids of the last 100 player messages (high part << 32 | low part),
    // shared by kinds 37, 39, 58 and 16: a message whose id is here is a
    // repeat.
    struct RecentMessageIds {
        static constexpr int32_t SIZE = 100;
        uint64_t m_ids[SIZE] = {};
        int32_t m_next = 0;
        // Slots written so far: an unwritten slot holds no id.
        int32_t m_count = 0;
        bool Contains(uint64_t id) const;
        void Add(uint64_t id);
    };

    explicit ClientChat(ChatHost& host);
    ~ClientChat();
    ClientChat(const ClientChat&) = delete;
    ClientChat& operator=(const ClientChat&) = delete;

    // The slot a clan message's first byte selects (bit 7: the guest slot,
    // else the byte), -1 for a byte that names no slot.
    static int32_t GetClanSlot(int32_t slotByte);

    // Adds a chat message with an empty channel name.
    void AddMessage(int32_t type, std::string_view sender, std::string_view text);
    // The cached friend markers of the players and the chat history's
    // friend checks are computed afresh.
    void InvalidateFriendFlags();
    // The chat history's ignore checks are computed afresh.
    void InvalidateIgnoreFlags();
    // Whether the name (built with the name mode) is on the ignore list.
    bool IsIgnoredName(std::string_view name) const;

    // Kinds 93, 3 and 73. A list the decoder refuses stays as it was; the
    // decoder's text is the warning's reason.
    void HandleUpdateFriendList(tidemark::CheckedPacket& p);
    void HandleUpdateIgnoreList(tidemark::CheckedPacket& p);
    void HandleSetFriendListState();
    // The server's chat kinds (37, 39, 58, 16, 82, 48, 75, 79, 74): null, or
    // why the message was dropped (a short payload, a crown outside 0 to 8,
    // a clan byte without bit 7 above 2, a text the codec cannot read).
    // Repeats, ignored senders and chat in the restricted area are dropped
    // without a reason.
    const char* HandlePrivateMessage(tidemark::CheckedPacket& p);
    const char* HandleFriendsChatMessage(tidemark::CheckedPacket& p);
    const char* HandleClanChannelMessage(tidemark::CheckedPacket& p);
    const char* HandleClanChannelSystemMessage(tidemark::CheckedPacket& p);
    const char* HandlePrivateMessageEcho(tidemark::CheckedPacket& p);
    const char* HandleGameMessage(tidemark::CheckedPacket& p);
    const char* HandleSetChatFilters(tidemark::CheckedPacket& p);
    const char* HandleSetChatFilter2(tidemark::CheckedPacket& p);
    const char* HandleSetPlayerOption(tidemark::CheckedPacket& p);
    // Kind 85: an empty payload leaves the channel; otherwise the channel
    // (created when there is none) decodes it. Kind 36: a member update for
    // the channel, when there is one. Null, or why the message was dropped.
    const char* HandleFriendsChatChannel(tidemark::CheckedPacket& p);
    const char* HandleFriendsChatMemberUpdate(tidemark::CheckedPacket& p);

    ChatHistory& GetChatHistory() { return m_chatHistory; }
    const ChatHistory& GetChatHistory() const { return m_chatHistory; }
    tidemark::SocialLists& GetSocialLists() { return *m_pSocialLists; }
    const tidemark::SocialLists& GetSocialLists() const { return *m_pSocialLists; }
    // The name-normalisation mode for names from messages (the game-mode
    // value of the configuration). Setting it builds the lists again,
    // empty, with that mode.
    int32_t GetNameMode() const { return m_nameMode; }
    void SetNameMode(int32_t mode);
    // The lists built again, empty, with the current mode (shutdown).
    void RebuildSocialLists();
    // The friends-chat channel, or null; replacing it lets the previous one
    // go when nothing else holds it.
    FriendsChat* GetFriendsChat() const { return m_pFriendsChat.get(); }
    void SetFriendsChat(vmk::shared_ptr<FriendsChat> pChannel);
    // The tick count at the last friends-chat message; the flag that every
    // friends-chat message sets (the in-game tick re-sorts the member list
    // and clears it).
    int32_t GetFriendsChatStamp() const { return m_friendsChatStamp; }
    bool IsFriendsChatChanged() const { return m_friendsChatChanged; }
    void ClearFriendsChatChanged() { m_friendsChatChanged = false; }
    const RecentMessageIds& GetRecentMessageIds() const { return m_recentMessageIds; }
    // Chat filters 1, 2 and 3 (`index` 0 to 2).
    int32_t GetChatFilter(int32_t index) const { return m_chatFilters[index]; }
    void SetChatFilter(int32_t index, int32_t value) { m_chatFilters[index] = value; }
    // The tick count at the last chat message and at the last change of
    // the friend or ignore list.
    int32_t GetChatStamp() const { return m_chatStamp; }
    int32_t GetFriendListStamp() const { return m_friendListStamp; }
    void StampFriendListChange();
    // Other players' public chat is taken only while this is 0.
    int32_t GetPublicChatSuppression() const { return m_publicChatSuppression; }
    void SetPublicChatSuppression(int32_t value) { m_publicChatSuppression = value; }
    // Lower-case; a filterable chat without it is marked filtered. Empty
    // filters nothing.
    const vmk::string& GetChatFilterText() const { return m_chatFilterText; }
    void SetChatFilterText(std::string_view text) { m_chatFilterText = vmk::string(text); }
    // In the restricted area no private or friends-chat message is taken,
    // and the next login empties the history.
    bool IsInChatRestrictedArea() const { return m_inChatRestrictedArea; }
    void SetInChatRestrictedArea(bool restricted) { m_inChatRestrictedArea = restricted; }

    // Everything but the name mode back to its state at construction (a
    // harness that reuses one client between inputs).
    void Reset();

private:
    // The area's answers to its chat history and its lists.
    class HistoryHost final : public ChatHistoryHost {
    public:
        explicit HistoryHost(ClientChat& chat) : m_chat(chat) {}
        int32_t GetTickCount() const override;
        void OnChatChanged() override;
        int32_t GetChatTimestampMode() const override;
        bool SetChatTimestampMode(int32_t mode) override;
        bool IsFriend(std::string_view name) const override;
        bool IsIgnored(std::string_view name) const override;
        int32_t GetFriendsChatRank(std::string_view name) const override;

    private:
        ClientChat& m_chat;
    };
    class SocialHost final : public tidemark::SocialListsHost {
    public:
        explicit SocialHost(ClientChat& chat) : m_chat(chat) {}
        int64_t NowMs() const override;
        bool HasLocalPlayer() const override;
        tidemark::PlayerName GetLocalPlayerName() const override;
        bool IsMember() const override;
        int32_t GetConnectedWorld() const override;
        void AddMessage(int32_t type, std::string_view sender, std::string_view text) override;
        void InvalidateFriendFlags() override;
        void InvalidateIgnoreFlags() override;
        void StampFriendListChange() override;
        void SendClientMessage(int32_t kind, std::span<const uint8_t> payload) override;

    private:
        ClientChat& m_chat;
    };

    // The clan byte of kinds 58 and 16 as a slot (the guest slot for bit
    // 7); false for a byte that names no slot.
    static bool ReadClanSlot(tidemark::CheckedPacket& p, int32_t& slot);
    // Reads a compressed chat text; `escape` escapes its tags, `fixCase`
    // fixes its letter case. False when the codec cannot read it.
    bool ReadChatText(tidemark::CheckedPacket& p, vmk::string& text, bool escape, bool fixCase) const;

    ChatHost& m_host;
    HistoryHost m_historyHost{*this};
    ChatHistory m_chatHistory{&m_historyHost};
    SocialHost m_socialHost{*this};
    int32_t m_nameMode = 0;
    vmk::unique_ptr<tidemark::SocialLists> m_pSocialLists;
    vmk::shared_ptr<FriendsChat> m_pFriendsChat;
    int32_t m_friendsChatStamp = 0;
    bool m_friendsChatChanged = false;
    RecentMessageIds m_recentMessageIds;
    int32_t m_chatFilters[3] = {};
    int32_t m_chatStamp = 0;
    int32_t m_friendListStamp = 0;
    int32_t m_publicChatSuppression = 0;
    vmk::string m_chatFilterText;
    bool m_inChatRestrictedArea = false;
};

} // namespace zun
