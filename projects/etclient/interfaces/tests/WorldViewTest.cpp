// The world view's rules that do not need a scene: the viewport fitted into
// the component with the field of view (zoom by height, the aspect limits
// and their bars), the camera shake that lasts one draw, the tiles shared
// by centred entities and the area where chat is cleared at logout.

#include "libs/math/Random.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/Client.h"

#include <gtest/gtest.h>

#include <memory>

namespace zun {
namespace {

class WorldViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        m_pClient = std::make_unique<Client>(nullptr, ClientServices());
        m_pixels = tidemark::MakeSharedPixels(uint64_t(800) * 600);
        m_canvas.SetBuffer(m_pixels, 800, 600);
        m_pClient->GetInterfaceDraw().m_pSurface = &m_canvas;
    }

    std::unique_ptr<Client> m_pClient;
    tidemark::SharedPixels m_pixels;
    tidemark::Pix2D m_canvas;
};

TEST_F(WorldViewTest, TheViewportZoomFollowsTheHeightAndTheAspectLimits)
{
    struct Case {
        int32_t width;
        int32_t height;
        int32_t ratioMin;
        int32_t ratioMax;
        int32_t zoomMaxWide;
        int32_t zoomMinTall;
        // Expected viewport and zoom.
        int32_t x;
        int32_t y;
        int32_t w;
        int32_t h;
        int32_t zoom;
    };
    const Case cases[] = {
        // Default limits: the zoom by height alone.
        {512, 333, 1, 32767, 32767, 1, 0, 0, 512, 333, 333 * 256 / 334},
        {512, 434, 1, 32767, 32767, 1, 0, 0, 512, 434, 434 * 205 / 334},
        {512, 384, 1, 32767, 32767, 1, 0, 0, 512, 384, 384 * (256 - 51 * 50 / 100) / 334},
        {765, 503, 1, 32767, 32767, 1, 0, 0, 765, 503, 503 * 205 / 334},
        // Too wide for the minimum ratio: a wider zoom while allowed...
        {765, 503, 300, 32767, 32767, 1, 0, 0, 765, 503, 503 * (765 * 334 * 300 / (503 * 512)) / 334},
        // ...else bars at the sides.
        {765, 503, 300, 32767, 200, 1, 125, 0, 515, 503, 503 * 200 / 334},
        // Too tall for the maximum ratio: bars above and below.
        {200, 500, 1, 100, 32767, 150, 0, 207, 200, 86, 86 * 150 / 334},
        // Limits of 0 from outside count as 1 (no division by zero).
        {765, 503, 0, 0, 0, 0, 0, 2, 765, 499, 499 * 1 / 334},
    };
    for (const Case& c : cases) {
        WorldViewState& view = m_pClient->GetWorldView();
        view.m_fovRatioMin = c.ratioMin;
        view.m_fovRatioMax = c.ratioMax;
        view.m_fovZoomMaxWide = c.zoomMaxWide;
        view.m_fovZoomMinTall = c.zoomMinTall;
        m_pClient->SetViewportShape(0, 0, c.width, c.height, false);
        EXPECT_EQ(view.m_viewportX, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(view.m_viewportY, c.y) << c.width << "x" << c.height;
        EXPECT_EQ(view.m_viewportWidth, c.w) << c.width << "x" << c.height;
        EXPECT_EQ(view.m_viewportHeight, c.h) << c.width << "x" << c.height;
        EXPECT_EQ(view.m_viewportZoom, c.zoom) << c.width << "x" << c.height;
    }
}

TEST_F(WorldViewTest, BarsAreBlackAndOnlyDrawnWhenAsked)
{
    WorldViewState& view = m_pClient->GetWorldView();
    view.m_fovRatioMin = 300;
    view.m_fovZoomMaxWide = 200;
    m_pClient->SetViewportShape(0, 0, 765, 503, false);
    EXPECT_EQ(m_canvas.GetPixel(5, 5), 0u);
    m_pClient->SetViewportShape(0, 0, 765, 503, true);
    EXPECT_EQ(m_canvas.GetPixel(5, 5), 0xFF000000u);
    EXPECT_EQ(m_canvas.GetPixel(764, 5), 0xFF000000u);
    EXPECT_EQ(m_canvas.GetPixel(400, 5), 0u);
    EXPECT_EQ(view.m_visibilityWidth, 515);
    EXPECT_EQ(view.m_visibilityHeight, 503);
}

TEST_F(WorldViewTest, TheShakeLastsOneDrawAndKeepsYawAndPitchInRange)
{
    Client& client = *m_pClient;
    client.m_cameraX = 1000;
    client.m_cameraY = -500;
    client.m_cameraZ = 2000;
    client.m_cameraYaw = 2040;
    client.m_cameraPitch = 380;
    for (int32_t i = 0; i < Client::CAMERA_SHAKE_AXES; ++i) {
        client.m_cameraShakes[i] = {true, 20, 60, 5, 7};
    }
    Random::SetState(Random::INITIAL_STATE);
    const Client::DrawnCamera saved = client.ApplyCameraShake();
    EXPECT_NE(client.m_cameraX, 1000);
    EXPECT_GE(client.m_cameraYaw, 0);
    EXPECT_LE(client.m_cameraYaw, 2047);
    EXPECT_GE(client.m_cameraPitch, 128);
    EXPECT_LE(client.m_cameraPitch, 383);
    client.RestoreCamera(saved);
    EXPECT_EQ(client.m_cameraX, 1000);
    EXPECT_EQ(client.m_cameraY, -500);
    EXPECT_EQ(client.m_cameraZ, 2000);
    EXPECT_EQ(client.m_cameraYaw, 2040);
    EXPECT_EQ(client.m_cameraPitch, 380);

    // A whole draw restores it too.
    client.DrawWorldView(0, 0, 100, 100, -1);
    EXPECT_EQ(client.m_cameraX, 1000);
    EXPECT_EQ(client.m_cameraYaw, 2040);
}

TEST_F(WorldViewTest, CentredEntitiesShareATileWithTheFirstPlacedInADraw)
{
    Client& client = *m_pClient;
    int32_t code = 0;
    ++client.GetWorldView().m_drawCount;
    EXPECT_TRUE(client.ClaimSharedTile(64 + 128 * 5, 64 + 128 * 7, 3 << 16 | 1, code));
    EXPECT_FALSE(client.ClaimSharedTile(64 + 128 * 5, 64 + 128 * 7, 9 << 16, code));
    EXPECT_EQ(code, 3 << 16 | 1);
    // Off centre, or outside the area: never shared.
    EXPECT_TRUE(client.ClaimSharedTile(65 + 128 * 5, 64 + 128 * 7, 9 << 16, code));
    EXPECT_TRUE(client.ClaimSharedTile(64 + 128 * 104, 64, 9 << 16, code));
    EXPECT_TRUE(client.ClaimSharedTile(-64, 64, 9 << 16, code));
    // The next draw starts afresh without clearing the table.
    ++client.GetWorldView().m_drawCount;
    EXPECT_TRUE(client.ClaimSharedTile(64 + 128 * 5, 64 + 128 * 7, 9 << 16, code));
}

TEST(WorldViewArea, ChatIsClearedInsideTheTwoAreasButNotTheExcludedCorner)
{
    struct Case {
        int32_t x;
        int32_t z;
        bool clears;
    };
    for (const Case c : {Case{3053, 3056, true}, Case{3156, 3136, true}, Case{3052, 3056, false},
                         Case{3145, 3060, false}, Case{3072, 9492, true}, Case{3118, 9535, true},
                         Case{3119, 9535, false}, Case{3100, 3137, false}}) {
        EXPECT_EQ(Client::IsChatClearingTile(c.x, c.z), c.clears) << c.x << "," << c.z;
    }
}

} // namespace
} // namespace zun
