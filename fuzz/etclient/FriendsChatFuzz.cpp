// Any bytes as a run of friends-chat messages: each starts with a length
// byte whose top bit chooses the member update (kind 36) over the whole
// channel (kind 85). The channel never holds more than its capacity, a
// message that fails leaves it as it was, and every member with a valid
// name is found by it.

#include "fuzz/FuzzCheck.h"
#include "projects/etclient/chat/FriendsChat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using zun::fuzz::Check;

constexpr int32_t CAPACITY = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::FriendsChat chat(CAPACITY, [] { return zun::tidemark::PlayerName("me"); }, 0);
    size_t at = 0;
    while (at < size) {
        const uint8_t head = pData[at++];
        const size_t length = std::min<size_t>(head & 0x7F, size - at);
        zun::tidemark::CheckedPacket p(pData + at, length);
        at += length;
        const int32_t countBefore = chat.GetCount();
        const int32_t orderBefore = chat.GetNextJoinOrder();
        const bool ok = (head & 0x80) != 0 ? chat.DecodeMemberUpdate(p) : chat.DecodeChannel(p);
        Check(ok != p.HasFailed());
        if (!ok) {
            Check(chat.GetCount() == countBefore && chat.GetNextJoinOrder() == orderBefore);
        }
        Check(chat.GetCount() >= 0 && chat.GetCount() <= CAPACITY);
        for (int32_t i = 0; i < chat.GetCount(); ++i) {
            const zun::FriendsChatMember& member = chat.GetMember(i);
            if (member.m_name.IsValid()) {
                Check(chat.FindMember(member.m_name) == &member);
            }
        }
    }
    return 0;
}
