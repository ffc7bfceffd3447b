#pragma once
// What the platform shell knows at launch, handed to the application object:
// the main screen's size in points, the scale between points and pixels, the
// reference size of the scale rule, the delegate and the argument list.

#include "libs/framework/sysinitparams/SystemInitParams.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class AppDelegate;

struct AppInitParams {
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    // Copied into the window description; the window of this platform does
    // not read it.
    uint8_t m_WindowFlags = 1;
    // Points per pixel.
    float m_Scale = 1.0f;
    // 0 switches the delegate's reference-size rule off.
    uint32_t m_ReferenceWidth = 1280;
    uint32_t m_ReferenceHeight = 1024;
    vmk::shared_ptr<AppDelegate> m_AppDelegate;
    SystemInitParams m_SystemInitParams;
};

} // namespace zun
