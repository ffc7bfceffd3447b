// What client scripts read and ask of the client: fonts by id, the object
// search, the crown-tag strip, the clan records of a script slot and the
// small client messages the friends-chat and clan interfaces send.
//
// Every text message below has a one-byte length of what follows; a name
// too long for it is refused before the message exists (making one steps
// the outgoing cipher), so the next message still deciphers at the server.

#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/constants/ChatCrownType.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanChannel.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettings.h"
#include "libs/vmk/StringRoutines.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/session/ServerConnection.h"

#include <algorithm>
#include <initializer_list>

namespace zun {

namespace script_facades {
namespace {

constexpr int32_t CLIENT_MESSAGE_FRIENDS_CHAT_NAME = 12;
constexpr int32_t CLIENT_MESSAGE_FRIENDS_CHAT_JOIN = 89;
constexpr int32_t CLIENT_MESSAGE_CLAN_MEMBER = 104;
constexpr int32_t CLIENT_MESSAGE_CLAN_CHANNEL_MEMBER = 85;
constexpr int32_t CLIENT_MESSAGE_CLAN_MEMBER_FLAG = 21;
// The rank byte of a clan-channel member that the member messages name.
constexpr int8_t MESSAGE_MEMBER_RANK = -1;
constexpr size_t MAX_LENGTH_BYTE = 255;

constinit WarningChannel g_scriptMessageWarnings{"script messages"};
// A script refused in a loop must not flood the log: the first few
// refusals are warned, then one in a thousand.
constexpr uint32_t WARNINGS_IN_FULL = 10;
constexpr uint32_t WARNING_STRIDE = 1000;
uint32_t g_refusedMessages = 0;

bool ShouldWarnRefusal()
{
    const uint32_t n = g_refusedMessages++;
    return n < WARNINGS_IN_FULL || n % WARNING_STRIDE == 0;
}

size_t CountCodePageBytes(std::string_view text)
{
    size_t count = 0;
    for (uint32_t position = 0; position < text.size(); ++count) {
        Utf8DecodeNextBounded(text.data(), position, uint32_t(text.size()));
    }
    return count;
}

void LowerAscii(vmk::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
}

} // namespace
} // namespace script_facades

vmk::shared_ptr<tidemark::PixFont> Client::GetFontById(int32_t id) const
{
    vmk::shared_ptr<tidemark::PixFont> pFont;
    if (m_services.m_pFonts != nullptr) {
        pFont = m_services.m_pFonts->GetFont(id);
    }
    return pFont != nullptr ? pFont : m_drawing.GetFont(1);
}

vmk::string Client::StripCrownTag(std::string_view name)
{
    // The first crown whose tag leads the name; only that one goes.
    for (int32_t value = 0; value < tidemark::ChatCrownType::ENUM_SIZE; ++value) {
        const tidemark::ChatCrownType* pCrown = tidemark::ChatCrownType::Find(value);
        if (pCrown == nullptr || !pCrown->HasImage()) {
            continue;
        }
        const vmk::string tag = pCrown->GetImageTag();
        if (name.substr(0, tag.size()) == tag) {
            return vmk::string(name.substr(tag.size()));
        }
    }
    return vmk::string(name);
}

void Client::FindObjectsByName(std::string_view query, bool listedOnly, const std::function<void()>& charge)
{
    using namespace script_facades;
    vmk::string lowerQuery(query);
    LowerAscii(lowerQuery);
    vmk::vector<vmk::shared_ptr<tidemark::ObjType>> matches;
    bool overflow = false;
    const int32_t count = tidemark::ObjType::GetCount();
    vmk::string name;
    for (int32_t id = 0; id < count; ++id) {
        if (charge) {
            charge();
        }
        vmk::shared_ptr<tidemark::ObjType> pObject = tidemark::ObjType::Get(id);
        if (pObject == nullptr || (listedOnly && !pObject->listed) || pObject->noteTemplateId != -1) {
            continue;
        }
        name = pObject->name;
        LowerAscii(name);
        if (name.find(lowerQuery) == vmk::string::npos) {
            continue;
        }
        if (matches.size() >= size_t(MAX_OBJECT_SEARCH_RESULTS)) {
            overflow = true;
            break;
        }
        matches.push_back(std::move(pObject));
    }
    ClientScripts& scripts = GetScripts();
    vmk::vector<uint16_t>& results = scripts.GetObjectSearchResults();
    results.clear();
    scripts.SetObjectSearchPosition(0);
    if (overflow) {
        scripts.SetObjectSearchCount(-1);
        return;
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const vmk::shared_ptr<tidemark::ObjType>& a, const vmk::shared_ptr<tidemark::ObjType>& b) {
                         return std::string_view(a->name) < std::string_view(b->name);
                     });
    for (const vmk::shared_ptr<tidemark::ObjType>& pObject : matches) {
        results.push_back(uint16_t(pObject->id));
    }
    scripts.SetObjectSearchCount(int32_t(results.size()));
}

int32_t Client::GetObjectSearchCount() const
{
    return m_pScripts->GetObjectSearchCount();
}

void Client::RewindObjectSearch()
{
    GetScripts().SetObjectSearchPosition(0);
}

