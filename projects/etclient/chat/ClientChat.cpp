// The chat and social-lists area: what its chat history and lists ask of
// it, chat messages, and the server's chat and social-list messages.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/core/StringTools.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/sv2lib/constants/ChatCrownType.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/game/kestrel5/compression/huffman/Huffman.h"
#include "projects/etclient/ConsoleService.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/chat/ChatHost.h"
#include "projects/etclient/chat/ClientChat.h"
#include "projects/etclient/drawing/FontService.h"
#include "projects/etclient/entities/EntityService.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "projects/etclient/state/ChatSentenceCase.h"

namespace zun {

namespace {

constexpr std::string_view CHAT_TIMESTAMP_OPTION = "ChatTimestampMode";
// Bit 7 of a clan message's slot byte names the guest slot.
constexpr uint32_t CHAT_CLAN_GUEST_BIT = 0x80;

} // namespace

// ---- The area's answers to its chat history ----

int32_t ClientChat::HistoryHost::GetTickCount() const
{
    return m_chat.m_host.GetTickCount();
}

void ClientChat::HistoryHost::OnChatChanged()
{
    m_chat.m_chatStamp = m_chat.m_host.GetTickCount();
}

int32_t ClientChat::HistoryHost::GetChatTimestampMode() const
{
    const OptionStoreService* pOptions = m_chat.m_host.GetGameOptions();
    return pOptions != nullptr ? pOptions->GetValue(CHAT_TIMESTAMP_OPTION, 0) : 0;
}

bool ClientChat::HistoryHost::SetChatTimestampMode(int32_t mode)
{
    OptionStoreService* pOptions = m_chat.m_host.GetGameOptions();
    return pOptions != nullptr && pOptions->SetValue(CHAT_TIMESTAMP_OPTION, mode);
}

bool ClientChat::HistoryHost::IsFriend(std::string_view name) const
{
    const tidemark::SocialLists& lists = m_chat.GetSocialLists();
    return tidemark::NameList::Contains(lists.GetFriendList(), tidemark::PlayerName(name, m_chat.m_nameMode));
}

bool ClientChat::HistoryHost::IsIgnored(std::string_view name) const
{
    return m_chat.IsIgnoredName(name);
}

int32_t ClientChat::HistoryHost::GetFriendsChatRank(std::string_view name) const
{
    const FriendsChat* pChannel = m_chat.GetFriendsChat();
    if (pChannel == nullptr) {
        return 0;
    }
    const FriendsChatMember* pMember = pChannel->FindMember(tidemark::PlayerName(name, m_chat.m_nameMode));
    return pMember != nullptr ? pMember->m_rank : 0;
}

// ---- The area's answers to its friend and ignore lists ----

int64_t ClientChat::SocialHost::NowMs() const
{
    return m_chat.m_host.NowMs();
}

bool ClientChat::SocialHost::HasLocalPlayer() const
{
    return m_chat.m_host.HasLocalPlayer();
}

tidemark::PlayerName ClientChat::SocialHost::GetLocalPlayerName() const
{
    return tidemark::PlayerName(m_chat.m_host.GetLocalPlayerName(), m_chat.m_nameMode);
}

bool ClientChat::SocialHost::IsMember() const
{
    return m_chat.m_host.IsMember();
}

int32_t ClientChat::SocialHost::GetConnectedWorld() const
{
    return m_chat.m_host.GetConnectedWorld();
}

void ClientChat::SocialHost::AddMessage(int32_t type, std::string_view sender, std::string_view text)
{
    m_chat.AddMessage(type, sender, text);
}

void ClientChat::SocialHost::InvalidateFriendFlags()
{
    m_chat.InvalidateFriendFlags();
}

void ClientChat::SocialHost::InvalidateIgnoreFlags()
{
    m_chat.InvalidateIgnoreFlags();
}

void ClientChat::SocialHost::StampFriendListChange()
{
    m_chat.StampFriendListChange();
}

void ClientChat::SocialHost::SendClientMessage(int32_t kind, std::span<const uint8_t> payload)
{
    m_chat.m_host.SendClientMessage(kind, payload);
}

// ---- The area ----

ClientChat::ClientChat(ChatHost& host)
    : m_host(host), m_pSocialLists(vmk::make_unique<tidemark::SocialLists>(m_socialHost, m_nameMode))
{
}

ClientChat::~ClientChat() = default;

int32_t ClientChat::GetClanSlot(int32_t slotByte)
{
    if ((static_cast<uint32_t>(slotByte) & CHAT_CLAN_GUEST_BIT) != 0) {
        return GUEST_CLAN_SLOT;
    }
    // The messages carry no check of their own: a slot beyond the three
    // would reach past them.
    return slotByte >= 0 && slotByte < CLAN_SLOT_COUNT ? slotByte : -1;
}

void ClientChat::SetNameMode(int32_t mode)
{
    m_nameMode = mode;
    RebuildSocialLists();
}

void ClientChat::RebuildSocialLists()
{
    // Built before the old lists go, so that a failure keeps them.
    vmk::unique_ptr<tidemark::SocialLists> pSocialLists =
        vmk::make_unique<tidemark::SocialLists>(m_socialHost, m_nameMode);
    m_pSocialLists.swap(pSocialLists);
}

void ClientChat::SetFriendsChat(vmk::shared_ptr<FriendsChat> pChannel)
{
    m_pFriendsChat = std::move(pChannel);
}

void ClientChat::StampFriendListChange()
{
    m_friendListStamp = m_host.GetTickCount();
}

void ClientChat::Reset()
{
    m_chatHistory.Clear();
    m_pSocialLists->Reset();
    m_pFriendsChat = nullptr;
    m_friendsChatStamp = 0;
    m_friendsChatChanged = false;
    m_recentMessageIds = {};
    for (int32_t& filter : m_chatFilters) {
        filter = 0;
    }
    m_chatStamp = 0;
    m_friendListStamp = 0;
    m_publicChatSuppression = 0;
    m_chatFilterText.clear();
    m_inChatRestrictedArea = false;
}

// ---- Chat messages and the lists ----

void ClientChat::AddMessage(int32_t type, std::string_view sender, std::string_view text)
{
    ConsoleService* pConsole = m_host.GetConsole();
    if (type == CHAT_TYPE_CONSOLE && pConsole != nullptr) {
        pConsole->Print(CONSOLE_KIND_INFO, text);
    }
    m_chatHistory.AddMessage(type, sender, text, {});
}

void ClientChat::InvalidateFriendFlags()
{
    m_host.InvalidatePlayerFriendMarks();
    m_chatHistory.InvalidateFriendChecks();
    if (m_pFriendsChat != nullptr) {
        m_pFriendsChat->ClearFriendChecks();
    }
}

void ClientChat::InvalidateIgnoreFlags()
{
    m_chatHistory.InvalidateNameListChecks();
    if (m_pFriendsChat != nullptr) {
        m_pFriendsChat->ClearIgnoreChecks();
    }
}

void ClientChat::HandleUpdateFriendList(tidemark::CheckedPacket& p)
{
    ErrorInfo error;
    if (!m_pSocialLists->DecodeFriendList(p, error)) {
        WarnBadServerMessage(static_cast<int32_t>(ServerMessageKind::UpdateFriendList), p,
                             error.GetMessage().c_str());
        return;
    }
    StampFriendListChange();
}

void ClientChat::HandleUpdateIgnoreList(tidemark::CheckedPacket& p)
{
    ErrorInfo error;
    if (!m_pSocialLists->DecodeIgnoreList(p, error)) {
        WarnBadServerMessage(static_cast<int32_t>(ServerMessageKind::UpdateIgnoreList), p,
                             error.GetMessage().c_str());
        return;
    }
    InvalidateIgnoreFlags();
    StampFriendListChange();
}

void ClientChat::HandleSetFriendListState()
{
    m_pSocialLists->SetLoadState(tidemark::SocialLists::LOAD_PENDING);
    StampFriendListChange();
}

// ---- The server's chat messages ----

bool ClientChat::RecentMessageIds::Contains(uint64_t id) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_ids[i] == id) {
            return true;
        }
    }
    return false;
}

