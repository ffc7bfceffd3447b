// Chat messages and the friend and ignore lists: the client's entry point
// for chat messages, what the chat history and the lists ask of the client,
// and the server's chat and social-list messages.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/core/StringTools.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/sv2lib/constants/ChatCrownType.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "projects/etclient/state/ChatSentenceCase.h"

namespace zun {

namespace {

constexpr std::string_view CHAT_TIMESTAMP_OPTION = "ChatTimestampMode";

} // namespace

// ---- Chat history host ----

int32_t ClientChatHistoryHost::GetTickCount() const
{
    return m_client.GetTickCount();
}

void ClientChatHistoryHost::OnChatChanged()
{
    m_client.m_chatStamp = m_client.GetTickCount();
}

int32_t ClientChatHistoryHost::GetChatTimestampMode() const
{
    const OptionStoreService* pOptions = m_client.GetServices().m_pGameOptions.get();
    return pOptions != nullptr ? pOptions->GetValue(CHAT_TIMESTAMP_OPTION, 0) : 0;
}

bool ClientChatHistoryHost::SetChatTimestampMode(int32_t mode)
{
    OptionStoreService* pOptions = m_client.GetServices().m_pGameOptions.get();
    return pOptions != nullptr && pOptions->SetValue(CHAT_TIMESTAMP_OPTION, mode);
}

bool ClientChatHistoryHost::IsFriend(std::string_view name) const
{
    const tidemark::SocialLists& lists = m_client.GetSocialLists();
    return tidemark::NameList::Contains(lists.GetFriendList(), tidemark::PlayerName(name, m_client.m_nameMode));
}

bool ClientChatHistoryHost::IsIgnored(std::string_view name) const
{
    const tidemark::SocialLists& lists = m_client.GetSocialLists();
    return tidemark::NameList::Contains(lists.GetIgnoreList(), tidemark::PlayerName(name, m_client.m_nameMode));
}

int32_t ClientChatHistoryHost::GetFriendsChatRank(std::string_view name) const
{
    const FriendsChat* pChannel = m_client.GetFriendsChat();
    if (pChannel == nullptr) {
        return 0;
    }
    const FriendsChatMember* pMember = pChannel->FindMember(tidemark::PlayerName(name, m_client.m_nameMode));
    return pMember != nullptr ? pMember->m_rank : 0;
}

// ---- Friend and ignore lists host ----

int64_t ClientSocialListsHost::NowMs() const
{
    return Client::NowMs();
}

bool ClientSocialListsHost::HasLocalPlayer() const
{
    return m_client.GetLocalPlayer() != nullptr;
}

tidemark::PlayerName ClientSocialListsHost::GetLocalPlayerName() const
{
    return tidemark::PlayerName(m_client.GetLocalPlayerName(), m_client.m_nameMode);
}

bool ClientSocialListsHost::IsMember() const
{
    return m_client.m_memberFlag == 1;
}

int32_t ClientSocialListsHost::GetConnectedWorld() const
{
    return m_client.m_worldId;
}

void ClientSocialListsHost::AddMessage(int32_t type, std::string_view sender, std::string_view text)
{
    m_client.AddMessage(type, sender, text);
}

void ClientSocialListsHost::InvalidateFriendFlags()
{
    m_client.InvalidateFriendFlags();
}

void ClientSocialListsHost::InvalidateIgnoreFlags()
{
    m_client.InvalidateIgnoreFlags();
}

void ClientSocialListsHost::StampFriendListChange()
{
    m_client.m_friendListStamp = m_client.GetTickCount();
}

void ClientSocialListsHost::SendClientMessage(int32_t kind, std::span<const uint8_t> payload)
{
    tidemark::ServerConnection* pConnection = m_client.GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(kind, pConnection->GetOutboundCipher());
    message.p.PutBytes(payload);
    pConnection->Send(message);
}

// ---- The client's chat ----

void Client::AddMessage(int32_t type, std::string_view sender, std::string_view text)
{
    if (type == CHAT_TYPE_CONSOLE && m_services.m_pConsole != nullptr) {
        m_services.m_pConsole->Print(CONSOLE_KIND_INFO, text);
    }
    m_chatHistory.AddMessage(type, sender, text, {});
}

void Client::InvalidateFriendFlags()
{
    for (const vmk::shared_ptr<Player>& pPlayer : m_entities.GetPlayers()) {
        if (pPlayer != nullptr) {
            pPlayer->m_friendStatus = Player::MARK_UNKNOWN;
        }
    }
    m_chatHistory.InvalidateFriendChecks();
}

void Client::InvalidateIgnoreFlags()
{
    m_chatHistory.InvalidateNameListChecks();
}

void Client::HandleUpdateFriendList(tidemark::CheckedPacket& p)
{
    ErrorInfo error;
    if (!m_pSocialLists->DecodeFriendList(p, error)) {
        WarnBadServerMessage(static_cast<int32_t>(ServerMessageKind::UpdateFriendList), p,
                             error.GetMessage().c_str());
        return;
    }
    m_friendListStamp = m_tickCount;
}

void Client::HandleUpdateIgnoreList(tidemark::CheckedPacket& p)
{
    ErrorInfo error;
    if (!m_pSocialLists->DecodeIgnoreList(p, error)) {
        WarnBadServerMessage(static_cast<int32_t>(ServerMessageKind::UpdateIgnoreList), p,
                             error.GetMessage().c_str());
        return;
    }
    InvalidateIgnoreFlags();
    m_friendListStamp = m_tickCount;
}

void Client::HandleSetFriendListState()
{
    m_pSocialLists->SetLoadState(tidemark::SocialLists::LOAD_PENDING);
    m_friendListStamp = m_tickCount;
}

// ---- The server's chat messages ----

bool Client::RecentMessageIds::Contains(uint64_t id) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_ids[i] == id) {
            return true;
        }
    }
    return false;
}

