#include "libs/hal/render/RenderResource.h"

#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <boost/unordered/unordered_flat_set.hpp>

#include <atomic>
#include <mutex>
#include <new>

namespace zun {

namespace {

// The serials of the live resources. Resources are made and dropped by the
// hundred, not per draw (a streamed draw moves a pooled buffer twice), so a
// mutex over an open-addressing set, which allocates nothing per entry, is
// cheap enough. Pool workers building models make them too, several per
// geometry batch, so each thread takes its serials in blocks from the shared
// counter, and the serials of one block share one of 16 shards with a lock
// each: two threads seldom touch the same lock or pass a cache line back
// and forth. The shards are made on first use and never destroyed: static
// resources are made before main and destroyed after it.
struct alignas(64) LiveShard {
    std::mutex m_mutex;
    boost::unordered_flat_set<uint64_t, boost::hash<uint64_t>, std::equal_to<uint64_t>, vmk::allocator<uint64_t>>
        m_serials;
};

constexpr uint64_t LIVE_SHARDS = 16;
constexpr uint64_t SERIAL_BLOCK = 256;

// Room each shard is made with: the serials of a thread move on to the next
// shard every SERIAL_BLOCK resources, and a shard's table that first grows
// then would make an allocation appear in whatever unrelated work happens
// to cross the block. Tables keep their room once grown.
constexpr uint64_t SHARD_ROOM = 256;

LiveShard& GetLiveShard(uint64_t serial)
{
    static LiveShard* s_pShards = [] {
        LiveShard* pShards = new LiveShard[LIVE_SHARDS];
        for (uint64_t i = 0; i < LIVE_SHARDS; ++i) {
            pShards[i].m_serials.reserve(SHARD_ROOM);
        }
        return pShards;
    }();
    return s_pShards[(serial / SERIAL_BLOCK) % LIVE_SHARDS];
}

// Serial 0 means "none"; the first block starts at 1.
std::atomic<uint64_t> g_nextSerialBlock{1};

uint64_t NextSerial()
{
    thread_local uint64_t t_next = 0;
    thread_local uint64_t t_end = 0;
    if (t_next == t_end) {
        const uint64_t block = g_nextSerialBlock.fetch_add(1, std::memory_order_relaxed);
        t_next = block * SERIAL_BLOCK;
        t_end = t_next + SERIAL_BLOCK;
    }
    return t_next++;
}

// Stamp 0 means "none", the first one given out is 1.
std::atomic<uint64_t> g_nextDescStamp{1};

void SetResourceLive(uint64_t serial, bool live)
{
    LiveShard& shard = GetLiveShard(serial);
    std::lock_guard<std::mutex> lock(shard.m_mutex);
    if (live) {
        shard.m_serials.insert(serial);
    } else {
        shard.m_serials.erase(serial);
    }
}

} // namespace

uint64_t RenderResource::NextDescStamp()
{
    return g_nextDescStamp.fetch_add(1, std::memory_order_relaxed);
}

RenderResource::RenderResource(bool enableMarkAsDead)
    : m_serial(NextSerial()), m_enableMarkAsDead(enableMarkAsDead)
{
    SetResourceLive(m_serial, true);
}

RenderResource::~RenderResource()
{
    ZUN_ASSERT_MSG(!m_enableMarkAsDead || m_markedDead,
                   "A render resource was destroyed without being marked dead first");
    SetResourceLive(m_serial, false);
}

void RenderResource::MarkAsDead()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_markedDead = true;
    SetResourceLive(m_serial, false);
}

void RenderResource::MarkAsAlive()
{
    // Workers with a secondary context create resources too.
    ZUN_ASSERT(this_thread::IsMainThread() || RenderDevice::Instance().GetCurrentThreadRenderContext() != nullptr);
    m_markedDead = false;
    SetResourceLive(m_serial, true);
}

bool RenderResource::IsAlive(RenderResourceRef ref)
{
    if (ref.m_serial == 0) {
        return false;
    }
    LiveShard& shard = GetLiveShard(ref.m_serial);
    std::lock_guard<std::mutex> lock(shard.m_mutex);
    return shard.m_serials.count(ref.m_serial) != 0;
}

uint64_t ContextResetId::ReadCurrent()
{
    const RenderDevice* pDevice = RenderDevice::InstancePtr();
    const RenderContext* pContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
    return pContext != nullptr ? pContext->GetContextResetId() : NO_CONTEXT;
}

bool ContextResetId::IsContextResetIdValid() const
{
    const RenderDevice* pDevice = RenderDevice::InstancePtr();
    const RenderContext* pContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
    return pContext != nullptr && pContext->GetContextResetId() == m_value;
}

} // namespace zun
