#pragma once
// A listener of the render device: told of context resets (before and
// after) and of view resizes. Listeners sit in four priority lists (0 first)
// and are called in registration order within a list. Registration is main
// thread only and refused while the device walks its lists; unregistering
// during a walk takes effect when the walk ends (the listener is not called
// again in that walk). The destructor unregisters.

#include "libs/hal/render/RenderTypes.h"

#include <cstdint>

namespace zun {

class DeviceCallback {
public:
    static constexpr int32_t NUM_PRIORITIES = 4;

    DeviceCallback(bool registerNow, int32_t priority);
    virtual ~DeviceCallback();

    DeviceCallback(const DeviceCallback&) = delete;
    DeviceCallback& operator=(const DeviceCallback&) = delete;

    // The device lost its GPU objects without a reset; this platform never
    // reports it.
    virtual void OnDeviceLost() {}
    // False before a context reset, true after it.
    virtual void OnDeviceReset(bool afterReset) { (void)afterReset; }
    virtual void OnViewResize(const ViewResizeInfo& info) { (void)info; }

    // Registers with the device unless already registered.
    void Register(int32_t priority);
    void Unregister();
    bool IsRegistered() const { return m_registered; }
    int32_t GetPriority() const { return m_priority; }

private:
    friend class RenderDevice;

    int32_t m_priority;
    bool m_registered = false;
};

} // namespace zun
