#include "platform/uikit/app/NotificationCenter.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::platform {

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter s_center;
    return s_center;
}

void NotificationCenter::AddObserver(const void* owner, std::string_view name, Observer observer)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT(observer);
    m_entries.push_back(Entry{m_nextId++, owner, vmk::string(name), std::move(observer)});
}

void NotificationCenter::RemoveObserver(const void* owner)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [owner](const Entry& entry) { return entry.m_owner == owner; }),
                    m_entries.end());
}

void NotificationCenter::Post(const Notification& notification)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    // Observers may come and go while they are called.
    vmk::vector<uint64_t> ids;
    for (const Entry& entry : m_entries) {
        if (entry.m_name == notification.m_name) {
            ids.push_back(entry.m_id);
        }
    }
    for (const uint64_t id : ids) {
        const auto found =
            std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& entry) { return entry.m_id == id; });
        if (found != m_entries.end()) {
            const Observer observer = found->m_observer;
            observer(notification);
        }
    }
}

} // namespace zun::platform
