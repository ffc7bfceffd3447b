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
//
// Frame side: the canvas is the current UI target of its KVRPixTarget; the
// scene goes through the bridge's rasteriser (KVRRasteriser3D, over a target
// of the canvas size) and its scene drawer. NextFrame hands the frame to the
// render core's logic half (UI pixels, visibility, quality, fog, sky box,
// canvas placement, the areas of the canvas the frame changed), meets the
// main thread at the frame hand-off and binds the next UI target, which
// starts as a copy of the frame just handed over.

#include "libs/tidemark/etrendercore/KVRPix2D.h"
#include "libs/tidemark/etrendercore/KVRPixTarget.h"
#include "libs/tidemark/etrendercore/KVRRasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/PixToolkit.h"
#include "libs/tidemark/quorl3/graphics/SceneDrawer.h"

#include <cstdint>
#include <vector>

namespace zun::tidemark {

class ETRenderCore;

// The toolkit's scene drawer: the scene drawer over the bridge's rasteriser.
class KVRSceneDrawer final : public SceneDrawer {
public:
    explicit KVRSceneDrawer(KVRRasteriser3D& rasteriser) : SceneDrawer(rasteriser), m_kvr(rasteriser) {}
    KVRRasteriser3D& GetKVRRasteriser3D() { return m_kvr; }

private:
    KVRRasteriser3D& m_kvr;
};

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
    Rasteriser3D& GetRasteriser3D() override { return m_rasteriser3D; }
    KVRRasteriser3D& GetKVRRasteriser3D() { return m_rasteriser3D; }
    KVRSceneDrawer& GetSceneDrawer() { return m_sceneDrawer; }
    KVRPixTarget& GetTarget() { return m_target; }
    const KVRPixTarget& GetTarget() const { return m_target; }
    // Stores the canvas size and binds the 2D surface to a cleared canvas of
    // that size (raised to the minimum size).
    void SetCanvasSize(int32_t width, int32_t height) override;
    // Nothing to do: the frame's changes are found by comparing the canvas
    // with the frame handed over before it.
    void InvalidateRegion(int32_t, int32_t, int32_t, int32_t) override {}
    // Hands the frame to the published render core and waits at the frame
    // hand-off (logic thread); without a core only the UI targets change.
    void NextFrame() override;
    // Whether the last NextFrame met the main thread (false without a core
    // or once the hand-off is shut down: nothing waited).
    bool WasFrameHandedOver() const { return m_frameHandedOver; }
    // The same with a given core, without waiting: the frame is written into
    // its logic half (the caller then meets the main thread).
    void WriteFrame(ETRenderCore& core);
    void SetMinimumSize(int32_t width, int32_t height) override;
    void SetUIOnlyFrame() override { m_uiOnlyFrame = true; }
    bool IsUIOnlyFrame() const { return m_uiOnlyFrame; }

    // Fog: intensity clamped to 0..1 (not a number: 0) at the view depth
    // `distance` (0 or less: none). Sky box: the clear colour while enabled.
    void SetFog(float intensity, int32_t distance);
    float GetFogIntensity() const { return m_fogIntensity; }
    int32_t GetFogDistance() const { return m_fogDistance; }
    void SetSkyboxColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    void SetSkyboxEnabled(bool enabled) { m_skyboxEnabled = enabled; }
    bool IsSkyboxEnabled() const { return m_skyboxEnabled; }
    const uint8_t* GetSkyboxColour() const { return m_skyboxColour; }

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
    // The picture brightness (the palette's exponent): the textures the
    // scene maps carry texels made under the old one, so each is sent to
    // the render side again the next time the scene maps it. A value that
    // is not a finite number above 0 changes nothing.
    void SetBrightness(double brightness);
    double GetBrightness() const { return m_brightness; }

    int32_t GetCanvasWidth() const { return m_canvasWidth; }
    int32_t GetCanvasHeight() const { return m_canvasHeight; }
    int32_t GetMinimumWidth() const { return m_minimumWidth; }
    int32_t GetMinimumHeight() const { return m_minimumHeight; }
    int32_t GetScreenWidth() const { return m_screenWidth; }
    int32_t GetScreenHeight() const { return m_screenHeight; }
    // Screen pixels per canvas pixel (screen width / canvas width).
    float GetCanvasScale() const;

private:
    void WriteFrame(ETRenderCore& core, bool changesKnown);
    void RecomputeCanvasSize();
    // Binds the 2D surface to the current UI target.
    void BindTarget();

    KVRPix2D m_pix2D;
    KVRPixTarget m_target;
    // The current frame's changed areas (kept to reuse their storage).
    std::vector<ETCanvasRect> m_changes;
    KVRRasteriser3D m_rasteriser3D;
    KVRSceneDrawer m_sceneDrawer{m_rasteriser3D};
    float m_fogIntensity = 0.0f;
    int32_t m_fogDistance = 0;
    uint8_t m_skyboxColour[4] = {0, 0, 0, 255};
    bool m_skyboxEnabled = false;
    double m_brightness = 1.0;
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
    bool m_frameHandedOver = false;
};

} // namespace zun::tidemark