void ClientChat::RecentMessageIds::Add(uint64_t id)
{
    m_ids[m_next] = id;
    m_next = (m_next + 1) % SIZE;
    if (m_count < SIZE) {
        ++m_count;
    }
}

bool ClientChat::IsIgnoredName(std::string_view name) const
{
    return tidemark::NameList::Contains(m_pSocialLists->GetIgnoreList(), tidemark::PlayerName(name, m_nameMode));
}

namespace {

// What the chat kinds read before their text.
struct ChatHeader {
    vmk::string m_sender;
    uint64_t m_id = 0;
    const tidemark::ChatCrownType* m_pCrown = nullptr;
};

constexpr const char* ENDS_EARLY = "payload ends early";
constexpr const char* BAD_CROWN = "chat crown outside 0 to 8";
constexpr const char* BAD_CLAN_SLOT = "clan slot outside 0 to 2";
constexpr const char* BAD_TEXT = "chat text cannot be decoded";

// The id high part (u16), low part (u24) and, with `withCrown`, the crown.
// Null, or why the header is unusable.
const char* ReadIdAndCrown(tidemark::CheckedPacket& p, ChatHeader& header, bool withCrown)
{
    const uint64_t high = p.GetUInt16();
    const auto low = static_cast<uint64_t>(p.GetUInt24());
    header.m_id = high << 32 | low;
    if (withCrown) {
        const int32_t crown = p.GetUInt8();
        header.m_pCrown = tidemark::ChatCrownType::Find(crown);
    }
    if (p.HasFailed()) {
        return ENDS_EARLY;
    }
    return withCrown && header.m_pCrown == nullptr ? BAD_CROWN : nullptr;
}

// The sender as the chat shows it: the crown's image tag before the name.
vmk::string CrownedName(const ChatHeader& header)
{
    if (header.m_pCrown == nullptr || !header.m_pCrown->HasImage()) {
        return header.m_sender;
    }
    return header.m_pCrown->GetImageTag() + header.m_sender;
}

} // namespace

