// The loading screen on the headless driver: the bar's geometry and the
// shine's clip for a percentage, the splash's scale by target shape, the
// shine's cycle, the notice by language, and the drawn bar read back.

#include "libs/constants/Language.h"
#include "libs/hal/render/BuiltInShaderLibrary.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/tidemark/quorl3/loading/LoadingImages.h"
#include "libs/tidemark/quorl3/loading/LoadingOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace zun;
using namespace zun::render_testing;
using zun::tidemark::LoadingOverlay;

class LoadingOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_caches = std::make_unique<RenderStateCaches>(16, 16, 16);
        Context().Lock();
        m_library = std::make_unique<BuiltInShaderLibrary>();
    }
    void TearDown() override
    {
        m_library = nullptr;
        Context().Unlock();
    }
    RenderContext& Context() { return m_fixture.Context(); }
    uint32_t Width() const { return m_fixture.m_desc.m_Width; }
    uint32_t Height() const { return m_fixture.m_desc.m_Height; }

    RenderFixture m_fixture{4.0f}; // 256 x 128 pixels
    std::unique_ptr<RenderStateCaches> m_caches;
    std::unique_ptr<BuiltInShaderLibrary> m_library;
};

TEST_F(LoadingOverlayTest, ProgressSetsTheFillEdgeAndTheShineClip)
{
    LoadingOverlay overlay(nullptr);
    EXPECT_FLOAT_EQ(overlay.GetProgress(), -1.0f);
    EXPECT_EQ(overlay.GetBarVertexCount(), 0u) << "no bar before the first percentage";
    EXPECT_TRUE(overlay.GetSplash().IsCreated());

    struct Case {
        float percent;
        float edge;
        float clipWidthShare;
    };
    const Case cases[] = {{50.0f, 0.0f, 0.3f}, {0.0f, -0.6f, 0.0f}, {100.0f, 0.6f, 0.6f}, {25.0f, -0.3f, 0.15f}};
    for (const Case& c : cases) {
        overlay.SetProgress(c.percent);
        ASSERT_EQ(overlay.GetBarVertexCount(), LoadingOverlay::BAR_VERTICES);
        const VertexColourVertex* pVertices = overlay.GetBarVertices();
        EXPECT_FLOAT_EQ(pVertices[2].m_x, 0.6f) << "the background spans the bar";
        EXPECT_NEAR(pVertices[8].m_x, c.edge, 1e-6f) << c.percent << " %";
        EXPECT_FLOAT_EQ(pVertices[8].m_r, 1.0f);
        EXPECT_FLOAT_EQ(pVertices[8].m_g, 0.75f);
        const LoadingOverlay::Clip& clip = overlay.GetClip();
        EXPECT_FLOAT_EQ(clip.m_x, 0.2f * Width());
        EXPECT_FLOAT_EQ(clip.m_y, 0.25f * Height());
        EXPECT_NEAR(clip.m_w, c.clipWidthShare * Width(), 1e-3f);
        EXPECT_FLOAT_EQ(clip.m_h, 0.075f * Height());
    }
}

TEST_F(LoadingOverlayTest, TheSplashKeepsItsAspectRatio)
{
    struct Case {
        uint32_t width, height;
        float sx, sy;
    };
    const Case cases[] = {{1920, 1080, 1.0f, 1.0f}, {1024, 768, 1.3333334f, 1.0f}, {750, 1334, 1.0f, 0.31625f},
                          {500, 500, 1.7777778f, 1.0f}};
    for (const Case& c : cases) {
        float sx = 0.0f;
        float sy = 0.0f;
        LoadingOverlay::GetSplashScale(c.width, c.height, sx, sy);
        EXPECT_NEAR(sx, c.sx, 1e-4f) << c.width << " x " << c.height;
        EXPECT_NEAR(sy, c.sy, 1e-4f) << c.width << " x " << c.height;
    }
}

TEST_F(LoadingOverlayTest, TheNoticeFollowsTheLanguageAndEnglishStandsIn)
{
    // Dutch and Spanish have no notice of their own: the code maps to English.
    EXPECT_EQ(Language::FromCode("es")->id, 0);
    EXPECT_EQ(Language::FromCode("nl")->id, 0);
    EXPECT_EQ(Language::FromCode("de")->id, 1);

    const uint32_t sizes[Language::ENUM_SIZE] = {tidemark::loadingimages::notice_en_size,
                                                 tidemark::loadingimages::notice_de_size, 0, 0, 0, 0, 0};
    vmk::vector<uint8_t> block(tidemark::loadingimages::notice_en,
                               tidemark::loadingimages::notice_en + tidemark::loadingimages::notice_en_size);
    block.insert(block.end(), tidemark::loadingimages::notice_de,
                 tidemark::loadingimages::notice_de + tidemark::loadingimages::notice_de_size);
    render::Texture2D german;
    ASSERT_TRUE(LoadingOverlay::CreateTextureForLanguage(german, block.data(), sizes, 1));
    EXPECT_EQ(german.GetDesc().m_Width, LoadingOverlay::NOTICE_WIDTH);
    EXPECT_EQ(german.GetDesc().m_Height, LoadingOverlay::NOTICE_HEIGHT);
    render::Texture2D none;
    EXPECT_FALSE(LoadingOverlay::CreateTextureForLanguage(none, block.data(), sizes, 5)) << "size 0: nothing";
    EXPECT_FALSE(none.IsCreated());
    EXPECT_FALSE(LoadingOverlay::CreateTextureForLanguage(none, block.data(), sizes, 9)) << "no such language";

    // Bytes that are no PNG make an empty texture, not a crash.
    const uint8_t junk[] = {1, 2, 3, 4};
    render::Texture2D empty;
    LoadingOverlay::CreateTextureFromPng(empty, junk, sizeof(junk), true);
    EXPECT_EQ(empty.GetDesc().m_Width, 0u);
    EXPECT_EQ(empty.GetDesc().m_Height, 0u);
}

TEST_F(LoadingOverlayTest, DrawsTheBarAndSweepsTheShineOverItsFilledPart)
{
    LoadingOverlay overlay(nullptr);
    overlay.SetProgress(50.0f);
    ASSERT_TRUE(Context().BeginFrame());
    overlay.Draw();
    EXPECT_TRUE(overlay.IsStarted());
    EXPECT_FLOAT_EQ(overlay.GetShinePhase(), 0.0f) << "the first frame only prepares";
    for (int frame = 0; frame < 100; ++frame) {
        overlay.Draw();
    }
    // 0.01 a frame, wrapping by -0.99: back where it began, give or take
    // the rounding of a hundred float steps.
    const float phase = overlay.GetShinePhase();
    EXPECT_LT(std::min(phase, 1.0f - phase), 0.015f) << "a cycle of 100 frames, at " << phase;
    const int32_t y = static_cast<int32_t>(Height() * 29 / 100);
    const auto filled = ReadPixel(static_cast<int32_t>(Width() * 30 / 100), y);
    const auto empty = ReadPixel(static_cast<int32_t>(Width() * 70 / 100), y);
    Context().EndFrame();
    EXPECT_GE(filled[0], 240);
    EXPECT_GE(filled[1], 180);
    EXPECT_NEAR(empty[0], 71, 3);
    EXPECT_NEAR(empty[1], 78, 3);
    EXPECT_NEAR(empty[2], 75, 3);
}

} // namespace
