#pragma once
// Buffers of the outgoing client messages. Size classes 0 and 1 (100 and
// 5000 bytes) keep ten reusable buffers each; class 2 (30000 bytes) is never
// pooled. Used only on the logic thread, which every operation asserts.
//
// Taking and returning a pooled buffer are inline: every message passes both,
// and the calls cost as much as the work (a comparison of thread ids and a
// swap of two words).

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/vmk/Assert.h"

#include <cstdint>

namespace zun::tidemark {

class PacketPool {
public:
    static constexpr int32_t SIZES[3] = {100, 5000, 30000};
    static constexpr int32_t SLOTS = 10;

    // -2 gives class 2, -1 class 1; fixed sizes below 99 class 0, up to 4998
    // class 1, beyond that class 2.
    static constexpr int32_t GetSizeClass(int32_t protocolSize)
    {
        if (protocolSize == -2) {
            return 2;
        }
        if (protocolSize == -1) {
            return 1;
        }
        if (protocolSize < 99) {
            return 0;
        }
        return protocolSize <= 4998 ? 1 : 2;
    }

    // Gives the packet a buffer of the class for the protocol size, position
    // 0. A pooled buffer is handed over as it was left; a new one is zeroed.
    static void Acquire(zun::Packet& packet, int32_t protocolSize)
    {
        ZUN_ASSERT(ETRenderCore_LogicThread::Instance().IsLogicThread());
        const int32_t sizeClass = GetSizeClass(protocolSize);
        if (sizeClass < 2) {
            ClassPool& pool = s_pools[sizeClass];
            if (pool.m_count < SLOTS) {
                packet.Swap(pool.m_slots[pool.m_count]);
                ++pool.m_count;
                packet.SetPos(0);
                return;
            }
        }
        AcquireNew(packet, sizeClass);
    }
    // Hands a 100- or 5000-byte buffer back while its pool has room (the
    // packet then holds what the slot held). Empty and 30000-byte packets
    // keep theirs; any other size is fatal.
    static void Release(zun::Packet& packet)
    {
        ZUN_ASSERT(ETRenderCore_LogicThread::Instance().IsLogicThread());
        const uint64_t sz = packet.GetSize();
        int32_t sizeClass;
        if (sz == uint64_t(SIZES[0])) {
            sizeClass = 0;
        } else if (sz == uint64_t(SIZES[1])) {
            sizeClass = 1;
        } else {
            ZUN_ASSERT(sz == 0 || sz == PacketPool::SIZES[2]);
            return;
        }
        ClassPool& pool = s_pools[sizeClass];
        if (pool.m_count == 0) {
            return;
        }
        --pool.m_count;
        packet.Swap(pool.m_slots[pool.m_count]);
    }

    // Slots of a pooled class handed out (0 to 10).
    static int32_t GetHandedOut(int32_t sizeClass);
    // Slots of a pooled class that hold a buffer of the class size.
    static int32_t CountBuffers(int32_t sizeClass);
    // Whether the class's pool holds exactly this buffer.
    static bool HoldsBuffer(int32_t sizeClass, const uint8_t* pData);

private:
    struct ClassPool {
        explicit ClassPool(uint64_t size);

        // From m_count upwards the slots hold free buffers; below it,
        // whatever the acquirers handed in (normally empty packets).
        zun::Packet m_slots[SLOTS];
        int32_t m_count = 0;
    };

    // Class 2, or a pooled class with every slot handed out: a buffer of its
    // own (the packet's, zero-filled, when it has the size already).
    static void AcquireNew(zun::Packet& packet, int32_t sizeClass);

    static ClassPool s_pools[2];
};

} // namespace zun::tidemark
