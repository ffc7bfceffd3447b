#include "platform/uikit/app/Screen.h"

#include "libs/vmk/Assert.h"
#include "platform/uikit/app/Video.h"

#include <SDL2/SDL.h>

namespace zun::platform {

Screen& Screen::Main()
{
    static Screen s_main;
    return s_main;
}

int32_t Screen::GetMaximumFramesPerSecond() const
{
    if (IsVideoStarted()) {
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
            return mode.refresh_rate;
        }
    }
    return DEFAULT_FRAMES_PER_SECOND;
}

void Screen::Configure(double widthPoints, double heightPoints, double nativeScale)
{
    ZUN_ASSERT(widthPoints > 0.0 && heightPoints > 0.0 && nativeScale > 0.0);
    m_size = Size{widthPoints, heightPoints};
    m_nativeScale = nativeScale;
}

} // namespace zun::platform
