#include "libs/hal/thread/ThreadLocalMap.h"

#include "libs/vmk/Containers.h"

namespace zun {

namespace {

struct Entry {
    void* m_value;
    ThreadLocalMap::ReleaseFunction m_release;
};

// Ordered by key address, so a thread's values are released in ascending key
// order when it ends.
struct PerThreadMap {
    vmk::map<const void*, Entry> m_entries;

    ~PerThreadMap()
    {
        for (auto& [key, entry] : m_entries) {
            if (entry.m_release != nullptr) {
                entry.m_release(entry.m_value);
                entry.m_value = nullptr;
            }
        }
    }
};

PerThreadMap& ThisThreadMap()
{
    thread_local PerThreadMap s_map;
    return s_map;
}

} // namespace

void* ThreadLocalMap::Get(const void* key)
{
    auto& entries = ThisThreadMap().m_entries;
    auto found = entries.find(key);
    return found != entries.end() ? found->second.m_value : nullptr;
}

void ThreadLocalMap::Set(const void* key, void* value, ReleaseFunction release)
{
    auto& entries = ThisThreadMap().m_entries;
    auto found = entries.find(key);
    if (found == entries.end()) {
        if (value != nullptr) {
            entries.emplace(key, Entry{value, release});
        }
        return;
    }
    if (release != nullptr) {
        release(found->second.m_value);
    }
    if (value != nullptr) {
        found->second = Entry{value, release};
    } else {
        entries.erase(found);
    }
}

} // namespace zun
