// Any bytes as a run of the chat and social-list kinds (37, 39, 58, 16, 82,
// 48, 3, 93, 73, 75, 79, 74) applied by the client's dispatcher, with a
// chat codec of mixed code lengths, the guest and two clan channels, and the
// friend and ignore lists the input's own list messages make. The kind
// byte's top bit puts the player in the chat-restricted area.
// No message reads outside its payload; the recent-id ring never holds
// more than its 100 ids; the lists hold no more entries than their bytes
// can; the chat filters stay within what their messages can set.

#include "fuzz/FuzzCheck.h"
#include "fuzz/etclient/FuzzClient.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "libs/vmk/WarningChannel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using zun::fuzz::Check;
using K = zun::ServerMessageKind;

constexpr K KINDS[] = {
    K::PrivateMessage, K::FriendsChatMessage, K::ClanChannelMessage, K::ClanChannelSystemMessage,
    K::PrivateMessageEcho, K::GameMessage, K::UpdateIgnoreList, K::UpdateFriendList,
    K::SetFriendListState, K::SetChatFilters, K::SetChatFilter2, K::SetPlayerOption,
};
constexpr size_t KIND_COUNT = sizeof(KINDS) / sizeof(KINDS[0]);

int64_t FixedClock()
{
    return 1000000;
}

class FuzzClans final : public zun::EntityService {
public:
    bool GetClanChannelName(int32_t slot, vmk::string& name) override
    {
        if (slot == 2) {
            return false;
        }
        name = slot == zun::Client::GUEST_CLAN_SLOT ? "Guests" : "Clan";
        return true;
    }
};

std::vector<uint8_t> CodeLengths()
{
    std::vector<uint8_t> lengths(256, 9);
    for (int b = 32; b < 96; ++b) {
        lengths[size_t(b)] = 7;
    }
    return lengths;
}

zun::Client& ChatFuzzClient()
{
    static zun::Client* s_pClient = [] {
        zun::ClientServices services = zun::ClientServices::MakeNull();
        services.m_pEntities = vmk::make_unique<FuzzClans>();
        auto* pClient = new zun::Client(nullptr, std::move(services));
        const std::vector<uint8_t> lengths = CodeLengths();
        pClient->SetHuffman(zun::game::Huffman{std::span<const uint8_t>(lengths)});
        return pClient;
    }();
    return *s_pClient;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zun::g_serverMessageWarnings.SetSink([](const char*) {});
    zun::Client::SetClock(&FixedClock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::Client& client = ChatFuzzClient();
    zun::fuzz::ResetChat(client);
    client.SetState(zun::Client::CLIENT_STATE_GAME);
    size_t pos = 0;
    while (size - pos >= 3) {
        zun::tidemark::ServerMessage message;
        message.m_kind = static_cast<int32_t>(KINDS[pData[pos] % KIND_COUNT]);
        client.GetChat().SetInChatRestrictedArea(pData[pos] >= 128);
        const size_t length = std::min<size_t>(size_t(pData[pos + 1]) << 8 | pData[pos + 2], size - pos - 3);
        pos += 3;
        if (length != 0) {
            message.p = zun::tidemark::CheckedPacket(pData + pos, length);
        }
        pos += length;
        Check(client.ApplyServerMessage(message));
        Check(message.p.GetPos() <= message.p.GetSize());
        Check(client.GetChat().GetRecentMessageIds().m_count <= zun::Client::RecentMessageIds::SIZE);
        const zun::tidemark::SocialLists& lists = client.GetSocialLists();
        // An entry takes at least four bytes (flag and three terminators).
        Check(size_t(lists.GetIgnoreList().GetCount()) <= size / 4 + 1);
        Check(size_t(lists.GetFriendList().GetCount()) <= size / 4 + 1);
        for (int32_t index = 0; index < 3; ++index) {
            const int32_t filter = client.GetChat().GetChatFilter(index);
            Check(filter >= -1 && filter <= 255);
        }
    }
    return 0;
}