int32_t Client::NextObjectSearchResult()
{
    ClientScripts& scripts = GetScripts();
    const vmk::vector<uint16_t>& results = scripts.GetObjectSearchResults();
    const int32_t position = scripts.GetObjectSearchPosition();
    if (results.empty() || position < 0 || position >= scripts.GetObjectSearchCount() ||
        size_t(position) >= results.size()) {
        return -1;
    }
    scripts.SetObjectSearchPosition(position + 1);
    return results[size_t(position)];
}

vmk::shared_ptr<ClanSettings> Client::GetClanSettingsForScript(int32_t slot) const
{
    if (slot == -1) {
        return m_clans.GetSettings()[GUEST_CLAN_SLOT];
    }
    return slot >= 0 && slot < CLAN_SLOT_COUNT ? m_clans.GetSettings()[size_t(slot)] : nullptr;
}

vmk::shared_ptr<ClanChannel> Client::GetClanChannelForScript(int32_t slot) const
{
    if (slot == -1) {
        return m_clans.GetChannels()[GUEST_CLAN_SLOT];
    }
    return slot >= 0 && slot < CLAN_SLOT_COUNT ? m_clans.GetChannels()[size_t(slot)] : nullptr;
}

namespace script_facades {
namespace {

// Sends `kind` with a length byte of what follows, the bytes of `head` and
// the name as a code-page string; nothing (warned) when the length byte
// cannot hold it, or while not connected.
void SendNameMessage(tidemark::ServerConnection* pConnection, int32_t kind, std::initializer_list<uint8_t> head,
                     std::string_view name)
{
    const size_t length = head.size() + CountCodePageBytes(name) + 1;
    if (length > MAX_LENGTH_BYTE) {
        if (ShouldWarnRefusal()) {
            g_scriptMessageWarnings.Warn("Client message %d not sent: its name of %zu bytes is too long.", kind,
                                         name.size());
        }
        return;
    }
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(kind, pConnection->GetOutboundCipher());
    message.p.PutUInt8(uint8_t(length));
    for (const uint8_t byte : head) {
        message.p.PutUInt8(byte);
    }
    message.p.PutString(name);
    pConnection->Send(message);
}

} // namespace
} // namespace script_facades

void Client::SendFriendsChatNameAction(std::string_view name)
{
    if (GetFriendsChat() != nullptr) {
        script_facades::SendNameMessage(GetServerConnection(), script_facades::CLIENT_MESSAGE_FRIENDS_CHAT_NAME, {},
                                        name);
    }
}

void Client::JoinFriendsChat(std::string_view name)
{
    if (!name.empty()) {
        script_facades::SendNameMessage(GetServerConnection(), script_facades::CLIENT_MESSAGE_FRIENDS_CHAT_JOIN, {},
                                        name);
    }
}

void Client::LeaveFriendsChat()
{
    tidemark::ServerConnection* pConnection = GetServerConnection();
    if (pConnection == nullptr || pConnection->GetConnectionState() != tidemark::ConnectionState::CONNECTED) {
        return;
    }
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(script_facades::CLIENT_MESSAGE_FRIENDS_CHAT_JOIN,
                                                                      pConnection->GetOutboundCipher());
    message.p.PutUInt8(0);
    pConnection->Send(message);
}

void Client::SendClanMemberMessage(int32_t slot, int32_t member)
{
    const vmk::shared_ptr<ClanChannel> pChannel = GetClanChannelForScript(slot);
    const tidemark::ClanChannelMember* pMember = pChannel != nullptr ? pChannel->GetMember(member) : nullptr;
    if (pMember == nullptr || pMember->m_rank != script_facades::MESSAGE_MEMBER_RANK) {
        return;
    }
    script_facades::SendNameMessage(GetServerConnection(), script_facades::CLIENT_MESSAGE_CLAN_MEMBER,
                                    {uint8_t(slot), uint8_t(member >> 8), uint8_t(member)},
                                    pMember->m_name.GetDisplayName());
}

void Client::SendClanChannelMemberMessage(int32_t slot, int32_t member)
{
    const vmk::shared_ptr<ClanChannel> pChannel = GetClanChannelForScript(slot);
    const tidemark::ClanChannelMember* pMember = pChannel != nullptr ? pChannel->GetMember(member) : nullptr;
    if (pMember == nullptr || pMember->m_rank != script_facades::MESSAGE_MEMBER_RANK) {
        return;
    }
    script_facades::SendNameMessage(GetServerConnection(), script_facades::CLIENT_MESSAGE_CLAN_CHANNEL_MEMBER,
                                    {uint8_t(slot), uint8_t(member >> 8), uint8_t(member)},
                                    pMember->m_name.GetDisplayName());
}

void Client::SendClanMemberFlagMessage(int32_t slot, int32_t member, int32_t flag)
{
    const vmk::shared_ptr<ClanChannel> pChannel = GetClanChannelForScript(slot);
    const tidemark::ClanChannelMember* pMember = pChannel != nullptr ? pChannel->GetMember(member) : nullptr;
    if (pMember == nullptr) {
        return;
    }
    script_facades::SendNameMessage(GetServerConnection(), script_facades::CLIENT_MESSAGE_CLAN_MEMBER_FLAG,
                                    {uint8_t(slot), uint8_t(member >> 8), uint8_t(member), uint8_t(flag == 1 ? 1 : 0)},
                                    pMember->m_name.GetDisplayName());
}

} // namespace zun
