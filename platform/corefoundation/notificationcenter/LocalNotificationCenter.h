#pragma once
// Stand-in for the platform's local notification centre: observers
// registered by name (and, optionally, by the object that posts) are called
// at once, on the thread that posts. Removal waits for a delivery under way
// on another thread, so an observer that removes itself before it goes is
// never called afterwards. Observers must not post or remove from another
// thread while they are called.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <mutex>
#include <string_view>

namespace zun::platform {

// The integer entries a notification carries.
class NotificationUserInfo {
public:
    void Set(std::string_view key, int64_t value);
    bool Contains(std::string_view key) const;
    // False, with `value` untouched, when the key is absent.
    bool Get(std::string_view key, int64_t& value) const;

private:
    vmk::vector<std::pair<vmk::string, int64_t>> m_entries;
};

class LocalNotificationCenter;

using LocalNotificationCallback = void (*)(LocalNotificationCenter* pCenter, void* pObserver, const char* pName,
                                           const void* pObject, const NotificationUserInfo* pUserInfo);

class LocalNotificationCenter {
public:
    static LocalNotificationCenter& GetLocalCenter();

    // `pObject` null: notifications of that name from any object.
    void AddObserver(void* pObserver, LocalNotificationCallback callback, const char* pName, const void* pObject);
    void RemoveEveryObserver(void* pObserver);
    void Post(const char* pName, const void* pObject, const NotificationUserInfo* pUserInfo);
    uint32_t GetObserverCount() const;

private:
    struct Entry {
        void* m_pObserver;
        LocalNotificationCallback m_callback;
        vmk::string m_name;
        const void* m_pObject;
    };

    // Recursive: an observer may add or remove observers while it is called.
    mutable std::recursive_mutex m_mutex;
    vmk::vector<Entry> m_entries;
};

} // namespace zun::platform
