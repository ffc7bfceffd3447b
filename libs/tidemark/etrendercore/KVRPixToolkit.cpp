#include "libs/tidemark/etrendercore/KVRPixToolkit.h"

#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace zun::tidemark {

KVRPixToolkit::KVRPixToolkit(int32_t canvasWidth, int32_t canvasHeight, int32_t minimumWidth, int32_t minimumHeight)
    : m_minimumWidth(std::max(minimumWidth, 0))
    , m_minimumHeight(std::max(minimumHeight, 0))
    , m_screenWidth(canvasWidth)
    , m_screenHeight(canvasHeight)
{
    m_target.SetScreenSize(canvasWidth, canvasHeight);
    SetCanvasSize(canvasWidth, canvasHeight);
}

void KVRPixToolkit::SetFog(float intensity, int32_t distance)
{
    m_fogIntensity = std::isnan(intensity) ? 0.0f : std::clamp(intensity, 0.0f, 1.0f);
    m_fogDistance = distance;
}

void KVRPixToolkit::SetSkyboxColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    m_skyboxColour[0] = red;
    m_skyboxColour[1] = green;
    m_skyboxColour[2] = blue;
    m_skyboxColour[3] = alpha;
}

void KVRPixToolkit::WriteFrame(ETRenderCore& core)
{
    WriteFrame(core, m_target.FindChanges(m_changes, m_pix2D.GetWriteRecord()));
}

void KVRPixToolkit::WriteFrame(ETRenderCore& core, bool changesKnown)
{
    ETFrameData& frame = core.GetLogicFrame();
    frame.m_canvasOffsetX = m_target.GetCanvasOffsetX();
    frame.m_canvasOffsetY = m_target.GetCanvasOffsetY();
    frame.m_screenWidth = m_target.GetScreenWidth();
    frame.m_screenHeight = m_target.GetScreenHeight();
    frame.m_uiVisible = m_uiVisible;
    frame.m_uiQuality = m_uiQuality;
    frame.m_fogIntensity = m_fogIntensity;
    frame.m_fogDistance = m_fogDistance;
    std::copy(std::begin(m_skyboxColour), std::end(m_skyboxColour), frame.m_skyboxColour);
    frame.m_skyboxEnabled = m_skyboxEnabled;
    ETFrameContent& content = core.GetLogicContent();
    content.m_uiPixels = m_target.GetCurrent();
    content.m_uiWidth = m_target.GetCanvasWidth();
    content.m_uiHeight = m_target.GetCanvasHeight();
    content.m_uiOnly = m_uiOnlyFrame;
    content.m_uiUnchanged = changesKnown && m_changes.empty();
    content.m_uiChangesKnown = changesKnown;
    if (changesKnown) {
        content.m_uiChanges = m_changes;
    } else {
        content.m_uiChanges.clear();
    }
}

void KVRPixToolkit::NextFrame()
{
    m_frameHandedOver = false;
    // One comparison serves the render side and the next target's copy.
    const bool changesKnown = m_target.FindChanges(m_changes, m_pix2D.GetWriteRecord());
    if (ETRenderCore* pCore = ETRenderCore::GetInstance()) {
        WriteFrame(*pCore, changesKnown);
        m_frameHandedOver = KVRRenderer::Instance().PresentLogicFrame();
    }
    m_target.Flip(changesKnown ? &m_changes : nullptr);
    BindTarget();
    m_uiOnlyFrame = false;
}

void KVRPixToolkit::SetCanvasSize(int32_t width, int32_t height)
{
    width = std::max({width, m_minimumWidth, 1});
    height = std::max({height, m_minimumHeight, 1});
    if (width > MAX_SIDE || height > MAX_SIDE) {
        g_graphicsWarnings.Warn("canvas of %d x %d refused", width, height);
        return;
    }
    if (width == m_canvasWidth && height == m_canvasHeight && std::as_const(m_pix2D).GetPixels() != nullptr) {
        return;
    }
    m_canvasWidth = width;
    m_canvasHeight = height;
    m_target.SetCanvasSize(width, height);
    m_rasteriser3D.SetTargetSize(width, height);
    BindTarget();
}

void KVRPixToolkit::BindTarget()
{
    m_pix2D.SetBuffer(m_target.GetCurrent(), m_target.GetCanvasWidth(), m_target.GetCanvasHeight());
    // What the frame writes is recorded, so that the comparison looks only
    // there and a clear skips what is 0 already.
    m_pix2D.StartWriteRecord(m_target.GetZeroBands());
}

void KVRPixToolkit::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The fit comes from the window and the options: keep the area inside
    // the canvas whatever they say.
    m_areaX = std::clamp(x, 0, m_canvasWidth);
    m_areaY = std::clamp(y, 0, m_canvasHeight);
    m_areaWidth = std::clamp(width, 0, m_canvasWidth - m_areaX);
    m_areaHeight = std::clamp(height, 0, m_canvasHeight - m_areaY);
    m_target.SetCanvasSize(m_canvasWidth, m_canvasHeight);
    m_rasteriser3D.SetTargetSize(m_canvasWidth, m_canvasHeight);
    BindTarget();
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
    m_target.SetScreenSize(width, height);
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

void KVRPixToolkit::SetBrightness(double brightness)
{
    if (!std::isfinite(brightness) || brightness <= 0.0) {
        return;
    }
    m_brightness = brightness;
    m_rasteriser3D.InvalidateTextures();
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
