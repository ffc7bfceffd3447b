#pragma once
// Stand-in for the platform's notification centre: named notifications
// posted on the main thread to the observers of that name, in the order
// they were added. Main thread only.

#include "libs/vmk/Containers.h"
#include "platform/uikit/app/Geometry.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace zun::platform {

struct Notification {
    vmk::string m_name;
    // The object that posted it; null when none was given.
    const void* m_pObject = nullptr;
    // Text entries of the user information, in the order they were added.
    vmk::vector<std::pair<vmk::string, vmk::string>> m_userInfo;
    // The keyboard notifications' end frame, in screen points.
    bool m_hasKeyboardFrameEnd = false;
    Rect m_keyboardFrameEnd;

    // The first text entry of that key; null when there is none.
    const vmk::string* FindUserInfo(std::string_view key) const
    {
        for (const auto& entry : m_userInfo) {
            if (entry.first == key) {
                return &entry.second;
            }
        }
        return nullptr;
    }
};

class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    static NotificationCenter& Default();

    // `owner` identifies the observer for removal.
    void AddObserver(const void* owner, std::string_view name, Observer observer);
    // Every observation of the owner; those not yet called in a post that
    // is under way are skipped.
    void RemoveObserver(const void* owner);
    void Post(const Notification& notification);

private:
    struct Entry {
        uint64_t m_id;
        const void* m_owner;
        vmk::string m_name;
        Observer m_observer;
    };

    vmk::vector<Entry> m_entries;
    uint64_t m_nextId = 1;
};

} // namespace zun::platform
