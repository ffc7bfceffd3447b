#include "projects/etclient/state/ChatHistory.h"

#include "libs/game/kestrel5/compression/huffman/ChatTextLog.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <algorithm>

namespace zun {

ChatHistory::ChatHistory(ChatHistoryHost* pHost) : m_pHost(pHost != nullptr ? pHost : &m_defaultHost) {}

ChatHistory::~ChatHistory()
{
    Clear();
}

bool ChatHistory::AddMessage(int32_t type, std::string_view sender, std::string_view text,
                             std::string_view channelName)
{
    auto found = m_types.find(type);
    if (found == m_types.end()) {
        if (m_types.size() >= MAX_TYPES) {
            game::ChatTextLogWarning("A chat message of type %d was dropped: the history keeps %zu types.", type,
                                     MAX_TYPES);
            return false;
        }
        found = m_types.emplace(type, vmk::make_unique<Ring>()).first;
    }
    Ring& ring = *found->second;

    // The new line 0 is the slot of the oldest line when the ring is full.
    ring.m_newest = (ring.m_newest + RING_SIZE - 1) % RING_SIZE;
    vmk::shared_ptr<ChatMessage> evicted = std::move(ring.m_slots[ring.m_newest]);

    vmk::shared_ptr<ChatMessage> message;
    IdIndex::node_type indexNode;
    if (evicted != nullptr) {
        // The id index's entry is its only other holder unless a caller kept
        // it: then it stays as it is and a new message is made.
        indexNode = m_ids.extract(evicted->m_id);
        Unlink(*evicted);
        if (evicted.use_count() == 1 + (indexNode.empty() ? 0 : 1)) {
            message = std::move(evicted);
        } else {
            evicted = nullptr;
            indexNode = IdIndex::node_type();
        }
    }
    if (message == nullptr) {
        message = vmk::make_shared<ChatMessage>();
        message->m_pHost = m_pHost;
    }
    message->Set(m_nextId++, type, sender, channelName, text, m_stamps);
    LinkNewest(*message);
    ring.m_slots[ring.m_newest] = message;
    ring.m_count = std::min(ring.m_count + 1, RING_SIZE);

    if (!indexNode.empty()) {
        // The node of the evicted id carries the new one: no allocation.
        indexNode.key() = message->m_id;
        indexNode.mapped() = std::move(message);
        m_ids.insert(std::move(indexNode));
    } else {
        m_ids.insert_or_assign(message->m_id, std::move(message));
    }
    m_pHost->OnChatChanged();
    return true;
}

const vmk::shared_ptr<ChatMessage>& ChatHistory::GetByTypeAndLine(int32_t type, int32_t line) const
{
    const auto found = m_types.find(type);
    if (found == m_types.end() || line < 0 || line >= found->second->m_count) {
        return m_empty;
    }
    const Ring& ring = *found->second;
    return ring.m_slots[(ring.m_newest + line) % RING_SIZE];
}

vmk::shared_ptr<ChatMessage> ChatHistory::GetById(int32_t id) const
{
    const auto found = m_ids.find(id);
    return found != m_ids.end() ? found->second : nullptr;
}

int32_t ChatHistory::GetTypeCount(int32_t type) const
{
    const auto found = m_types.find(type);
    return found != m_types.end() ? found->second->m_count : 0;
}

int32_t ChatHistory::GetPreviousId(int32_t id) const
{
    const auto found = m_ids.find(id);
    if (found == m_ids.end() || found->second->m_pOlder == nullptr) {
        return -1;
    }
    return found->second->m_pOlder->m_id;
}

int32_t ChatHistory::GetNextId(int32_t id) const
{
    const auto found = m_ids.find(id);
    if (found == m_ids.end() || found->second->m_pNewer == nullptr) {
        return -1;
    }
    return found->second->m_pNewer->m_id;
}

void ChatHistory::Clear()
{
    // Unlinked first: a message a caller still holds must not point into
    // the list afterwards.
    for (ChatMessage* pMessage = m_pOldest; pMessage != nullptr;) {
        ChatMessage* pNewer = pMessage->m_pNewer;
        pMessage->m_pOlder = nullptr;
        pMessage->m_pNewer = nullptr;
        pMessage = pNewer;
    }
    m_pOldest = nullptr;
    m_pNewest = nullptr;
    m_listLength = 0;
    m_types.clear();
    m_ids.clear();
    m_nextId = 0;
}

void ChatHistory::InvalidateFriendChecks()
{
    for (ChatMessage* pMessage = m_pOldest; pMessage != nullptr; pMessage = pMessage->m_pNewer) {
        pMessage->m_friendCheck = ChatMessage::CHECK_UNKNOWN;
    }
}

void ChatHistory::InvalidateNameListChecks()
{
    for (ChatMessage* pMessage = m_pOldest; pMessage != nullptr; pMessage = pMessage->m_pNewer) {
        pMessage->m_ignoreCheck = ChatMessage::CHECK_UNKNOWN;
    }
}

vmk::string ChatHistory::DumpText() const
{
    vmk::string text;
    for (const ChatMessage* pMessage = m_pOldest; pMessage != nullptr; pMessage = pMessage->m_pNewer) {
        if (!pMessage->m_sender.empty()) {
            text += pMessage->m_sender;
            text += ':';
        }
        text += pMessage->m_displayText;
        text += '\n';
    }
    return text;
}

void ChatHistory::SetChatTimestampMode(int32_t mode)
{
    m_pHost->SetChatTimestampMode(mode);
    for (ChatMessage* pMessage = m_pOldest; pMessage != nullptr; pMessage = pMessage->m_pNewer) {
        pMessage->RebuildDisplayText();
    }
}

void ChatHistory::LinkNewest(ChatMessage& message)
{
    message.m_pOlder = m_pNewest;
    message.m_pNewer = nullptr;
    if (m_pNewest != nullptr) {
        m_pNewest->m_pNewer = &message;
    } else {
        m_pOldest = &message;
    }
    m_pNewest = &message;
    ++m_listLength;
}

void ChatHistory::Unlink(ChatMessage& message)
{
    (message.m_pOlder != nullptr ? message.m_pOlder->m_pNewer : m_pOldest) = message.m_pNewer;
    (message.m_pNewer != nullptr ? message.m_pNewer->m_pOlder : m_pNewest) = message.m_pOlder;
    message.m_pOlder = nullptr;
    message.m_pNewer = nullptr;
    --m_listLength;
}

} // namespace zun
