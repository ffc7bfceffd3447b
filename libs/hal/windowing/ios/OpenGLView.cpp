#include "libs/hal/windowing/ios/OpenGLView.h"

#include "libs/hal/windowing/ios/OpenGLViewBacking.h"
#include "libs/hal/windowing/ios/Window.h"
#include "platform/uikit/app/NativeWindow.h"

namespace zun {

OpenGLView::OpenGLView(Window* pWindow, InputHAL* pInput, float x, float y, float width, float height)
    : m_pWindow(pWindow)
    , m_pInput(pInput)
{
    m_backing = OpenGLViewBacking::Create(platform::Rect{platform::Point{x, y}, platform::Size{width, height}}, this);
    if (m_pWindow != nullptr) {
        m_backing->SetContentScaleFactor(m_pWindow->GetNativeWindow().GetContentScaleFactor());
    }
}

OpenGLView::~OpenGLView()
{
    // The backing view may live on (the input object holds it as the text
    // field's host): it must not reach this object any more.
    m_backing->DetachOpenGLView();
}

void OpenGLView::GetSize(float* pWidth, float* pHeight) const
{
    const platform::Rect frame = m_backing->GetFrame();
    *pWidth = static_cast<float>(frame.size.width);
    *pHeight = static_cast<float>(frame.size.height);
}

bool OpenGLView::UpdateDrawableSize(uint32_t& width, uint32_t& height, vmk::shared_ptr<OpenGLView>& view)
{
    const float scale = static_cast<float>(m_backing->GetContentScaleFactor());
    const platform::Rect frame = m_backing->GetFrame();
    const uint32_t drawableWidth = static_cast<uint32_t>(scale * static_cast<float>(frame.size.width));
    const uint32_t drawableHeight = static_cast<uint32_t>(scale * static_cast<float>(frame.size.height));
    if (width == drawableWidth && height == drawableHeight && view.get() == this) {
        return false;
    }
    width = drawableWidth;
    height = drawableHeight;
    view = shared_from_this();
    return true;
}

platform::GLLayer& OpenGLView::GetLayer() const
{
    return m_backing->GetEaglLayer();
}

} // namespace zun
