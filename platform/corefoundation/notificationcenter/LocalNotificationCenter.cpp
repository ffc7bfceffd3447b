#include "platform/corefoundation/notificationcenter/LocalNotificationCenter.h"

#include <algorithm>

namespace zun::platform {

void NotificationUserInfo::Set(std::string_view key, int64_t value)
{
    for (auto& entry : m_entries) {
        if (std::string_view(entry.first) == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.emplace_back(vmk::string(key), value);
}

bool NotificationUserInfo::Contains(std::string_view key) const
{
    int64_t value = 0;
    return Get(key, value);
}

bool NotificationUserInfo::Get(std::string_view key, int64_t& value) const
{
    for (const auto& entry : m_entries) {
        if (std::string_view(entry.first) == key) {
            value = entry.second;
            return true;
        }
    }
    return false;
}

LocalNotificationCenter& LocalNotificationCenter::GetLocalCenter()
{
    static LocalNotificationCenter s_center;
    return s_center;
}

void LocalNotificationCenter::AddObserver(void* pObserver, LocalNotificationCallback callback, const char* pName,
                                          const void* pObject)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_entries.push_back(Entry{pObserver, callback, vmk::string(pName != nullptr ? pName : ""), pObject});
}

void LocalNotificationCenter::RemoveEveryObserver(void* pObserver)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [pObserver](const Entry& entry) { return entry.m_pObserver == pObserver; }),
                    m_entries.end());
}

void LocalNotificationCenter::Post(const char* pName, const void* pObject, const NotificationUserInfo* pUserInfo)
{
    const std::string_view name(pName != nullptr ? pName : "");
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // By index over a copy of the matches: an observer may change the list.
    vmk::vector<Entry> matches;
    for (const Entry& entry : m_entries) {
        if (std::string_view(entry.m_name) == name && (entry.m_pObject == nullptr || entry.m_pObject == pObject)) {
            matches.push_back(entry);
        }
    }
    for (const Entry& match : matches) {
        const bool stillThere = std::any_of(m_entries.begin(), m_entries.end(), [&match](const Entry& entry) {
            return entry.m_pObserver == match.m_pObserver && entry.m_callback == match.m_callback;
        });
        if (stillThere) {
            match.m_callback(this, match.m_pObserver, pName, pObject, pUserInfo);
        }
    }
}

uint32_t LocalNotificationCenter::GetObserverCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<uint32_t>(m_entries.size());
}

} // namespace zun::platform
