// Canvas sizing of the ported client's shell.

#include "libs/hal/windowing/ios/Window.h"
#include "libs/tidemark/apphost/AppHost.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/javapal/GameShell.h"

#include <algorithm>
#include <cmath>

namespace zun::tidemark {

int32_t g_fitWidth = 0;
int32_t g_fitHeight = 0;

namespace {

int32_t RoundHalfAwayFromZero(float value)
{
    const float rounded = value < 0.0f ? value - 0.5f : value + 0.5f;
    // Not a number or beyond 32 bits: the window and the options are
    // outside data, so clamp instead of converting out of range.
    if (!(std::fabs(rounded) < 2.0e9f)) {
        return rounded < 0.0f ? -2000000000 : 2000000000;
    }
    return static_cast<int32_t>(rounded);
}

// 32-bit, truncating toward zero; a division by 0 gives 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t divisor)
{
    if (divisor == 0) {
        return 0;
    }
    const int64_t product = static_cast<int64_t>(a) * b / divisor;
    return static_cast<int32_t>(std::clamp<int64_t>(product, INT32_MIN, INT32_MAX));
}

} // namespace

GameShell::CanvasFit GameShell::FitCanvas(float width, float height, float scale, int32_t minWidth, int32_t minHeight,
                                          int32_t designWidth, int32_t designHeight)
{
    CanvasFit fit;
    fit.m_canvasWidth = std::max(RoundHalfAwayFromZero(width / scale), minWidth);
    fit.m_canvasHeight = std::max(RoundHalfAwayFromZero(height / scale), minHeight);
    fit.m_canvasWidth = fit.m_canvasWidth <= 0 ? 1 : fit.m_canvasWidth;
    fit.m_canvasHeight = fit.m_canvasHeight <= 0 ? 1 : fit.m_canvasHeight;

    fit.m_fitWidth = designWidth;
    fit.m_fitHeight = designHeight;
    if (designWidth > fit.m_canvasWidth) {
        fit.m_fitHeight = MulDiv(fit.m_canvasWidth, designHeight, designWidth);
        fit.m_fitWidth = fit.m_canvasWidth;
        if (fit.m_fitHeight > fit.m_canvasHeight) {
            fit.m_fitWidth = MulDiv(fit.m_canvasHeight, designWidth, designHeight);
            fit.m_fitHeight = fit.m_canvasHeight;
        }
    } else if (designHeight > fit.m_canvasHeight) {
        fit.m_fitWidth = MulDiv(fit.m_canvasHeight, designWidth, designHeight);
        fit.m_fitHeight = fit.m_canvasHeight;
    }
    fit.m_offset = (fit.m_canvasWidth - fit.m_fitWidth) / 2;
    return fit;
}

void GameShell::OnCanvasResize()
{
    float scale = 1.0f;
    float width = 0.0f;
    float height = 0.0f;
    if (ETRenderCore* pCore = ETRenderCore::GetInstance()) {
        // The same measure as the logic loop's canvas check (the window's
        // points over the start-up scale), so that a resize settles.
        pCore->GetPublishedWindowSize(width, height);
        scale = pCore->GetPublishedScale();
    }
    // Pointer positions arrive in the window's pixels, whatever the canvas;
    // with no window behind the client (a headless boot) they are taken as
    // canvas pixels.
    const float windowWidth = width;
    const float windowHeight = height;
    if ((m_forcedCanvasSize.m_flags & 1) != 0) {
        width = static_cast<float>(m_forcedCanvasSize.m_width);
        height = static_cast<float>(m_forcedCanvasSize.m_height);
    }
    const CanvasFit fit = FitCanvas(width, height, scale, m_minWidth, m_minHeight, m_designWidth, m_designHeight);
    m_canvasWidth = fit.m_canvasWidth;
    m_canvasHeight = fit.m_canvasHeight;
    g_fitWidth = fit.m_fitWidth;
    g_fitHeight = fit.m_fitHeight;

    if (m_pToolkit != nullptr) {
        m_pToolkit->SetMinimumSize(m_minWidth, m_minHeight);
        const bool hasWindow = windowWidth >= 1.0f && windowHeight >= 1.0f;
        m_pToolkit->SetScreenSize(hasWindow ? RoundHalfAwayFromZero(windowWidth) : m_canvasWidth,
                                  hasWindow ? RoundHalfAwayFromZero(windowHeight) : m_canvasHeight);
        m_pToolkit->SetCanvasSize(m_canvasWidth, m_canvasHeight);
        m_pToolkit->Resize(fit.m_offset, 0, fit.m_fitWidth, fit.m_fitHeight);
    }
    m_resizeSeen = true;

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    Window* pWindow = m_pHost != nullptr ? m_pHost->GetHostWindow() : nullptr;
    if (pWindow != nullptr) {
        pWindow->GetSafeAreaInsets(left, top, right, bottom);
    }
    if (left < 0 || top < 0 || right < 0 || bottom < 0) {
        OnWindowResized(false);
        return;
    }
    const int32_t safeWidth = fit.m_fitWidth - right - left;
    const int32_t safeHeight = fit.m_fitHeight - bottom - top;
    if (left == m_safeX && top == m_safeY && safeWidth == m_safeWidth && safeHeight == m_safeHeight) {
        OnWindowResized(false);
        return;
    }
    m_safeX = left;
    m_safeY = top;
    m_safeWidth = safeWidth;
    m_safeHeight = safeHeight;
    OnWindowResized(true);
}

} // namespace zun::tidemark
