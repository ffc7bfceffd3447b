#pragma once
// The on-screen drawing toolkit of the game view, 2D side: the canvas the
// client's interface is drawn into (a pixel map of the canvas size with its
// KVRPix2D), the interface scale that sets the canvas size from the screen
// size, the interface's visibility and quality. The render bridge takes the
// canvas's pixels as the frame's UI layer.
//
// Canvas size = screen size / UI scale (rounded half away from zero), raised
// to the minimum size and at least 1 x 1; the canvas scale is the screen
// pixels per canvas pixel. The logic thread owns it.

#include "libs/tidemark/etrendercore/KVRPix2D.h"
#include "libs/tidemark/quorl3/graphics/PixToolkit.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"

#include <cstdint>

namespace zun::tidemark {

class KVRPixToolkit : public PixToolkit {
public:
    static constexpr float MIN_UI_SCALE = 1.0f;
    static constexpr float MAX_UI_SCALE = 5.0f;
    static constexpr int32_t MAX_UI_QUALITY = 2;
    // Canvases beyond this side are refused (the screen size and the forced
    // canvas size come from the window and the options).
    static constexpr int32_t MAX_SIDE = 16384;

    // The screen size starts as the canvas size (scale 1).
    KVRPixToolkit(int32_t canvasWidth, int32_t canvasHeight, int32_t minimumWidth, int32_t minimumHeight);

    Pix2D& GetPix2D() override { return m_pix2D; }
    KVRPix2D& GetKVRPix2D() { return m_pix2D; }
    // Until the render bridge's rasteriser takes its place, an unbound
    // software one: the scene draws nothing.
    Rasteriser3D& GetRasteriser3D() override { return m_rasteriser3D; }
    // Stores the canvas size and binds the 2D surface to a cleared canvas of
    // that size (raised to the minimum size).
    void SetCanvasSize(int32_t width, int32_t height) override;
    // Nothing to do: the whole canvas goes to the renderer every frame.
    void InvalidateRegion(int32_t, int32_t, int32_t, int32_t) override {}
    // The frame hand-off comes with the render bridge's frames; until then
    // there is nothing to wait for.
    void NextFrame() override { m_uiOnlyFrame = false; }
    void SetMinimumSize(int32_t width, int32_t height) override;
    void SetUIOnlyFrame() override { m_uiOnlyFrame = true; }
    bool IsUIOnlyFrame() const { return m_uiOnlyFrame; }

    // Moves and resizes the drawing area within the canvas (clamped to it)
    // and binds the 2D surface to new pixels of the canvas size.
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height);
    int32_t GetAreaX() const { return m_areaX; }
    int32_t GetAreaY() const { return m_areaY; }
    int32_t GetAreaWidth() const { return m_areaWidth; }
    int32_t GetAreaHeight() const { return m_areaHeight; }

    // The drawable's size in pixels; the canvas follows it.
    void SetScreenSize(int32_t width, int32_t height);
    // Clamped to 1..5 (not a number: 1), and the canvas size recomputed.
    void SetUIScale(float scale);
    float GetUIScale() const { return m_uiScale; }
    void SetUIVisible(bool visible) { m_uiVisible = visible; }
    bool IsUIVisible() const { return m_uiVisible; }
    // Clamped to 0..2.
    void SetUIQuality(int32_t quality);
    int32_t GetUIQuality() const { return m_uiQuality; }

    int32_t GetCanvasWidth() const { return m_canvasWidth; }
    int32_t GetCanvasHeight() const { return m_canvasHeight; }
    int32_t GetMinimumWidth() const { return m_minimumWidth; }
    int32_t GetMinimumHeight() const { return m_minimumHeight; }
    int32_t GetScreenWidth() const { return m_screenWidth; }
    int32_t GetScreenHeight() const { return m_screenHeight; }
    // Screen pixels per canvas pixel (screen width / canvas width).
    float GetCanvasScale() const;

private:
    void RecomputeCanvasSize();

    KVRPix2D m_pix2D;
    SoftwareRasteriser3D m_rasteriser3D;
    int32_t m_canvasWidth = 0;
    int32_t m_canvasHeight = 0;
    int32_t m_minimumWidth = 0;
    int32_t m_minimumHeight = 0;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    int32_t m_areaX = 0;
    int32_t m_areaY = 0;
    int32_t m_areaWidth = 0;
    int32_t m_areaHeight = 0;
    float m_uiScale = 1.0f;
    int32_t m_uiQuality = 0;
    bool m_uiVisible = true;
    bool m_uiOnlyFrame = false;
};

} // namespace zun::tidemark
