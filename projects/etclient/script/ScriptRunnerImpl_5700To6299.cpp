// Operations 5700-6299: the viewport and camera zooms, the viewport's shape
// limits, the interface scale and quality, the usable screen area and the
// minimum canvas width. A value is "positive as 16 bits" when its low 16
// bits, read signed, are at least 1; values that are not fall back to the
// defaults.

#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientConstants.h"
#include "projects/etclient/script/ClientOpRanges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zun {

namespace {

constexpr int32_t LARGE_LAYOUT_MIN_WIDTH = 894;
constexpr float LARGE_LAYOUT_SCALE = 4.0f;
constexpr float SCALE_UNIT = 0.01f;
constexpr int32_t ZOOM_EXPONENT_BASE = 7;
constexpr int32_t ZOOM_STEPS_PER_DOUBLING = 256;
constexpr double LN2 = 0.6931471805599453;

bool IsPositive16(int32_t value)
{
    return int16_t(uint16_t(uint32_t(value))) >= 1;
}

int16_t Low16(int32_t value)
{
    return int16_t(uint16_t(uint32_t(value)));
}

// Truncation toward zero; a value that is not finite or not an int gives 0.
int32_t TruncateOrZero(double value)
{
    if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) {
        return 0;
    }
    return int32_t(value);
}

// 2 ^ (7 + a / 256), the exponent formed in single precision.
int16_t ViewportZoom(int32_t a)
{
    const float exponent = float(a) * (1.0f / float(ZOOM_STEPS_PER_DOUBLING)) + float(ZOOM_EXPONENT_BASE);
    const int32_t zoom = TruncateOrZero(std::pow(2.0, double(exponent)));
    return IsPositive16(zoom) ? Low16(zoom) : ClientSwitches::VIEWPORT_ZOOM_SMALL;
}

int32_t ZoomToScript(int16_t zoom)
{
    if (zoom <= 0) {
        return 0;
    }
    return TruncateOrZero(std::log(double(zoom)) * ZOOM_STEPS_PER_DOUBLING / LN2 -
                          ZOOM_STEPS_PER_DOUBLING * ZOOM_EXPONENT_BASE);
}

float UIScale(Client& client)
{
    const tidemark::KVRPixToolkit* pToolkit = client.GetToolkit();
    const float scale = pToolkit != nullptr ? pToolkit->GetUIScale() : 1.0f;
    return scale > 0.0f ? scale : 1.0f;
}

void SetUIScale(Client& client, float scale)
{
    if (tidemark::KVRPixToolkit* pToolkit = client.GetToolkit()) {
        pToolkit->SetUIScale(scale);
    }
    client.UpdateCanvasSize();
    client.LayoutRootInterface(client.GetCanvasWidth(), client.GetCanvasHeight());
}

} // namespace

int32_t RunViewportRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                         bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    Client* pClient = GetScriptClient(runner);
    if (pClient == nullptr) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client& client = *pClient;
    ClientSwitches& switches = client.GetSwitches();
    WorldViewState& view = client.GetWorldView();
    int32_t v[4] = {};
    switch (code) {
    case 6200:
        if (runner.PopInts(v, 2)) {
            view.m_fovZoomShort = ViewportZoom(v[0]);
            view.m_fovZoomTall = ViewportZoom(v[1]);
        }
        return CONTINUE;
    case 6201:
        if (runner.PopInts(v, 2)) {
            view.m_cameraZoomShort = IsPositive16(v[0]) ? Low16(v[0]) : ClientSwitches::CAMERA_ZOOM_SMALL;
            view.m_cameraZoomTall = IsPositive16(v[1]) ? Low16(v[1]) : ClientSwitches::CAMERA_ZOOM_LARGE;
        }
        return CONTINUE;
    case 6202:
        if (runner.PopInts(v, 4)) {
            auto limits = [](int32_t minimum, int32_t maximum, int32_t& outMin, int32_t& outMax) {
                const int16_t low = IsPositive16(minimum) ? Low16(minimum) : ClientSwitches::SHAPE_MIN;
                outMin = low;
                if (!IsPositive16(maximum)) {
                    outMax = ClientSwitches::SHAPE_MAX;
                } else {
                    outMax = uint16_t(Low16(maximum)) >= uint16_t(low) ? Low16(maximum) : low;
                }
            };
            // The first pair bounds the zoom the shape correction may
            // pick, the second the view's aspect.
            limits(v[0], v[1], view.m_fovZoomMinTall, view.m_fovZoomMaxWide);
            limits(v[2], v[3], view.m_fovRatioMin, view.m_fovRatioMax);
        }
        return CONTINUE;
    case 6203:
        // Fits the view into the world-view component as a draw would,
        // without drawing; -1, -1 while no component shows the world.
        if (const vmk::shared_ptr<IfType> pComponent = client.GetWorldViewComponent()) {
            client.SetViewportShape(0, 0, pComponent->m_resolvedWidth, pComponent->m_resolvedHeight, false);
            runner.PushInt(view.m_viewportWidth);
            runner.PushInt(view.m_viewportHeight);
        } else {
            runner.PushInt(-1);
            runner.PushInt(-1);
        }
        return CONTINUE;
    case 6204:
        runner.PushInt(int16_t(view.m_cameraZoomShort));
        runner.PushInt(int16_t(view.m_cameraZoomTall));
        return CONTINUE;
    case 6205:
        runner.PushInt(ZoomToScript(int16_t(view.m_fovZoomShort)));
        runner.PushInt(ZoomToScript(int16_t(view.m_fovZoomTall)));
        return CONTINUE;
    case 6210:
        if (runner.PopInt(v[0])) {
            SetUIScale(client, float(v[0]) * SCALE_UNIT);
        }
        return CONTINUE;
    case 6211: runner.PushInt(int32_t(std::lround(double(UIScale(client)) * 100.0))); return CONTINUE;
    case 6212: SetUIScale(client, switches.m_largeLayout != 0 ? LARGE_LAYOUT_SCALE : 1.0f); return CONTINUE;
    case 6213:
        if (runner.PopInt(v[0]) && uint32_t(v[0]) <= 2u) {
            client.GetServices().m_pDeviceOptions->SetValue("UIQuality", v[0]);
        }
        return CONTINUE;
    case 6220: runner.PushInt(TruncateOrZero(switches.m_usableWidth / UIScale(client))); return CONTINUE;
    case 6221: runner.PushInt(TruncateOrZero(switches.m_usableHeight / UIScale(client))); return CONTINUE;
    case 6222: {
        const float scale = UIScale(client);
        runner.PushInt(TruncateOrZero(switches.m_usableWidth / scale) + TruncateOrZero(switches.m_rightMargin / scale));
        return CONTINUE;
    }
    case 6223: {
        const float scale = UIScale(client);
        runner.PushInt(TruncateOrZero(switches.m_usableHeight / scale) +
                       TruncateOrZero(switches.m_bottomMargin / scale));
        return CONTINUE;
    }
    case 6230:
        if (runner.PopInt(v[0])) {
            const int32_t floor = switches.m_largeLayout != 0 ? LARGE_LAYOUT_MIN_WIDTH : ClientConstants::MIN_FIXED_WIDTH;
            const int32_t width = std::max(v[0], floor);
            if (width != client.m_sWidMin) {
                switches.m_resizeNeeded = 1;
            }
            client.m_sWidMin = width;
            client.UpdateCanvasSize();
        }
        return CONTINUE;
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

} // namespace zun
