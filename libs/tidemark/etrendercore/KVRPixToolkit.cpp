#include "libs/tidemark/etrendercore/KVRPixToolkit.h"

#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"

#include <algorithm>
#include <cmath>

namespace zun::tidemark {

KVRPixToolkit::KVRPixToolkit(int32_t canvasWidth, int32_t canvasHeight, int32_t minimumWidth, int32_t minimumHeight)
    : m_minimumWidth(std::max(minimumWidth, 0))
    , m_minimumHeight(std::max(minimumHeight, 0))
    , m_screenWidth(canvasWidth)
    , m_screenHeight(canvasHeight)
{
    SetCanvasSize(canvasWidth, canvasHeight);
}

void KVRPixToolkit::SetCanvasSize(int32_t width, int32_t height)
{
    width = std::max({width, m_minimumWidth, 1});
    height = std::max({height, m_minimumHeight, 1});
    if (width > MAX_SIDE || height > MAX_SIDE) {
        g_graphicsWarnings.Warn("canvas of %d x %d refused", width, height);
        return;
    }
    if (width == m_canvasWidth && height == m_canvasHeight && m_pix2D.GetPixels() != nullptr) {
        return;
    }
    m_canvasWidth = width;
    m_canvasHeight = height;
    m_pix2D.SetPixMap(vmk::make_shared<Sprite32>(width, height));
}

void KVRPixToolkit::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The fit comes from the window and the options: keep the area inside
    // the canvas whatever they say.
    m_areaX = std::clamp(x, 0, m_canvasWidth);
    m_areaY = std::clamp(y, 0, m_canvasHeight);
    m_areaWidth = std::clamp(width, 0, m_canvasWidth - m_areaX);
    m_areaHeight = std::clamp(height, 0, m_canvasHeight - m_areaY);
    m_pix2D.SetPixMap(vmk::make_shared<Sprite32>(m_canvasWidth, m_canvasHeight));
}

void KVRPixToolkit::SetMinimumSize(int32_t width, int32_t height)
{
    m_minimumWidth = std::max(width, 0);
    m_minimumHeight = std::max(height, 0);
}

void KVRPixToolkit::SetScreenSize(int32_t width, int32_t height)
{
    m_screenWidth = width;
    m_screenHeight = height;
    RecomputeCanvasSize();
}

void KVRPixToolkit::SetUIScale(float scale)
{
    m_uiScale = std::isnan(scale) ? MIN_UI_SCALE : std::clamp(scale, MIN_UI_SCALE, MAX_UI_SCALE);
    RecomputeCanvasSize();
}

void KVRPixToolkit::SetUIQuality(int32_t quality)
{
    m_uiQuality = std::clamp(quality, 0, MAX_UI_QUALITY);
}

float KVRPixToolkit::GetCanvasScale() const
{
    return m_canvasWidth > 0 ? float(m_screenWidth) / float(m_canvasWidth) : 1.0f;
}

void KVRPixToolkit::RecomputeCanvasSize()
{
    // Half away from zero, as the canvas sizing of the shell rounds.
    auto fit = [this](int32_t screen) {
        const double size = std::round(double(screen) / double(m_uiScale));
        return static_cast<int32_t>(std::clamp(size, double(INT32_MIN), double(INT32_MAX)));
    };
    SetCanvasSize(fit(m_screenWidth), fit(m_screenHeight));
}

} // namespace zun::tidemark
