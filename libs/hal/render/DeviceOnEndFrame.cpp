#include "libs/hal/render/DeviceOnEndFrame.h"

#include "libs/hal/render/RenderDevice.h"

namespace zun {

DeviceOnEndFrame::DeviceOnEndFrame(bool registerNow)
{
    if (registerNow) {
        Register();
    }
}

DeviceOnEndFrame::~DeviceOnEndFrame()
{
    Unregister();
}

void DeviceOnEndFrame::Register()
{
    RenderDevice::Instance().RegisterEndFrameCallback(*this);
}

void DeviceOnEndFrame::Unregister()
{
    if (!m_registered) {
        return;
    }
    if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
        pDevice->UnregisterEndFrameCallback(*this);
    }
    m_registered = false;
}

} // namespace zun
