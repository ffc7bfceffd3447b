// Feeds the TCP request queue a reply stream from the input, after a few
// requests the input also chooses, delivered in slices of a size it
// chooses. The queue may close the connection; it must never read or write
// outside its buffers, allocate past its cap, or stop, and every buffer it
// hands out must hold its container's header and the trailing space.
//
// Input: slice size (1 byte, 0: everything at once); request count n
// (1 byte, at most 8); n requests of 4 bytes (archive, group low, group
// high, flags: bit 0 urgent, bits 1-2 priority, bit 3 trailing space of 2);
// the rest is the server's stream.

#include "libs/constants/Priority.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/network/Xr4NetLink.h"
#include "libs/xr4/network/Xr4NetQueue.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t CAP = 1u << 20;

class InputLink final : public zun::Xr4NetLink {
public:
    InputLink(const uint8_t* pData, size_t size, size_t slice) : m_pData(pData), m_size(size), m_slice(slice) {}

    bool IsOpen() const override { return m_open; }
    int64_t GetAvailable() override
    {
        if (!m_open) {
            return 0;
        }
        const size_t left = m_size - m_pos;
        return int64_t(m_slice == 0 ? left : std::min(left, m_slice));
    }
    uint32_t Read(void* pBuffer, uint32_t length) override
    {
        const size_t count = std::min<size_t>(length, m_size - m_pos);
        memcpy(pBuffer, m_pData + m_pos, count);
        m_pos += count;
        return uint32_t(count);
    }
    uint32_t Send(const void*, uint32_t length) override { return length; }
    void Flush() override {}
    void Close() override { m_open = false; }
    bool IsDrained() const { return m_pos == m_size; }

private:
    const uint8_t* m_pData;
    size_t m_size;
    size_t m_slice;
    size_t m_pos = 0;
    bool m_open = true;
};

void Quiet(const char*)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::SetXr4LogSink(&Quiet);
    if (size < 2) {
        return 0;
    }
    const size_t slice = pData[0];
    const size_t count = std::min<size_t>(pData[1] & 0x0F, 8);
    size_t pos = 2;
    if (size < pos + 4 * count) {
        return 0;
    }
    zun::Xr4NetQueue::Settings settings;
    settings.m_maxContainerBytes = CAP;
    zun::Xr4NetQueue queue(settings);
    for (size_t i = 0; i < count; ++i, pos += 4) {
        const int32_t archive = pData[pos];
        const int32_t group = pData[pos + 1] | (pData[pos + 2] << 8);
        const uint8_t flags = pData[pos + 3];
        // The worker never queues a group twice (the provider holds one
        // record per group); a second one is a broken invariant, not input.
        if (queue.Find(archive, group, false) != nullptr || queue.Find(archive, group, true) != nullptr) {
            continue;
        }
        const int32_t trailing = (flags & 8) != 0 ? 2 : 0;
        vmk::vector<uint8_t> userData = {flags};
        queue.AddRequest(
            archive, group, trailing, (flags & 1) != 0,
            [trailing](int32_t, int32_t, vmk::shared_ptr<zun::CheckedPacket>& reply, vmk::vector<uint8_t>& data,
                       bool) {
                if (!reply || data.size() != 1 || reply->GetSize() < 5 || reply->GetSize() > CAP + 9 + 2 ||
                    reply->GetPos() + uint64_t(trailing) != reply->GetSize()) {
                    abort();
                }
                for (int32_t i = 0; i < trailing; ++i) {
                    if (reply->GetData()[reply->GetPos() + uint64_t(i)] != 0) {
                        abort();
                    }
                }
            },
            std::move(userData), zun::Priority::FromId((flags >> 1) & 3));
    }
    auto link = std::make_unique<InputLink>(pData + pos, size - pos, slice);
    InputLink* pLink = link.get();
    queue.SetLink(std::move(link), false);
    for (int round = 0; round < 100000 && pLink->IsOpen() && !pLink->IsDrained(); ++round) {
        queue.Update();
    }
    return 0;
}
