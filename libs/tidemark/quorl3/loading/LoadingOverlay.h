#pragma once
// The loading screen, drawn by the main thread straight through the render
// device after the frame's target is cleared and before the render bridge
// draws the client's frame: the splash image, a progress bar whose filled
// part follows the loading percentage, a shine sweeping across the filled
// part, and the notice that the game downloads data and needs an internet
// connection, in the device's language (English where the language has no
// notice of its own).
//
// Created by the client application's render step while the client shows
// loading, destroyed when it stops. Main thread only, inside the frame, with
// the main render context current. Geometry is in normalised device
// coordinates; the shine's clip and the notice's rectangle are pixels from
// the target's bottom-left corner, as GL counts them.

#include "libs/hal/render/BlendState.h"
#include "libs/hal/render/BuiltInShaderLibrary.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/RenderToTexture.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/VertexBuffer.h"

#include <boost/container/static_vector.hpp>

#include <cstdint>

namespace zun::tidemark {

class AppHost;

class LoadingOverlay {
public:
    static constexpr uint32_t BAR_VERTICES = 12;
    static constexpr uint32_t SHINE_VERTICES = 6;
    static constexpr uint32_t SPLASH_WIDTH = 765;
    static constexpr uint32_t SPLASH_HEIGHT = 503;
    static constexpr uint32_t NOTICE_WIDTH = 840;
    static constexpr uint32_t NOTICE_HEIGHT = 118;

    struct Clip {
        float m_x = 0.0f;
        float m_y = 0.0f;
        float m_w = 0.0f;
        float m_h = 0.0f;
    };

    // Builds the geometry and creates the GPU resources.
    explicit LoadingOverlay(AppHost* pHost);
    ~LoadingOverlay();
    LoadingOverlay(const LoadingOverlay&) = delete;
    LoadingOverlay& operator=(const LoadingOverlay&) = delete;

    // Percent 0 to 100; the same value twice rebuilds nothing.
    void SetProgress(float percent);
    // One frame; the first only prepares the draw state.
    void Draw();

    // Decodes the PNG (an undecodable one gives an empty image, and an
    // empty texture), flips it vertically when asked and creates the
    // texture from it.
    static bool CreateTextureFromPng(render::Texture2D& texture, const uint8_t* pPng, uint32_t length, bool flip);
    // The notice of the device's language from the image block and its
    // table of sizes by language id; nothing when that size is 0.
    static bool CreateTextureForLanguage(render::Texture2D& texture, const uint8_t* pBlock, const uint32_t* pSizes,
                                         int32_t languageId);
    // The splash's world scale for a W x H target: its 16:9 frame fills the
    // target's height (landscape, square) or width (portrait).
    static void GetSplashScale(uint32_t width, uint32_t height, float& sx, float& sy);

    float GetProgress() const { return m_progress; }
    bool IsStarted() const { return m_started; }
    uint32_t GetBarVertexCount() const { return static_cast<uint32_t>(m_barVertices.size()); }
    const VertexColourVertex* GetBarVertices() const { return m_barVertices.data(); }
    float GetShinePhase() const { return m_shinePhase; }
    const Clip& GetClip() const { return m_clip; }
    bool HasNotice() const { return m_notice.IsCreated(); }
    const render::Texture2D& GetNotice() const { return m_notice; }
    const render::Texture2D& GetSplash() const { return m_splash; }
    // The id of the language whose notice shows (for tests and logs).
    int32_t GetNoticeLanguage() const { return m_noticeLanguage; }

private:
    void CreateResources();
    void ReleaseResources();

    float m_progress = -1.0f;
    bool m_started = false;
    boost::container::static_vector<VertexColourVertex, BAR_VERTICES> m_barVertices;
    VertexBuffer m_barBuffer;
    boost::container::static_vector<VertexColourVertex, SHINE_VERTICES> m_shineVertices;
    VertexBuffer m_shineBuffer;
    float m_shinePhase = 0.0f;
    Clip m_clip;
    render::Texture2D m_splash{"Texture2D"};
    render::Texture2D m_notice{"Texture2D"};
    RenderToTextureState m_textureDrawer;
    BlendState m_blend;
    RasterState m_noCulling;
    int32_t m_noticeLanguage = 0;
};

} // namespace zun::tidemark
