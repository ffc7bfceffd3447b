#include "libs/hal/render/DeviceCallback.h"

#include "libs/hal/render/RenderDevice.h"
#include "libs/vmk/Assert.h"

namespace zun {

DeviceCallback::DeviceCallback(bool registerNow, int32_t priority) : m_priority(priority)
{
    if (registerNow) {
        Register(priority);
    }
}

DeviceCallback::~DeviceCallback()
{
    Unregister();
}

void DeviceCallback::Register(int32_t priority)
{
    ZUN_ASSERT(priority >= 0 && priority < NUM_PRIORITIES);
    if (m_registered) {
        return;
    }
    m_priority = priority;
    RenderDevice::Instance().RegisterDeviceCallback(*this);
}

void DeviceCallback::Unregister()
{
    if (!m_registered) {
        return;
    }
    // A device already gone has forgotten its listeners.
    if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
        pDevice->UnregisterDeviceCallback(*this);
    }
    m_registered = false;
}

} // namespace zun