void Client::RecentMessageIds::Add(uint64_t id)
{
    m_ids[m_next] = id;
    m_next = (m_next + 1) % SIZE;
    if (m_count < SIZE) {
        ++m_count;
    }
}

void Client::SetHuffman(game::Huffman huffman)
{
    m_huffman = std::move(huffman);
}

bool Client::IsIgnoredName(std::string_view name) const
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

bool Client::ReadClanSlot(tidemark::CheckedPacket& p, int32_t& slot)
{
    slot = GetClanSlot(p.GetUInt8());
    return slot >= 0;
}

bool Client::ReadChatText(tidemark::CheckedPacket& p, vmk::string& text, bool escape, bool fixCase) const
{
    if (m_huffman.Decompress(text, p) == 0) {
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

const char* Client::HandlePrivateMessage(tidemark::CheckedPacket& p)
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

const char* Client::HandleFriendsChatMessage(tidemark::CheckedPacket& p)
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

const char* Client::HandleClanChannelMessage(tidemark::CheckedPacket& p)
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
    if (m_recentMessageIds.Contains(header.m_id) || !m_services.m_pEntities->GetClanChannelName(slot, channelName) ||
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

const char* Client::HandleClanChannelSystemMessage(tidemark::CheckedPacket& p)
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
    if (m_recentMessageIds.Contains(header.m_id) || !m_services.m_pEntities->GetClanChannelName(slot, channelName)) {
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

const char* Client::HandlePrivateMessageEcho(tidemark::CheckedPacket& p)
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

const char* Client::HandleGameMessage(tidemark::CheckedPacket& p)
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

const char* Client::HandleSetChatFilters(tidemark::CheckedPacket& p)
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

const char* Client::HandleSetChatFilter2(tidemark::CheckedPacket& p)
{
    const int32_t value = p.GetUInt8();
    if (p.HasFailed()) {
        return ENDS_EARLY;
    }
    m_chatFilters[1] = value <= 2 ? value : -1;
    return nullptr;
}

const char* Client::HandleSetPlayerOption(tidemark::CheckedPacket& p)
{
    const int32_t slot = p.GetUInt8Neg();
    vmk::string option;
    p.GetString(option);
    const int32_t priority = p.GetUInt8Neg();
    if (p.HasFailed()) {
        return ENDS_EARLY;
    }
    m_services.m_pFonts->SetPlayerOption(slot, option, priority);
    return nullptr;
}

} // namespace zun
