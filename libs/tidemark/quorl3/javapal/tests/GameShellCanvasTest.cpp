// Canvas sizing: the fit table (rounding, minimum, shrinking at the design
// aspect ratio, the centring offset) and the safe-area notification.

#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/javapal/GameShell.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zun::tidemark::GameShell;

TEST(GameShellCanvasTest, FitTable)
{
    struct Case {
        float width, height, scale;
        int32_t minWidth, minHeight, designWidth, designHeight;
        int32_t canvasWidth, canvasHeight, fitWidth, fitHeight, offset;
    };
    const Case cases[] = {
        // 2048 x 1536 at scale 2: canvas 1024 x 768, the design as it is,
        // centred.
        {2048, 1536, 2, 765, 503, 765, 503, 1024, 768, 765, 503, 129},
        // Raised to the minimum.
        {1000, 600, 2, 765, 503, 765, 503, 765, 503, 765, 503, 0},
        // Narrower than the design: shrunk to the width at its ratio.
        {600, 700, 1, 0, 0, 765, 503, 600, 700, 600, 394, 0},
        // Lower than the design: shrunk to the height.
        {1600, 300, 1, 0, 0, 765, 503, 1600, 300, 456, 300, 572},
        // Narrower and then still too high: the height decides.
        {700, 200, 1, 0, 0, 765, 503, 700, 200, 304, 200, 198},
        // 299.5 rounds up, 299.4 down.
        {599, 598.8f, 2, 0, 0, 100, 100, 300, 299, 100, 100, 100},
        // An empty window with no minimum: 1 x 1.
        {0, 0, 2, 0, 0, 765, 503, 1, 1, 1, 0, 0},
        // A design of zero height divides by nothing.
        {100, 100, 1, 0, 0, 200, 0, 100, 100, 100, 0, 0},
    };
    for (const Case& c : cases) {
        const GameShell::CanvasFit fit =
            GameShell::FitCanvas(c.width, c.height, c.scale, c.minWidth, c.minHeight, c.designWidth, c.designHeight);
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.scale);
        EXPECT_EQ(fit.m_canvasWidth, c.canvasWidth);
        EXPECT_EQ(fit.m_canvasHeight, c.canvasHeight);
        EXPECT_EQ(fit.m_fitWidth, c.fitWidth);
        EXPECT_EQ(fit.m_fitHeight, c.fitHeight);
        EXPECT_EQ(fit.m_offset, c.offset);
    }
}

class RecordingShell final : public GameShell {
public:
    void OnWindowResized(bool safeAreaChanged) override { m_calls.push_back(safeAreaChanged); }
    std::vector<bool> m_calls;
};

TEST(GameShellCanvasTest, AResizeSizesTheToolkitAndReportsTheSafeAreaOnce)
{
    zun::tidemark::ETRenderCore core(nullptr, 0);
    core.PublishWindowSize(1024.0f, 768.0f, 1.0f);
    zun::tidemark::KVRPixToolkit toolkit(100, 100, 0, 0);
    RecordingShell shell;
    shell.SetCanvasTargets(nullptr, &toolkit);
    shell.SetMinimumCanvasSize(765, 503);
    shell.SetDesignSize(765, 503);
    shell.OnCanvasResize();
    EXPECT_TRUE(shell.IsResizeSeen());
    EXPECT_EQ(toolkit.GetCanvasWidth(), 1024);
    EXPECT_EQ(toolkit.GetCanvasHeight(), 768);
    EXPECT_EQ(toolkit.GetMinimumWidth(), 765);
    EXPECT_EQ(toolkit.GetAreaX(), 129);
    EXPECT_EQ(toolkit.GetAreaY(), 0);
    EXPECT_EQ(toolkit.GetAreaWidth(), 765);
    EXPECT_EQ(toolkit.GetAreaHeight(), 503);
    EXPECT_EQ(zun::tidemark::g_fitWidth, 765);
    int32_t x = -1, y = -1, width = 0, height = 0;
    shell.GetSafeRect(x, y, width, height);
    EXPECT_EQ(width, 765);
    EXPECT_EQ(height, 503);
    // Unchanged insets the second time.
    shell.OnCanvasResize();
    EXPECT_EQ(shell.m_calls, (std::vector<bool>{true, false}));

    // The forced size replaces the window's.
    shell.GetForcedCanvasSize() = {1600, 900, 1};
    shell.OnCanvasResize();
    EXPECT_EQ(shell.GetCanvasWidth(), 1600);
    EXPECT_EQ(shell.GetCanvasHeight(), 900);
}

TEST(GameShellCanvasTest, PointerPositionsMapFromTheWindowToTheCanvas)
{
    // Taps come in the window's pixels; the toolkit's target must know the
    // window to bring them to the canvas, and without a window (a headless
    // boot) they are canvas pixels already, not all at 0.
    struct Case {
        const char* m_what;
        float m_windowWidth, m_windowHeight, m_scale;
        int32_t m_forcedWidth, m_forcedHeight;
        int32_t m_x, m_y, m_canvasX, m_canvasY;
    };
    const Case cases[] = {
        {"window at scale 1", 1024, 768, 1.0f, 0, 0, 512, 384, 512, 384},
        {"window at scale 2", 1600, 1200, 2.0f, 0, 0, 800, 600, 400, 300},
        {"forced canvas", 800, 450, 1.0f, 1600, 900, 400, 225, 800, 450},
        {"no window", 0, 0, 1.0f, 0, 0, 120, 200, 120, 200},
    };
    for (const Case& c : cases) {
        zun::tidemark::ETRenderCore core(nullptr, 0);
        core.PublishWindowSize(c.m_windowWidth, c.m_windowHeight, c.m_scale);
        zun::tidemark::KVRPixToolkit toolkit(0, 0, 0, 0);
        RecordingShell shell;
        shell.SetCanvasTargets(nullptr, &toolkit);
        shell.SetMinimumCanvasSize(765, 503);
        shell.SetDesignSize(765, 503);
        if (c.m_forcedWidth > 0) {
            shell.GetForcedCanvasSize() = {c.m_forcedWidth, c.m_forcedHeight, 1};
        }
        shell.OnCanvasResize();
        int32_t x = -1;
        int32_t y = -1;
        toolkit.GetTarget().ScreenToCanvas(c.m_x, c.m_y, x, y);
        EXPECT_EQ(x, c.m_canvasX) << c.m_what;
        EXPECT_EQ(y, c.m_canvasY) << c.m_what;
    }
}

} // namespace
