#include "libs/vmk/pool/SharedUniquePool.h"

#include "libs/vmk/Assert.h"
#include "libs/vmk/SmallContainers.h"

#include <atomic>
#include <mutex>

namespace zun {

namespace {

struct RegistryEntry {
    vmk::SmallString<127> m_name;
    PoolInfoCallback m_callback = nullptr;
};

using Registry = vmk::small_vector<RegistryEntry, 200>;

// Written by static initialisers, read by the shutdown check; the mutex keeps
// a pool created from another thread's first use safe as well.
std::mutex g_registryMutex;

Registry& SharedRegistry()
{
    static Registry s_registry;
    return s_registry;
}

Registry& UniqueRegistry()
{
    static Registry s_registry;
    return s_registry;
}

std::atomic<int64_t> g_sharedOverflowBytes{0};
std::atomic<int64_t> g_uniqueOverflowBytes{0};
std::atomic<int64_t> g_storageBytes{0};

void Register(Registry& registry, const char* name, PoolInfoCallback callback)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    RegistryEntry entry;
    entry.m_name = name;
    entry.m_callback = callback;
    registry.push_back(std::move(entry));
}

void Check(Registry& registry)
{
    for (const RegistryEntry& entry : registry) {
        if (entry.m_callback == nullptr) {
            ZUN_FAIL_NO_MESSAGE();
        }
        shareduniquedebug::SharedPoolInfo info;
        entry.m_callback(info, false);
        if (info.m_numInPool > 0) {
            // Named, so that the object left alive can be found.
            ZUN_FAIL("pool %s still holds %d objects", entry.m_name.c_str(), static_cast<int>(info.m_numInPool));
        }
    }
}

vmk::string NameAt(Registry& registry, uint64_t index)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    ZUN_ASSERT(index < registry.size());
    return vmk::string(registry[index].m_name.view());
}

} // namespace

void SharedUniquePool::RegisterSharedPool(const char* name, PoolInfoCallback callback)
{
    Register(SharedRegistry(), name, callback);
}

void SharedUniquePool::RegisterUniquePool(const char* name, PoolInfoCallback callback)
{
    Register(UniqueRegistry(), name, callback);
}

void SharedUniquePool::CheckAllPools()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    Check(SharedRegistry());
    Check(UniqueRegistry());
}

uint64_t SharedUniquePool::GetSharedPoolCount()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    return SharedRegistry().size();
}

uint64_t SharedUniquePool::GetUniquePoolCount()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    return UniqueRegistry().size();
}

vmk::string SharedUniquePool::GetSharedPoolName(uint64_t index)
{
    return NameAt(SharedRegistry(), index);
}

vmk::string SharedUniquePool::GetUniquePoolName(uint64_t index)
{
    return NameAt(UniqueRegistry(), index);
}

void SharedUniquePool::AddOverflowBytes(bool shared, int64_t bytes)
{
    (shared ? g_sharedOverflowBytes : g_uniqueOverflowBytes).fetch_add(bytes, std::memory_order_relaxed);
}

void SharedUniquePool::AddStorageBytes(int64_t bytes)
{
    g_storageBytes.fetch_add(bytes, std::memory_order_relaxed);
}

int64_t SharedUniquePool::GetOverflowBytes(bool shared)
{
    return (shared ? g_sharedOverflowBytes : g_uniqueOverflowBytes).load(std::memory_order_relaxed);
}

int64_t SharedUniquePool::GetStorageBytes()
{
    return g_storageBytes.load(std::memory_order_relaxed);
}

} // namespace zun