bool ClientChat::ReadClanSlot(tidemark::CheckedPacket& p, int32_t& slot)
{
    slot = GetClanSlot(p.GetUInt8());
    return slot >= 0;
}

bool ClientChat::ReadChatText(tidemark::CheckedPacket& p, vmk::string& text, bool escape, bool fixCase) const
{
    if (m_host.GetHuffman().Decompress(text, p) == 0) {
        return false;
    }
    if (escape) {
        text = tidemark::PixFont::EscapeTags(text);
    }
    if (fixCase) {
        text = ToSentenceCase(text);
    }
    return true;
}

const char* ClientChat::HandlePrivateMessage(tidemark::CheckedPacket& p)
{
    ChatHeader header;
    p.GetString(header.m_sender);
    if (const char* why = ReadIdAndCrown(p, header, true)) {
        return why;
    }
    // The ignore list applies whatever the crown.
    if (m_recentMessageIds.Contains(header.m_id) || IsIgnoredName(header.m_sender) || m_inChatRestrictedArea) {
        return nullptr;
    }
    vmk::string text;
    if (!ReadChatText(p, text, true, true)) {
        return BAD_TEXT;
    }
    m_recentMessageIds.Add(header.m_id);
    AddMessage(header.m_pCrown->IsModeratorStyle() ? CHAT_TYPE_PRIVATE_MODERATOR : CHAT_TYPE_PRIVATE,
               CrownedName(header), text);
    return nullptr;
}

const char* ClientChat::HandleFriendsChatMessage(tidemark::CheckedPacket& p)
{
    ChatHeader header;
    p.GetString(header.m_sender);
    const int64_t channel = p.GetInt64();
    if (const char* why = ReadIdAndCrown(p, header, true)) {
        return why;
    }
    if (m_recentMessageIds.Contains(header.m_id) ||
        (header.m_pCrown->IsIgnorable() && IsIgnoredName(header.m_sender)) || m_inChatRestrictedArea) {
        return nullptr;
    }
    vmk::string text;
    if (!ReadChatText(p, text, true, true)) {
        return BAD_TEXT;
    }
    m_recentMessageIds.Add(header.m_id);
    m_chatHistory.AddMessage(CHAT_TYPE_FRIENDS_CHAT, CrownedName(header), text, tidemark::Base37ToName(channel));
    return nullptr;
}

