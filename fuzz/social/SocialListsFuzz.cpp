// Arbitrary friend-list and ignore-list messages, one after another, with
// now and then an order from a script that answers at random: every read
// stays in the payload, the lists stay within their capacity, and every
// listed valid name finds its own entry.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/client/social/SocialLists.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace zun;
using namespace zun::tidemark;

class FuzzHost final : public SocialListsHost {
public:
    int64_t NowMs() const override { return m_nowMs; }
    bool HasLocalPlayer() const override { return true; }
    PlayerName GetLocalPlayerName() const override { return PlayerName(std::string_view("Me")); }
    bool IsMember() const override { return true; }
    int32_t GetConnectedWorld() const override { return 3; }
    void AddMessage(int32_t, std::string_view, std::string_view) override {}
    void SendClientMessage(int32_t, std::span<const uint8_t> payload) override
    {
        if (payload.empty() || payload[0] != payload.size() - 1) {
            abort();
        }
    }
    int64_t m_nowMs = 0;
};

void CheckList(const NameList& list)
{
    if (list.GetCount() < 0 || list.GetCount() > list.GetCapacity()) {
        abort();
    }
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const NameListEntry& entry = list.GetEntryAt(i);
        if (entry.m_name.IsValid() && list.FindByName(entry.m_name) == nullptr) {
            abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    FuzzedDataProvider data(pData, size);
    FuzzHost host;
    SocialLists lists(host, data.ConsumeIntegralInRange<int32_t>(0, 5));
    uint32_t randomState = 1;
    while (data.remaining_bytes() > 0) {
        const uint8_t op = data.ConsumeIntegral<uint8_t>();
        host.m_nowMs += (op >> 4) * 1000;
        if ((op & 7) == 7) {
            lists.GetFriendList().SetCustomOrder([&randomState](const NameListEntry&, const NameListEntry&) {
                randomState = randomState * 1103515245u + 12345u;
                return (randomState >> 16) & 1;
            });
            continue;
        }
        if ((op & 7) == 6) {
            lists.ShowLoginNotices();
            lists.AddFriend(data.ConsumeRandomLengthString(300));
            lists.RemoveIgnore(data.ConsumeRandomLengthString(300));
            continue;
        }
        const std::string message = data.ConsumeRandomLengthString(4096);
        zun::CheckedPacket packet(message.data(), message.size());
        ErrorInfo error(false);
        if ((op & 1) != 0) {
            lists.DecodeFriendList(packet, error);
        } else {
            lists.DecodeIgnoreList(packet, error);
        }
        CheckList(lists.GetFriendList());
        CheckList(lists.GetIgnoreList());
    }
    return 0;
}
