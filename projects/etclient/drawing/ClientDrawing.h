#pragma once
// The client's drawing state between frames: the world view's two fades
// (sky-box colour and fog), the canvas (whether it is resizable, the pending
// recompute after a window resize), the frame's timing (the sub-tick
// fraction and the time of the last draw), the screen rectangles the
// interface draw painted and the redraws asked of them, the interface draw's
// pointer-side state and the world view's own state; what the draws take
// from the loading stage (the four fonts and the scroll bar's two arrows);
// the client cycles since the last in-game draw; the entity overlays (the
// interface overlays scripts attach to tiles, locations and entities), the
// overlay draw's state and the order it drew them in; and the message box's
// switch and last text.
//
// Owned by the client for its whole life. The frame draw, the canvas update
// and the window-resize handler (drawing/ClientDraw.cpp), the interface draw
// (ClientInterfaceDraw.cpp), the world view (ClientWorldView.cpp), the
// minimap draw, the loading stage (which hands the fades the toolkit), the
// title states (which clear the sky-box fade), the component layout, the
// minimenu, the login and the camera change or read it through
// `Client::GetDrawing()` or the client's forwarders (`Client::GetWorldView`,
// `GetInterfaceDraw`, `GetScreenRects`, `IsCanvasResizable` and the like);
// the console's sky-box and fog commands set the fades by hand. The loading
// stage and the font service fill the fonts, which the draws, the debug
// console and the scripts' font lookup read; the tick's server
// step counts the cycles; the region and map build, the location changes and
// the login clear the entity overlays, which the scripts fill through
// `Client::GetEntityOverlays`; the world input reads the overlay draw order
// to find what is under the pointer. On the logic thread only.
//
// It reaches nothing of the rest of the client: what to draw and when stays
// a step of `Client`.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/drawing/EntityOverlayState.h"
#include "projects/etclient/drawing/FogFade.h"
#include "projects/etclient/drawing/SkyboxColourFade.h"
#include "projects/etclient/drawing/WorldViewState.h"
#include "projects/etclient/interfaces/InterfaceDrawState.h"
#include "projects/etclient/state/EntityOverlays.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace zun {

namespace tidemark {
class PixFont;
class Sprite32;
} // namespace tidemark

class ClientDrawing {
public:
    static constexpr int32_t MAX_SCREEN_RECTS = 100;
    // Fonts "p11_full", "p12_full", "b12_full" and "verdana_11pt_reg".
    static constexpr size_t FONT_COUNT = 4;
    static constexpr size_t SCROLLBAR_ARROW_COUNT = 2;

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
    // Client cycles since the last in-game draw: the tick's server step
    // counts them, the in-game draw animates by them and sets them back to 0.
    int32_t GetElapsedCycles() const { return m_elapsedCycles; }
    void SetElapsedCycles(int32_t cycles) { m_elapsedCycles = cycles; }

    // ---- What the loading stage hands the draws ----
    // The fonts by index (below FONT_COUNT), filled by the loading stage;
    // null until then.
    const vmk::shared_ptr<tidemark::PixFont>& GetFont(size_t index) const { return m_pFonts[index]; }
    void SetFont(size_t index, vmk::shared_ptr<tidemark::PixFont> pFont) { m_pFonts[index] = std::move(pFont); }
    // The scroll bar's top (0) and bottom (1) arrows; null: not drawn (the
    // loading stage does not load them yet).
    const vmk::shared_ptr<tidemark::Sprite32>& GetScrollbarArrow(size_t index) const
    {
        return m_scrollbarArrows[index];
    }
    void SetScrollbarArrow(size_t index, vmk::shared_ptr<tidemark::Sprite32> pArrow)
    {
        m_scrollbarArrows[index] = std::move(pArrow);
    }

    // ---- Entity overlays ----
    // The interface overlays scripts attach to tiles, locations and
    // entities; the client's constructor sets them and they live as long
    // as it.
    EntityOverlays* GetEntityOverlays() const { return m_pEntityOverlays.get(); }
    void SetEntityOverlays(vmk::unique_ptr<EntityOverlays> pOverlays) { m_pEntityOverlays = std::move(pOverlays); }
    // The overlay draw's working state (anchors, scratch lists, the hint
    // arrow), changed in place by the draw.
    EntityOverlayState& GetOverlayDraw() { return m_overlayDraw; }
    const EntityOverlayState& GetOverlayDraw() const { return m_overlayDraw; }
    // The overlay slots the last world-view draw drew, in draw order.
    vmk::vector<int32_t>& GetOverlayDrawOrder() { return m_overlayDrawOrder; }
    const vmk::vector<int32_t>& GetOverlayDrawOrder() const { return m_overlayDrawOrder; }

    // ---- Message box ----
    // Off: the message box is only remembered, not drawn.
    bool AreMessageBoxesEnabled() const { return m_messageBoxesEnabled; }
    void SetMessageBoxesEnabled(bool enabled) { m_messageBoxesEnabled = enabled; }
    // The text of the last message box asked for (drawn or not).
    const vmk::string& GetLastMessageBoxText() const { return m_lastMessageBoxText; }
    void SetLastMessageBoxText(std::string_view text) { m_lastMessageBoxText.assign(text.data(), text.size()); }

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
    int32_t m_elapsedCycles = 0;
    vmk::shared_ptr<tidemark::PixFont> m_pFonts[FONT_COUNT];
    vmk::shared_ptr<tidemark::Sprite32> m_scrollbarArrows[SCROLLBAR_ARROW_COUNT];
    vmk::unique_ptr<EntityOverlays> m_pEntityOverlays;
    EntityOverlayState m_overlayDraw;
    vmk::vector<int32_t> m_overlayDrawOrder;
    bool m_messageBoxesEnabled = true;
    vmk::string m_lastMessageBoxText;
};

} // namespace zun