const char* ClientChat::HandleClanChannelMessage(tidemark::CheckedPacket& p)
{
    int32_t slot = 0;
    const bool slotValid = ReadClanSlot(p, slot);
    ChatHeader header;
    p.GetString(header.m_sender);
    if (const char* why = ReadIdAndCrown(p, header, true)) {
        return why;
    }
    if (!slotValid) {
        return BAD_CLAN_SLOT;
    }
    vmk::string channelName;
    if (m_recentMessageIds.Contains(header.m_id) || !m_host.GetEntityService().GetClanChannelName(slot, channelName) ||
        (header.m_pCrown->IsIgnorable() && IsIgnoredName(header.m_sender))) {
        return nullptr;
    }
    vmk::string text;
    if (!ReadChatText(p, text, true, false)) {
        return BAD_TEXT;
    }
    m_recentMessageIds.Add(header.m_id);
    m_chatHistory.AddMessage(slot == GUEST_CLAN_SLOT ? CHAT_TYPE_GUEST_CLAN : CHAT_TYPE_CLAN, CrownedName(header),
                             text, channelName);
    return nullptr;
}

const char* ClientChat::HandleClanChannelSystemMessage(tidemark::CheckedPacket& p)
{
    int32_t slot = 0;
    const bool slotValid = ReadClanSlot(p, slot);
    ChatHeader header;
    if (const char* why = ReadIdAndCrown(p, header, false)) {
        return why;
    }
    if (!slotValid) {
        return BAD_CLAN_SLOT;
    }
    vmk::string channelName;
    if (m_recentMessageIds.Contains(header.m_id) || !m_host.GetEntityService().GetClanChannelName(slot, channelName)) {
        return nullptr;
    }
    // The server's own text: its tags stay.
    vmk::string text;
    if (!ReadChatText(p, text, false, false)) {
        return BAD_TEXT;
    }
    m_recentMessageIds.Add(header.m_id);
    m_chatHistory.AddMessage(slot == GUEST_CLAN_SLOT ? CHAT_TYPE_GUEST_CLAN_SYSTEM : CHAT_TYPE_CLAN_SYSTEM, {}, text,
                             channelName);
    return nullptr;
}

const char* ClientChat::HandlePrivateMessageEcho(tidemark::CheckedPacket& p)
{
    vmk::string recipient;
    p.GetString(recipient);
    if (p.HasFailed()) {
        return ENDS_EARLY;
    }
    vmk::string text;
    if (!ReadChatText(p, text, true, true)) {
        return BAD_TEXT;
    }
    m_chatHistory.AddMessage(CHAT_TYPE_PRIVATE_ECHO, recipient, text, {});
    return nullptr;
}

const char* ClientChat::HandleGameMessage(tidemark::CheckedPacket& p)
{
    const auto type = static_cast<int32_t>(p.GetSmart());
    const uint8_t nameFlag = p.GetUInt8();
    vmk::string name;
    if (nameFlag == 1) {
        p.GetString(name);
    }
    vmk::string text;
    p.GetString(text);
    if (p.HasFailed()) {
        return ENDS_EARLY;
    }
    if (nameFlag == 1 && IsIgnoredName(name)) {
        return nullptr;
    }
    AddMessage(type, name, text);
    return nullptr;
}

const char* ClientChat::HandleSetChatFilters(tidemark::CheckedPacket& p)
{
    const int32_t filter3 = p.GetUInt8Add();
    const int32_t filter1 = p.GetUInt8Neg();
    if (p.HasFailed()) {
        return ENDS_EARLY;
    }
    m_chatFilters[0] = filter1;
    m_chatFilters[2] = filter3;
    return nullptr;
}

const char* ClientChat::HandleSetChatFilter2(tidemark::CheckedPacket& p)
{
    const int32_t value = p.GetUInt8();
    if (p.HasFailed()) {
        return ENDS_EARLY;
    }
    m_chatFilters[1] = value <= 2 ? value : -1;
    return nullptr;
}

const char* ClientChat::HandleSetPlayerOption(tidemark::CheckedPacket& p)
{
    const int32_t slot = p.GetUInt8Neg();
    vmk::string option;
    p.GetString(option);
    const int32_t priority = p.GetUInt8Neg();
    if (p.HasFailed()) {
        return ENDS_EARLY;
    }
    m_host.GetFonts().SetPlayerOption(slot, option, priority);
    return nullptr;
}

} // namespace zun
