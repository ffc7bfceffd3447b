#pragma once
// The chat and notice messages the client has shown, for the chat
// interfaces: each channel type keeps its latest 100 in a ring (line 0 the
// newest), every message has an id from one rising sequence, and the ids are
// walked in order. Messages come from server messages, the client's own
// notices and console echoes, and one minimenu action; each carries time
// prefixes for the player's timestamp mode and cached friend and ignore
// answers (see ChatMessage). The client owns one; it lives as long as the
// client and runs on the logic thread.
//
// Types come from the server: at most MAX_TYPES rings exist, and a message of
// a further type is dropped with a warning (docs/chat-history.md). A message
// that falls out of a full ring is reused for the new one (object and string
// storage), unless a caller still holds it; adding to a full ring allocates
// nothing.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/state/ChatHistoryHost.h"
#include "projects/etclient/state/ChatMessage.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zun {

class ChatHistory {
public:
    static constexpr int32_t RING_SIZE = 100;
    static constexpr size_t MAX_TYPES = 128;

    // The host answers the questions of ChatHistoryHost; it must outlive
    // the history. Null: the defaults.
    explicit ChatHistory(ChatHistoryHost* pHost = nullptr);
    ~ChatHistory();
    ChatHistory(const ChatHistory&) = delete;
    ChatHistory& operator=(const ChatHistory&) = delete;

    // The strings are copied. False when the message was dropped (a type
    // beyond MAX_TYPES).
    bool AddMessage(int32_t type, std::string_view sender, std::string_view text, std::string_view channelName);

    // Line 0 is the newest; an empty slot for an unknown type or a line
    // outside 0 to the count - 1.
    const vmk::shared_ptr<ChatMessage>& GetByTypeAndLine(int32_t type, int32_t line) const;
    vmk::shared_ptr<ChatMessage> GetById(int32_t id) const;
    int32_t GetTypeCount(int32_t type) const;
    // The id of the stored message added just before / after the given
    // one; -1 at either end and for an unknown id.
    int32_t GetPreviousId(int32_t id) const;
    int32_t GetNextId(int32_t id) const;

    void Clear();
    void InvalidateFriendChecks();
    void InvalidateNameListChecks();
    // Each stored message in id order: the sender and ":" when there is
    // one, the display text, a newline.
    vmk::string DumpText() const;

    int32_t GetChatTimestampMode() const { return m_pHost->GetChatTimestampMode(); }
    // Offers the mode to the option; accepted or not, every display text is
    // rebuilt.
    void SetChatTimestampMode(int32_t mode);

private:
    // Line l is slot (m_newest + l) % RING_SIZE: an add steps m_newest back
    // instead of shifting every line.
    struct Ring {
        std::array<vmk::shared_ptr<ChatMessage>, RING_SIZE> m_slots;
        int32_t m_newest = 0;
        int32_t m_count = 0;
    };
    using IdIndex = vmk::unordered_map<int32_t, vmk::shared_ptr<ChatMessage>>;

    void LinkNewest(ChatMessage& message);
    void Unlink(ChatMessage& message);

    ChatHistoryHost m_defaultHost;
    ChatHistoryHost* m_pHost;
    vmk::unordered_map<int32_t, vmk::unique_ptr<Ring>> m_types;
    IdIndex m_ids;
    ChatMessage* m_pOldest = nullptr;
    ChatMessage* m_pNewest = nullptr;
    int32_t m_listLength = 0;
    int32_t m_nextId = 0;
    ChatTimeStamps m_stamps;
    // Lookups that find nothing answer this.
    vmk::shared_ptr<ChatMessage> m_empty;
};

} // namespace zun
