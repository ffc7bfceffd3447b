#include "platform/opengles/eagl/GLLayer.h"

#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/View.h"

#include <SDL2/SDL.h>

namespace zun::platform {

SDL_Window* GLLayer::GetSystemWindow() const
{
    const NativeWindow* pWindow = GetView().GetWindow();
    return pWindow != nullptr ? pWindow->GetSystemWindow() : nullptr;
}

bool GLLayer::GetDrawableSize(int32_t& width, int32_t& height) const
{
    width = 0;
    height = 0;
    SDL_Window* pWindow = GetSystemWindow();
    if (pWindow == nullptr) {
        return false;
    }
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(pWindow, &w, &h);
    width = w;
    height = h;
    return true;
}

} // namespace zun::platform
