#pragma once
// The client's drawing state between frames: the world view's two fades
// (sky-box colour and fog), the canvas (whether it is resizable, the pending
// recompute after a window resize), the frame's timing (the sub-tick
// fraction and the time of the last draw), the screen rectangles the
// interface draw painted and the redraws asked of them, the interface draw's
// pointer-side state and the world view's own state.
//
// Owned by the client for its whole life. The frame draw, the canvas update
// and the window-resize handler (drawing/ClientDraw.cpp), the interface draw
// (ClientInterfaceDraw.cpp), the world view (ClientWorldView.cpp), the
// minimap draw, the loading stage (which hands the fades the toolkit), the
// title states (which clear the sky-box fade), the component layout, the
// minimenu, the login and the camera change or read it through
// `Client::GetDrawing()` or the client's forwarders (`Client::GetWorldView`,
// `GetInterfaceDraw`, `GetScreenRects`, `IsCanvasResizable` and the like);
// the console's sky-box and fog commands set the fades by hand. On the
// logic thread only.
//
// It reaches nothing of the rest of the client: what to draw and when stays
// a step of `Client`.

#include "projects/etclient/drawing/FogFade.h"
#include "projects/etclient/drawing/SkyboxColourFade.h"
#include "projects/etclient/drawing/WorldViewState.h"
#include "projects/etclient/interfaces/InterfaceDrawState.h"

#include <cstdint>

namespace zun {

class ClientDrawing {
public:
    static constexpr int32_t MAX_SCREEN_RECTS = 100;

    // The top-level areas the interface draw painted this frame, so that
    // only changed areas are redrawn and presented.
    struct ScreenRects {
        int32_t m_count = 0;
        int32_t m_x[MAX_SCREEN_RECTS] = {};
        int32_t m_y[MAX_SCREEN_RECTS] = {};
        int32_t m_width[MAX_SCREEN_RECTS] = {};
        int32_t m_height[MAX_SCREEN_RECTS] = {};
        uint8_t m_redrawRequested[MAX_SCREEN_RECTS] = {};
        uint8_t m_drawnThisFrame[MAX_SCREEN_RECTS] = {};
        uint8_t m_previousRequest[MAX_SCREEN_RECTS] = {};
    };

    ClientDrawing() = default;
    ClientDrawing(const ClientDrawing&) = delete;
    ClientDrawing& operator=(const ClientDrawing&) = delete;

    // ---- Fades ----
    // The world view's fades: sky-box colour (cleared in the title states
    // and by a fixed canvas) and fog.
    SkyboxColourFade& GetSkyboxFade() { return m_skyboxFade; }
    const SkyboxColourFade& GetSkyboxFade() const { return m_skyboxFade; }
    FogFade& GetFogFade() { return m_fogFade; }
    const FogFade& GetFogFade() const { return m_fogFade; }

    // ---- Canvas ----
    // Whether the canvas follows the window (the "WindowMode" option is
    // resizable); the canvas update sets it.
    bool IsCanvasResizable() const { return m_resizableCanvas; }
    void SetCanvasResizable(bool resizable) { m_resizableCanvas = resizable; }
    // When non-zero, the frame draw recomputes the canvas size once this
    // time (client milliseconds) passed; the canvas update sets it back to 0.
    int64_t GetCanvasUpdateDueMs() const { return m_canvasUpdateDueMs; }
    void SetCanvasUpdateDueMs(int64_t dueMs) { m_canvasUpdateDueMs = dueMs; }
    // Set by the window-resize handler along with the due time.
    bool IsWindowChanged() const { return m_windowChanged; }
    void SetWindowChanged(bool changed) { m_windowChanged = changed; }

    // ---- The frame ----
    // A draw starts: the fraction of the tick it draws at and the time.
    void BeginFrame(float subTickFraction, int64_t nowMs)
    {
        m_subTickFraction = subTickFraction;
        m_lastDrawTimeMs = nowMs;
    }
    float GetSubTickFraction() const { return m_subTickFraction; }
    int64_t GetLastDrawTimeMs() const { return m_lastDrawTimeMs; }
    ScreenRects& GetScreenRects() { return m_screenRects; }
    const ScreenRects& GetScreenRects() const { return m_screenRects; }
    InterfaceDrawState& GetInterfaceDraw() { return m_interfaceDraw; }
    const InterfaceDrawState& GetInterfaceDraw() const { return m_interfaceDraw; }
    WorldViewState& GetWorldView() { return m_worldView; }
    const WorldViewState& GetWorldView() const { return m_worldView; }

private:
    SkyboxColourFade m_skyboxFade;
    FogFade m_fogFade;
    bool m_resizableCanvas = false;
    bool m_windowChanged = false;
    int64_t m_canvasUpdateDueMs = 0;
    float m_subTickFraction = 0.0f;
    int64_t m_lastDrawTimeMs = 0;
    ScreenRects m_screenRects;
    InterfaceDrawState m_interfaceDraw;
    WorldViewState m_worldView;
};

} // namespace zun
