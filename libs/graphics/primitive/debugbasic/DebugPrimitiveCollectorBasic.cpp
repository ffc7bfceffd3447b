#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"

#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/SmallString.h"

#include <algorithm>
#include <mutex>

namespace zun::graphics {

namespace {

struct CollectorEntry {
    vmk::SmallString<63> m_name;
    DebugPrimitiveCollector* m_pCollector = nullptr;
};

struct CollectorRegistry {
    std::mutex m_mutex;
    // Sorted by name; string_view compares bytes as unsigned, like memcmp.
    vmk::small_vector<CollectorEntry, 16> m_GlobalCollectors;

    auto LowerBound(std::string_view name)
    {
        return std::lower_bound(m_GlobalCollectors.begin(), m_GlobalCollectors.end(), name,
                                [](const CollectorEntry& entry, std::string_view key) { return entry.m_name.view() < key; });
    }
};

CollectorRegistry& GetRegistry()
{
    // Made on first use, so collectors registered from other static
    // initialisers find it.
    static CollectorRegistry s_registry;
    return s_registry;
}

} // namespace

bool DebugPrimitiveCollectorBasic::RegisterCollector(std::string_view name, DebugPrimitiveCollector* collector)
{
    if (collector == nullptr) {
        return false;
    }
    CollectorRegistry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.m_mutex);
    const auto it = registry.LowerBound(name);
    if (it != registry.m_GlobalCollectors.end() && it->m_name.view() == name) {
        return false;
    }
    registry.m_GlobalCollectors.insert(it, CollectorEntry{vmk::SmallString<63>(name), collector});
    return true;
}

bool DebugPrimitiveCollectorBasic::UnregisterCollector(std::string_view name)
{
    CollectorRegistry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.m_mutex);
    const auto it = registry.LowerBound(name);
    if (it == registry.m_GlobalCollectors.end() || it->m_name.view() != name) {
        return false;
    }
    registry.m_GlobalCollectors.erase(it);
    return true;
}

DebugPrimitiveCollector* DebugPrimitiveCollectorBasic::GetCollector(std::string_view name)
{
    CollectorRegistry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.m_mutex);
    const auto it = registry.LowerBound(name);
    if (it == registry.m_GlobalCollectors.end() || it->m_name.view() != name) {
        // Every caller skips its debug drawing on null.
        return nullptr;
    }
    return it->m_pCollector;
}

} // namespace zun::graphics
