// The developer console drawn on the client's software canvas with the test
// font, compared with reference pictures: output lines of every kind, the
// input box with a selection and the caret, a scrolled output with its
// scroll bar, and a window larger than the canvas cut to it.

#include "libs/image/SpriteSheet.h"
#include "libs/math/Random.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/debug/DebugConsole.h"
#include "projects/etclient/debug/DebugConsoleService.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/content/TestBitmapFont.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace zun {
namespace {

vmk::shared_ptr<tidemark::PixFont> LoadConsoleTestFont()
{
    auto pFont = vmk::make_shared<tidemark::PixFont>();
    SpriteSheet sheet;
    if (!pFont->DecodeMetrics(testcontent::TestFontMetrics()) || !sheet.Decode(testcontent::TestFontSheet()) ||
        !pFont->SetGlyphs(sheet)) {
        ADD_FAILURE() << "test font does not load";
    }
    return pFont;
}

golden::Image ConsoleCanvasImage(const tidemark::Pix2D& surface)
{
    golden::Image image;
    image.m_width = uint32_t(surface.GetWidth());
    image.m_height = uint32_t(surface.GetHeight());
    const uint64_t count = uint64_t(image.m_width) * image.m_height;
    image.m_rgba.reserve(count * 4);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t rgb = surface.GetPixels()[i];
        image.m_rgba.push_back(uint8_t(rgb >> 16));
        image.m_rgba.push_back(uint8_t(rgb >> 8));
        image.m_rgba.push_back(uint8_t(rgb));
        image.m_rgba.push_back(255);
    }
    return image;
}

class DebugConsoleDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        ASSERT_TRUE(m_folder.IsValid());
        tidemark::g_dataFolder = (m_folder.Path() + "/").c_str();
        StartClient();
    }
    // A fresh client and console, the test font as the console's.
    void StartClient()
    {
        m_pClient = nullptr;
        // The falling-snow effect draws from the shared generator.
        Random::SetState(Random::INITIAL_STATE);
        m_pClient = std::make_unique<Client>(nullptr, ClientServices());
        m_pClient->SetDataFolder(FilePath(m_folder.Path().c_str()));
        m_pClient->GetDrawing().SetFont(3, LoadConsoleTestFont());
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        tidemark::g_dataFolder.clear();
    }
    DebugConsole& Console()
    {
        return static_cast<DebugConsoleService&>(*m_pClient->GetServices().m_pConsole).GetConsole();
    }
    // A canvas of the given size, the client's canvas made that size too
    // (the window is kept inside it), cleared to a dark grey so that the
    // window's translucency shows.
    void MakeCanvas(int32_t width, int32_t height)
    {
        m_pClient->GetForcedCanvasSize() = {width, height, 1};
        m_pClient->OnCanvasResize();
        ASSERT_EQ(m_pClient->GetCanvasWidth(), width);
        ASSERT_EQ(m_pClient->GetCanvasHeight(), height);
        tidemark::SharedPixels pixels = tidemark::MakeSharedPixels(uint64_t(width) * uint64_t(height));
        for (uint32_t& pixel : *pixels) {
            pixel = 0x203040;
        }
        m_canvas.SetBuffer(pixels, width, height);
    }

    testing_support::TemporaryDirectory m_folder;
    std::unique_ptr<Client> m_pClient;
    tidemark::Pix2D m_canvas;
};

TEST_F(DebugConsoleDrawTest, DrawnWindowsMatchTheirPictures)
{
    struct Case {
        const char* name;
        int32_t canvasWidth;
        int32_t canvasHeight;
        ConsoleRect bounds;
        // Draws before the picture is taken; the caret shows from the 16th.
        int32_t draws;
        std::function<void(DebugConsole&)> prepare;
    };
    const Case cases[] = {
        {"console/lines_of_each_kind", 320, 150, {10, 8, 300, 130}, 1,
         [](DebugConsole& console) {
             console.AddOutputLine("plain line", Console::KIND_PLAIN);
             console.AddOutputLine("information line", Console::KIND_INFO);
             console.AddOutputLine("file error line", Console::KIND_FILE_ERROR);
             console.AddOutputLine("error line", Console::KIND_ERROR);
             console.AddOutputLine("> echoed command", Console::KIND_ECHO);
         }},
        {"console/input_selection_and_caret", 320, 120, {10, 8, 300, 100}, 16,
         [](DebugConsole& console) {
             ConsoleInputLine& line = console.GetInputLine();
             line.SetText("give 995 <10>");
             // "995" selected, the caret at its end.
             line.m_anchor = 5;
             line.m_cursor = 8;
         }},
        {"console/scrolled_with_bar", 320, 120, {10, 8, 300, 100}, 1,
         [](DebugConsole& console) {
             for (int32_t i = 0; i < 20; ++i) {
                 console.AddOutputLine("line " + std::to_string(i), i % 2 == 0 ? Console::KIND_PLAIN
                                                                                 : Console::KIND_INFO);
             }
             console.ScrollBy(4);
         }},
        {"console/cut_to_a_small_canvas", 160, 90, {40, 30, 500, 200}, 1,
         [](DebugConsole& console) { console.AddOutputLine("a line too long for the window that is left", 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartClient();
        MakeCanvas(c.canvasWidth, c.canvasHeight);
        DebugConsole& console = Console();
        console.SetBounds(c.bounds.x, c.bounds.y, c.bounds.width, c.bounds.height);
        console.ToggleOpen();
        ASSERT_TRUE(console.IsOpen());
        c.prepare(console);
        for (int32_t i = 0; i < c.draws; ++i) {
            console.DrawOn(m_canvas);
        }
        EXPECT_TRUE(golden::MatchesGolden(c.name, ConsoleCanvasImage(m_canvas), 0));
    }
}

TEST_F(DebugConsoleDrawTest, WindowLargerThanTheCanvasKeepsItsBoundsCutToIt)
{
    MakeCanvas(160, 90);
    DebugConsole& console = Console();
    console.SetBounds(40, 30, 500, 200);
    console.ToggleOpen();
    console.DrawOn(m_canvas);
    const ConsoleRect cut = {40, 30, 120, 60};
    EXPECT_EQ(console.GetBounds(), cut);
}

TEST_F(DebugConsoleDrawTest, ClosedConsoleLeavesTheCanvasAlone)
{
    MakeCanvas(64, 32);
    Console().DrawOn(m_canvas);
    for (int32_t i = 0; i < 64 * 32; ++i) {
        ASSERT_EQ(m_canvas.GetPixels()[i], 0x203040u) << i;
    }
}

} // namespace
} // namespace zun
