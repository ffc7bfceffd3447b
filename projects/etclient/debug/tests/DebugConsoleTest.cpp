// The developer console in the client: its window and input handling, the
// command registry by privilege level and the commands' texts.

#include "projects/etclient/Client.h"
#include "projects/etclient/debug/ConsoleCommands.h"
#include "projects/etclient/debug/DebugConsole.h"
#include "projects/etclient/debug/DebugConsoleService.h"
#include "projects/etclient/debug/PerformanceCapture.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "projects/etclient/options/DeviceOptionsService.h"
#include "projects/etclient/options/GameOptions.h"
#include "projects/etclient/options/GameOptionsService.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"

#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/client/platform/ErrorReport.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/hal/system/Clipboard.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zun {
namespace {

using Key = DebugConsoleInputHandler;

struct Line {
    int32_t m_kind;
    std::string m_text;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& line, std::ostream* pOut)
{
    *pOut << "{" << line.m_kind << ", \"" << line.m_text << "\"}";
}

class DebugConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        ASSERT_TRUE(m_folder.IsValid());
        tidemark::g_dataFolder = (m_folder.Path() + "/").c_str();
        MakeClient(0);
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        tidemark::g_dataFolder.clear();
    }
    void MakeClient(int32_t rights)
    {
        m_pClient = nullptr;
        m_pClient = std::make_unique<Client>(nullptr, ClientServices());
        m_pClient->SetDataFolder(FilePath(m_folder.Path().c_str()));
        m_pClient->GetServices().m_pDeviceOptions->Recreate();
        m_pClient->GetSession().SetRightsLevel(rights);
        Console().RegisterCommands();
    }
    DebugConsole& Console()
    {
        return static_cast<DebugConsoleService&>(*m_pClient->GetServices().m_pConsole).GetConsole();
    }
    Key& Input() { return Console().GetInputHandler(); }
    // The lines printed since the last call, oldest first.
    std::vector<Line> Printed()
    {
        std::vector<Line> lines;
        const auto& output = Console().GetOutputLines();
        if (output.size() < m_seen) {
            m_seen = 0;
        }
        // Newest first: the new lines are the front ones.
        for (size_t i = output.size() - m_seen; i > 0; --i) {
            lines.push_back({output[i - 1].m_kind, std::string(output[i - 1].m_text)});
        }
        m_seen = output.size();
        return lines;
    }
    // Runs a line the way a typed one runs: queued, then one update.
    std::vector<Line> Run(const std::string& line)
    {
        Printed();
        m_pClient->QueueConsoleCommand(line);
        Console().Update();
        std::vector<Line> lines = Printed();
        EXPECT_FALSE(lines.empty()) << "the echo of " << line;
        if (!lines.empty()) {
            EXPECT_EQ(lines[0].m_kind, Console::KIND_ECHO);
            lines.erase(lines.begin());
        }
        return lines;
    }
    void PressAltBackquote()
    {
        Input().KeyDown(Key::KEY_ALT, 0);
        EXPECT_TRUE(Input().KeyTyped(Key::BACKQUOTE, 0));
        Input().KeyReleased(Key::KEY_ALT, 0);
    }

    testing_support::TemporaryDirectory m_folder;
    std::unique_ptr<Client> m_pClient;
    size_t m_seen = 0;
};

TEST_F(DebugConsoleTest, AltBackquoteOpensWithTheBannerOnceAndFocuses)
{
    EXPECT_FALSE(Input().KeyTyped('a', 0)) << "closed: the game gets the character";
    PressAltBackquote();
    EXPECT_TRUE(Console().IsOpen());
    EXPECT_TRUE(Console().IsFocused());
    EXPECT_FLOAT_EQ(Console().GetAlpha(), 0.85f);
    EXPECT_EQ(Printed(), (std::vector<Line>{{1, DebugConsole::BANNER},
                                            {1, "* Enter <col=FFFFFF>?</col> for the usage guide."},
                                            {1, " "}}));
    EXPECT_TRUE(Input().KeyTyped('`', 0)) << "open and focused: a backquote is typed";
    EXPECT_EQ(std::string(Console().GetInputLine().GetText()), "`");
    PressAltBackquote();
    EXPECT_FALSE(Console().IsOpen());
    PressAltBackquote();
    EXPECT_TRUE(Printed().empty()) << "the banner comes once";
}

TEST_F(DebugConsoleTest, PointerAndWheelReachTheGameOutsideTheWindow)
{
    EXPECT_FALSE(Input().ValueEventA(3, 0)) << "the wheel is the game's while the console is closed";
    PressAltBackquote();
    EXPECT_TRUE(Input().ValueEventA(3, 0)) << "no font yet: nothing moves, nothing divides by 0";
    EXPECT_EQ(Console().GetScrollPosition(), 0);
    EXPECT_FALSE(Input().PointerPressed(0, 1, 600, 300, 0));
    EXPECT_FALSE(Console().IsFocused());
    EXPECT_FLOAT_EQ(Console().GetAlpha(), 0.5f);
    EXPECT_TRUE(Console().IsOpen());
    EXPECT_FALSE(Input().KeyDown(Key::KEY_ENTER, 0)) << "unfocused: keys are the game's";
    EXPECT_TRUE(Input().PointerPressed(0, 1, 20, 20, 0));
    EXPECT_TRUE(Console().IsFocused());
}

TEST_F(DebugConsoleTest, DraggingTheCornerStopsAtTheSmallestSize)
{
    PressAltBackquote();
    Console().Layout();
    const ConsoleRect start = Console().GetBounds();
    EXPECT_EQ(Console().HitTest(start.x + start.width, start.y + start.height), DebugConsole::ZONE_CORNER);
    EXPECT_EQ(Console().HitTest(start.x + start.width, start.y + 50), DebugConsole::ZONE_RIGHT);
    EXPECT_EQ(Console().HitTest(start.x + 50, start.y + start.height + 10), DebugConsole::ZONE_BOTTOM);
    EXPECT_EQ(Console().HitTest(start.x + 50, start.y + 50), DebugConsole::ZONE_MOVE);
    EXPECT_EQ(Console().HitTest(start.x + 300, start.y + 300), DebugConsole::ZONE_NONE);
    Input().PointerPressed(0, 1, start.width, start.height, 0);
    // The zone is the one under the first drag event.
    EXPECT_TRUE(Input().PointerDragged(0, start.width + 2, start.height + 2, 0));
    EXPECT_EQ(Console().GetBounds(), (ConsoleRect{0, 0, start.width + 2, start.height + 2}));
    EXPECT_TRUE(Input().PointerDragged(0, start.width - 1000, start.height - 1000, 0));
    EXPECT_EQ(Console().GetBounds(), (ConsoleRect{0, 0, DebugConsole::MIN_WIDTH, DebugConsole::MIN_HEIGHT}));
    Input().PointerReleased(0, 1, 0, 0, 0);
    EXPECT_FALSE(Input().IsDragActive());
}

TEST_F(DebugConsoleTest, APlayerBelowPrivilegeTwoGetsOnlyThePublicSet)
{
    for (int32_t rights : {0, 1}) {
        MakeClient(rights);
        EXPECT_FALSE(Console().HasCommand("fpson")) << rights;
        EXPECT_FALSE(Console().HasCommand("perfcapture")) << rights;
        EXPECT_EQ(Console().GetCommands().FindHelp("give"), nullptr) << rights;
        EXPECT_TRUE(Console().HasCommand("prefs"));
        EXPECT_TRUE(Run("? give").empty());
    }
    MakeClient(2);
    EXPECT_TRUE(Console().HasCommand("fpson"));
    EXPECT_TRUE(Console().HasCommand("setdrawdistance"));
    EXPECT_FALSE(Console().HasCommand("give")) << "the server performs it";
    EXPECT_FALSE(Console().HasCommand("suspend")) << "render-debug needs its switch";
    const size_t records = Console().GetCommands().GetHelpCount();
    Console().RegisterCommands();
    EXPECT_EQ(Console().GetCommands().GetHelpCount(), records) << "a second registration adds nothing";
    EXPECT_EQ(Run("? give"), (std::vector<Line>{{2, "<lt>item<gt> <lt>amount<gt>"}, {2, "Adds the items(s) to your inventory"}}));
}

// The client hands the latest login's privilege level to the rebuild; the
// sets follow the level given. The render-debug set also needs the launch
// switch.
TEST_F(DebugConsoleTest, ARebuildTakesTheSetsOfTheLevelItIsGiven)
{
    ConsoleService& service = *m_pClient->GetServices().m_pConsole;
    struct Case {
        int32_t m_level;
        bool m_renderDebug;
        bool m_admin;
        bool m_scene;
        bool m_render;
    };
    const Case cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false}, {2, false, true, true, false},
        {2, true, true, true, true},     {3, true, true, true, true},    {-1, true, false, false, false},
    };
    for (const Case& c : cases) {
        m_pClient->GetSwitches().m_renderDebug = c.m_renderDebug;
        service.RebuildCommands(c.m_level);
        const std::string what = std::to_string(c.m_level) + (c.m_renderDebug ? " with render-debug" : "");
        EXPECT_TRUE(Console().HasCommand("renderself")) << what;
        EXPECT_EQ(Console().HasCommand("fpson"), c.m_admin) << what;
        EXPECT_EQ(Console().GetCommands().FindHelp("give") != nullptr, c.m_admin) << what;
        EXPECT_EQ(Console().HasCommand("togglefog"), c.m_scene) << what;
        EXPECT_EQ(Console().HasCommand("gpu"), c.m_render) << what;
        EXPECT_EQ(Console().HasCommand("world"), c.m_render) << what;
    }
    // The client's own rebuild on entering the game passes the login's level.
    m_pClient->GetSwitches().m_renderDebug = false;
    m_pClient->GetSession().SetRightsLevel(2);
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    m_pClient->Tick();
    EXPECT_TRUE(Console().HasCommand("fpson"));
    m_pClient->GetSession().SetRightsLevel(0);
    m_pClient->SetState(Client::CLIENT_STATE_TITLE);
    m_pClient->Tick();
    EXPECT_FALSE(Console().HasCommand("fpson"));
}

TEST_F(DebugConsoleTest, TheUsageGuideListsNamesInByteOrder)
{
    MakeClient(2);
    const std::vector<Line> lines = Run("?");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], (Line{2, "== Cheat commands =="}));
    const std::string& names = lines[1].m_text;
    EXPECT_EQ(names.rfind("?, ", 0), 0u) << names;
    EXPECT_LT(names.find("give,"), names.find("givecrap,"));
    EXPECT_LT(names.find("givecrap,"), names.find("givemany,"));
    EXPECT_EQ(lines.back(), (Line{2, " "}));
}

TEST_F(DebugConsoleTest, CommandsAnswerInTheirWords)
{
    MakeClient(2);
    // The draw distance reaches the world, which getdrawdistance reads.
    m_pClient->GetServices().m_pDeviceOptions->HookClient(*m_pClient);
    struct Case {
        const char* m_line;
        std::vector<Line> m_printed;
    };
    const Case cases[] = {
        {"uiquality", {{2, "Current UI quality is 2"}}},
        {"uiquality 1 2", {{2, "Current UI quality is 2"}}},
        {"uiquality 3", {{4, "Invalid argument - Expected 0 (lowest quality) - 2 (highest quality)"}}},
        {"uiquality -1", {{4, "Invalid argument - Expected 0 (lowest quality) - 2 (highest quality)"}}},
        {"uiquality 0", {{2, "UI quality set to 0"}}},
        {"setskyboxcolour 1 2", {{4, "Missing argument for skybox colours"}}},
        {"setskyboxcolour 1 x 2", {{4, "Unable to parse argument for skybox colour"}}},
        {"setfogdistance", {{4, "Missing argument for fog distance"}}},
        {"buildinfo a b", {{4, "Unrecognized number of arguments. Type \"? buildinfo\" for more info."}}},
        {"buildinfo prnt", {{4, "Unrecognized argument: prnt"}}},
        {"fpslimit", {{4, "No argument provided for fpsLimit"}}},
        {"fpslimit fast", {{4, "Unable to parse fpsLimit: fast"}}},
        {"prefs nosuch", {{4, "Unknown preference 'nosuch'"}}},
        {"prefs CachedUserName", {}},
        {"prefs CachedUserName bob", {{4, "Cannot set preference 'CachedUserName' to 'bob'"}}},
        {"prefs brightness 70", {{2, "Brightness <col=ffffff>70</col> [min: <col=ffffff>0</col>, max: <col=ffffff>100</col>]"}}},
        {"prefs WindowMode 3", {{4, "Cannot set preference 'WindowMode' to '3'"}}},
        {"prefs RemoveRoof", {{2, "RemoveRoof <col=ffffff>0</col>"}}},
        {"toggleroof", {{2, "Roofs are now all hidden"}}},
        {"toggleroof", {{2, "Roofs will only be removed selectively"}}},
        {"chattimestamp", {{2, "Changing timestamp mode from NONE to SERVER"}}},
        {"chattimestamp", {{2, "Changing timestamp mode from SERVER to LOCAL"}}},
        {"chattimestamp", {{2, "Changing timestamp mode from LOCAL to NONE"}}},
        {"setdrawdistance 100", {{2, "Setting Draw Distance to 100"}}},
        {"getdrawdistance", {{2, "Current Draw Distance is 90"}}},
        {"nosuchcommand at the title", {}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(Run(testCase.m_line), testCase.m_printed) << testCase.m_line;
    }
    EXPECT_EQ(m_pClient->GetServices().m_pDeviceOptions->GetValue("UIQuality", -1), 0);
}

// The device option's listener hands the draw distance to the scene, which
// keeps it within its range.
TEST_F(DebugConsoleTest, TheDrawDistanceReachesTheScene)
{
    MakeClient(2);
    m_pClient->GetServices().m_pDeviceOptions->HookClient(*m_pClient);
    EXPECT_EQ(tidemark::World::GetDrawDistance(), 25);
    Run("setdrawdistance 60");
    EXPECT_EQ(tidemark::World::GetDrawDistance(), 60);
    Run("setdrawdistance 100");
    EXPECT_EQ(tidemark::World::GetDrawDistance(), 90);
    Run("setdrawdistance 25");
    EXPECT_EQ(tidemark::World::GetDrawDistance(), 25);
}

// The Brightness option rebuilds the palette with its exponent when the
// client hooks the store (the loaded value) and on every change; mobile
// mode counts the option 10 higher.
TEST_F(DebugConsoleTest, TheBrightnessReachesThePalette)
{
    MakeClient(2);
    ASSERT_TRUE(m_pClient->GetConfig().IsMobileMode());
    m_pClient->GetServices().m_pDeviceOptions->HookClient(*m_pClient);
    EXPECT_FLOAT_EQ(tidemark::ColourPalette::GetBrightness(), 0.5 + 35 * 0.005) << "the default 55";
    Run("prefs brightness 100");
    EXPECT_FLOAT_EQ(tidemark::ColourPalette::GetBrightness(), 0.45);
    Run("prefs brightness 0");
    EXPECT_FLOAT_EQ(tidemark::ColourPalette::GetBrightness(), 0.95);
    m_pClient->GetConfig().SetMobileMode(false);
    Run("prefs brightness 100");
    EXPECT_FLOAT_EQ(tidemark::ColourPalette::GetBrightness(), 0.5);
    Run("prefs brightness 0");
    EXPECT_FLOAT_EQ(tidemark::ColourPalette::GetBrightness(), 1.0);
}

TEST_F(DebugConsoleTest, ConsoleBoundsSetsOrRestoresTheWindow)
{
    Run("consolebounds 10 10 5000 5000");
    EXPECT_EQ(Console().GetBounds(), (ConsoleRect{10, 10, 5000, 5000}));
    Run("consolebounds 1 2 3");
    EXPECT_EQ(Console().GetBounds(), (ConsoleRect{10, 10, 5000, 5000}));
    Run("consolebounds DEFAULT");
    EXPECT_EQ(Console().GetBounds(), DebugConsole::DEFAULT_BOUNDS);
}

TEST_F(DebugConsoleTest, DebugSpamAlternatesItsKindAndQueuedLinesGoToTheHistory)
{
    MakeClient(2);
    const std::vector<Line> first = Run("debugspam");
    const std::vector<Line> second = Run("debugspam");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].m_kind, 1);
    EXPECT_EQ(second[0].m_kind, 2);
    EXPECT_EQ(first[0].m_text.rfind("Lorem ipsum", 0), 0u);
    Printed();
    m_pClient->QueueConsoleCommand("cls");
    EXPECT_TRUE(Printed().empty()) << "a queued line waits for the next update";
    Console().Update();
    EXPECT_EQ(Console().GetOutputLines().size(), 0u) << "cls ran";
}


// The commands that change a setting, an option or a drawing switch, one
// line after another: what each prints and the state it leaves.
TEST_F(DebugConsoleTest, CommandsChangeWhatTheyName)
{
    MakeClient(2);
    m_pClient->GetSwitches().m_renderDebug = true;
    Console().RegisterCommands();
    OptionStoreService& options = *m_pClient->GetServices().m_pDeviceOptions;
    WorldViewState& view = m_pClient->GetWorldView();
    // Render self, DisplayFps, FpsLimit, WindowWidth, WindowHeight,
    // WindowTopmost, DisplayBuildInfo, the world view's world switch, fog
    // switch, sky-box colour override, fog intensity and distance overrides.
    const auto state = [&] {
        return std::vector<int32_t>{m_pClient->GetSwitches().m_renderSelf,
                                    options.GetValue("DisplayFps", -1),
                                    options.GetValue("FpsLimit", -1),
                                    options.GetValue("WindowWidth", -1),
                                    options.GetValue("WindowHeight", -1),
                                    options.GetValue("WindowTopmost", -1),
                                    options.GetValue("DisplayBuildInfo", -1),
                                    view.m_drawWorld,
                                    view.m_fogEnabled,
                                    view.m_skyboxColourManual,
                                    view.m_fogIntensityManual,
                                    view.m_fogDistanceManual};
    };
    ASSERT_EQ(state(), (std::vector<int32_t>{0, 0, 0, 800, 600, 0, 0, 1, 1, 0, 0, 0})) << "at start";
    const std::vector<Line> sizeHelp{{2, "<lt>width<gt> <lt>height<gt>"}, {2, "Sets the size of the client window"}};
    const std::vector<Line> topmostHelp{{2, "0 : unset | 1 :set"}, {2, "Sets/unsets the client window as topmost"}};
    struct Case {
        const char* m_line;
        std::vector<Line> m_printed;
        std::vector<int32_t> m_state;
    };
    const Case cases[] = {
        {"renderself", {}, {1, 0, 0, 800, 600, 0, 0, 1, 1, 0, 0, 0}},
        {"renderself", {}, {0, 0, 0, 800, 600, 0, 0, 1, 1, 0, 0, 0}},
        {"displayfps", {}, {0, 1, 0, 800, 600, 0, 0, 1, 1, 0, 0, 0}},
        {"displayfps", {}, {0, 0, 0, 800, 600, 0, 0, 1, 1, 0, 0, 0}},
        {"fpson", {}, {0, 1, 0, 800, 600, 0, 0, 1, 1, 0, 0, 0}},
        {"fpson", {}, {0, 1, 0, 800, 600, 0, 0, 1, 1, 0, 0, 0}},
        {"fpsoff", {}, {0, 0, 0, 800, 600, 0, 0, 1, 1, 0, 0, 0}},
        {"fpslimit 30", {}, {0, 0, 30, 800, 600, 0, 0, 1, 1, 0, 0, 0}},
        {"fpslimit -5", {}, {0, 0, 0, 800, 600, 0, 0, 1, 1, 0, 0, 0}},
        {"setwindowsize 1024 768", {}, {0, 0, 0, 1024, 768, 0, 0, 1, 1, 0, 0, 0}},
        {"setwindowsize 10 10", {}, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"setwindowsize 0 600", sizeHelp, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"setwindowsize 1024", sizeHelp, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"setwindowsize wide 768", sizeHelp, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"setwindowtopmost 7", {}, {0, 0, 0, 765, 503, 1, 0, 1, 1, 0, 0, 0}},
        {"setwindowtopmost on", topmostHelp, {0, 0, 0, 765, 503, 1, 0, 1, 1, 0, 0, 0}},
        {"setwindowtopmost 0", {}, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"buildinfo", {}, {0, 0, 0, 765, 503, 0, 1, 1, 1, 0, 0, 0}},
        {"buildinfo", {}, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"world", {}, {0, 0, 0, 765, 503, 0, 0, 0, 1, 0, 0, 0}},
        {"world", {}, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"aabb", {}, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"togglefog", {{2, "Turning off Fog Effect"}}, {0, 0, 0, 765, 503, 0, 0, 1, 0, 0, 0, 0}},
        {"togglefog", {{2, "Turning on Fog Effect"}}, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"setfogintensity", {{4, "Missing argument for fog intensity"}}, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"setfogintensity x", {{4, "Unable to parse argument for fog intensity"}},
         {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"setfogintensity 250", {{2, "Setting Fog Intensity to 250"}}, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 1, 0}},
        {"setfogdistance x", {{4, "Unable to parse argument for fog distance"}},
         {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 1, 0}},
        {"setfogdistance 3000", {{2, "Setting Fog Distance to 3000"}}, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 1, 1}},
        {"defaultfogsettings", {{2, "Resetting Fog Settings"}}, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
        {"setskyboxcolour 10 20 30", {{2, "Setting Skybox Colour to 10, 20, 30"}},
         {0, 0, 0, 765, 503, 0, 0, 1, 1, 1, 0, 0}},
        {"defaultskybox", {{2, "Resetting Skybox Colour"}}, {0, 0, 0, 765, 503, 0, 0, 1, 1, 0, 0, 0}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(Run(testCase.m_line), testCase.m_printed) << testCase.m_line;
        EXPECT_EQ(state(), testCase.m_state) << testCase.m_line;
    }
    // The fades head for the values given; the defaults leave them there
    // (the world view stops using them).
    EXPECT_FLOAT_EQ(m_pClient->GetDrawing().GetFogFade().GetTargetIntensity(), 250 * 0.00001f);
    Run("setfogintensity 40");
    EXPECT_FLOAT_EQ(m_pClient->GetDrawing().GetFogFade().GetTargetIntensity(), 40 * 0.00001f);
}

TEST_F(DebugConsoleTest, BuildInfoPrintsOrCopiesTheClientsText)
{
    const std::string text(m_pClient->GetBuildInfoText());
    ASSERT_NE(text.find("<br>"), std::string::npos);
    EXPECT_EQ(Run("buildinfo print"), (std::vector<Line>{{2, text}}));
    Clipboard().SetText("before");
    EXPECT_EQ(Run("buildinfo copy"), (std::vector<Line>{{2, "Build info copied to clipboard."}}));
    vmk::string copied;
    ASSERT_TRUE(Clipboard().GetText(copied));
    std::string expected = text;
    for (size_t at = expected.find("<br>"); at != std::string::npos; at = expected.find("<br>", at)) {
        expected.replace(at, 4, "\n");
    }
    EXPECT_EQ(std::string(copied), expected);
}

// clienterror sends the error report service a report with the call stack
// and the command's text.
TEST_F(DebugConsoleTest, ClientErrorReportsToTheErrorService)
{
    MakeClient(2);
    testing_support::LoopbackHttpServer server;
    server.SetHandler("/base/clienterror.ws", [](const testing_support::HttpTestRequest&) {
        testing_support::HttpTestResponse response;
        response.m_body = "ok";
        return response;
    });
    ASSERT_TRUE(server.Start());
    const tidemark::ErrorReportInfo saved = tidemark::GetErrorReportInfo();
    tidemark::ErrorReportSettings settings;
    settings.m_allowPlainHttpToLoopback = true;
    tidemark::ApplyErrorReportSettings(settings);
    tidemark::ErrorReportInfo info = saved;
    info.m_codebase = (server.GetBaseUrl() + "/base/").c_str();
    tidemark::SetErrorReportInfo(info);
    const std::vector<Line> first = Run("clienterror");
    const std::vector<Line> second = Run("clienterror boom, more");
    tidemark::SetErrorReportInfo(saved);
    tidemark::ApplyErrorReportSettings({});
    EXPECT_EQ(first, (std::vector<Line>{{2, "Error reported to the server"}}));
    EXPECT_EQ(second, first);
    ASSERT_EQ(server.GetRequestCount(), 2u);
    const std::string plain = server.GetRequests()[0].QueryValue("e");
    const std::string withText = server.GetRequests()[1].QueryValue("e");
    const std::string suffix = " | ClientError command invoked: boom";
    ASSERT_GE(withText.size(), suffix.size());
    EXPECT_EQ(withText.substr(withText.size() - suffix.size()), suffix) << "the first argument only";
    EXPECT_NE(plain.find("@"), std::string::npos) << "the call stack's frames: " << plain;
    EXPECT_EQ(plain.substr(plain.size() - 30), " | ClientError command invoked");
}

// perfcapture hands its arguments to the client's capture; its answer ends
// the printed lines as information.
TEST_F(DebugConsoleTest, PerfCaptureAnswersThroughTheConsole)
{
    MakeClient(2);
    const struct {
        const char* m_line;
        const char* m_answer;
    } cases[] = {
        {"perfcapture help", "Successful perfcapture help command!"},
        {"perfcapture Start", "Don't recognize command Start"},
    };
    for (const auto& c : cases) {
        const std::vector<Line> lines = Run(c.m_line);
        ASSERT_FALSE(lines.empty()) << c.m_line;
        EXPECT_EQ(lines.back(), (Line{2, c.m_answer})) << c.m_line;
    }
    EXPECT_FALSE(PerformanceCapture::Instance().IsCapturing());
}

TEST_F(DebugConsoleTest, CrownTestsAddChatMessagesWithTheCrownImages)
{
    MakeClient(2);
    EXPECT_TRUE(Run("gvmcrown").empty());
    EXPECT_TRUE(Run("ghvmcrown").empty());
    EXPECT_EQ(m_pClient->GetChatHistory().GetTypeCount(1), 2);
    EXPECT_EQ(std::string(m_pClient->GetChatHistory().DumpText()),
              "<img=41>TEST GVM:Group Vorlane ChatCrown Test\n"
              "<img=42>TEST GHVM:Group Hardcore Vorlane ChatCrown Test\n");
}

// reloadhighlights reads the signed-in account's highlight files into the
// client's manager.
TEST_F(DebugConsoleTest, ReloadHighlightsReadsTheAccountsFiles)
{
    tidemark::g_accountFolderName = "tester";
    const std::filesystem::path folder = std::filesystem::path(m_folder.Path()) / "users" / "tester" / "Highlights";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "npc.hl", std::ios::binary) << "0\n{\n    4\n}\n";
    EXPECT_FALSE(m_pClient->GetHighlightManager().HasNpcType(4, 0));
    EXPECT_TRUE(Run("reloadhighlights").empty());
    EXPECT_TRUE(m_pClient->GetHighlightManager().HasNpcType(4, 0));
    tidemark::g_accountFolderName.clear();
}

// toggleui flips the drawing toolkit's interface switch; gpu finds the
// toolkit already running and says so. Before the client makes its toolkit
// both do nothing.
TEST_F(DebugConsoleTest, ToggleUiAndGpuActOnTheDrawingToolkit)
{
    MakeClient(2);
    m_pClient->GetSwitches().m_renderDebug = true;
    Console().RegisterCommands();
    ASSERT_EQ(m_pClient->GetToolkit(), nullptr);
    EXPECT_TRUE(Run("gpu").empty());
    EXPECT_TRUE(Run("toggleui").empty());

    InputBase input;
    m_pClient->Init(input);
    tidemark::KVRPixToolkit* pToolkit = m_pClient->GetToolkit();
    ASSERT_NE(pToolkit, nullptr);
    EXPECT_EQ(Run("gpu"), (std::vector<Line>{{4, "A drawing toolkit is already active"}}));
    EXPECT_EQ(m_pClient->GetToolkit(), pToolkit) << "the toolkit stays";
    ASSERT_TRUE(pToolkit->IsUIVisible());
    EXPECT_TRUE(Run("toggleui").empty());
    EXPECT_FALSE(pToolkit->IsUIVisible());
    Run("toggleui");
    EXPECT_TRUE(pToolkit->IsUIVisible());
    m_pClient->Quit();
    m_pClient->Shutdown();
}

// asserttest and crashtest refuse in the live environment; elsewhere they
// stop the process through the assertion and crash paths.
TEST_F(DebugConsoleTest, AssertAndCrashTestsRefuseInTheLiveEnvironment)
{
    MakeClient(2);
    ASSERT_EQ(m_pClient->GetConfig().GetEnvironment(), Client::ENVIRONMENT_LIVE);
    EXPECT_EQ(Run("asserttest"), (std::vector<Line>{{4, "asserttest is not available in the live game"}}));
    EXPECT_EQ(Run("crashtest"), (std::vector<Line>{{4, "crashtest is not available in the live game"}}));
}

TEST_F(DebugConsoleTest, AssertAndCrashTestsStopTheProcessOutsideTheLiveEnvironment)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MakeClient(2);
    m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
    EXPECT_DEATH(Run("asserttest"), "asserttest");
    EXPECT_DEATH(Run("crashtest"), "");
}

// A platform whose account library records the notifications it is asked
// for.
class ConsoleNotifyWrapper final : public tidemark::AuthLibWrapper {
public:
    void RequestReview() override {}
    int32_t SendLocalNotification(std::string_view title, std::string_view body, int32_t delaySeconds) override
    {
        m_sent.push_back(std::string(title) + "|" + std::string(body) + "|" + std::to_string(delaySeconds));
        return int32_t(m_sent.size());
    }
    std::vector<std::string> m_sent;
};

class ConsoleNotifyPlatform final : public tidemark::PlatformServices {
public:
    const vmk::string& GetUserFolder() override { return m_folder; }
    vmk::shared_ptr<tidemark::TextEntryTarget>& StartTextEntry(int32_t) override { return m_textEntry; }
    int32_t SpareIntQuery() override { return 0; }
    float SpareFloatQuery() override { return 0.0f; }
    void OpenStore() override {}
    void TitleScreenHook() override {}
    void SetInGame(bool) override {}
    void SetBool(std::string_view, bool) override {}
    void SetString(std::string_view, std::string_view) override {}
    void SetInteger(std::string_view, int32_t) override {}
    bool GetBool(std::string_view, bool defaultValue) override { return defaultValue; }
    vmk::string GetString(std::string_view, const vmk::string& defaultValue) override { return defaultValue; }
    int32_t GetInteger(std::string_view, int32_t defaultValue) override { return defaultValue; }
    void RemoveKey(std::string_view) override {}
    void SpareHook() override {}
    void CreateAuthLibWrapper(std::string_view, std::string_view, std::string_view) override {}
    bool OpenURL(std::string_view, int32_t) override { return false; }

    vmk::string m_folder = "/tmp";
    vmk::shared_ptr<tidemark::TextEntryTarget> m_textEntry;
};

// The commands flip the switches the rest of the client reads (the
// minimenu and the scripts, the minimap build, the in-game tick, the render
// bridge), not copies of their own.
TEST_F(DebugConsoleTest, CommandsReachTheClientsOwnSwitches)
{
    MakeClient(2);
    m_pClient->GetSwitches().m_renderDebug = true;
    Console().RegisterCommands();
    ClientSwitches& switches = m_pClient->GetSwitches();
    const uint8_t mouseOverText = switches.m_mouseOverText;
    Run("mouseovertext");
    EXPECT_NE(switches.m_mouseOverText, mouseOverText);
    Run("mouseovertext");
    EXPECT_EQ(switches.m_mouseOverText, mouseOverText);
    switches.m_antiDrag = 0;
    Run("toggleantidrag");
    EXPECT_EQ(switches.m_antiDrag, 1);
    m_pClient->GetMinimap().SetLevel(2);
    Run("redrawminimap");
    EXPECT_EQ(m_pClient->GetMinimap().GetLevel(), -1) << "the next in-game tick builds the minimap again";
    EXPECT_FALSE(m_pClient->IsHardErrorRaised());
    Run("harderror");
    EXPECT_TRUE(m_pClient->IsHardErrorRaised());
    m_pClient->GetDebugFlags().SetHardErrorRaised(false);
    tidemark::KVRRenderer& renderer = tidemark::KVRRenderer::Instance();
    ASSERT_TRUE(renderer.IsRendering());
    Run("suspend");
    EXPECT_FALSE(renderer.IsRendering());
    Run("suspend");
    EXPECT_TRUE(renderer.IsRendering());
}

TEST_F(DebugConsoleTest, TestNotifyGoesThroughTheAccountLibrary)
{
    MakeClient(2);
    vmk::shared_ptr<tidemark::PlatformServices> pSaved = tidemark::GetPlatformServices();
    auto pPlatform = vmk::make_shared<ConsoleNotifyPlatform>();
    pPlatform->m_pAuthLibWrapper = vmk::make_unique<ConsoleNotifyWrapper>();
    auto* pWrapper = static_cast<ConsoleNotifyWrapper*>(pPlatform->GetAuthLibWrapper());
    tidemark::GetPlatformServices() = pPlatform;
    Run("testnotify");
    tidemark::GetPlatformServices() = pSaved;
    EXPECT_EQ(pWrapper->m_sent, std::vector<std::string>{"Heyo!|This is a friendly local notification!|0"});
    tidemark::GetPlatformServices() = nullptr;
    Run("testnotify");
    tidemark::GetPlatformServices() = pSaved;
}

// The render-debug drawing switches are the client's: every rasteriser it
// draws through takes them, and the minimap component reads its own.
TEST_F(DebugConsoleTest, DrawingSwitchesReachTheClientsRasterisers)
{
    MakeClient(2);
    m_pClient->GetSwitches().m_renderDebug = true;
    Console().RegisterCommands();
    WorldViewState& view = m_pClient->GetWorldView();
    tidemark::SoftwareRasteriser3D rasteriser;
    const auto applied = [&] {
        m_pClient->ApplyDrawSwitches(rasteriser);
        return std::vector<int32_t>{rasteriser.IsModelDrawing(), rasteriser.IsGroundDrawing(),
                                    rasteriser.GetClickBoxMode(), view.m_drawMinimap};
    };
    EXPECT_EQ(applied(), (std::vector<int32_t>{1, 1, tidemark::ModelDrawer::CLICK_BOX_AABB, 1})) << "on at start";
    struct Case {
        const char* m_line;
        std::vector<Line> m_printed;
        std::vector<int32_t> m_state;
    };
    const Case cases[] = {
        {"models", {}, {0, 1, 1, 1}},
        {"ground", {}, {0, 0, 1, 1}},
        {"clickbox", {{2, "Clickbox Mode: Legacy"}}, {0, 0, tidemark::ModelDrawer::CLICK_BOX_BOUNDS, 1}},
        {"minimap", {}, {0, 0, 0, 0}},
        {"clickbox", {{2, "Clickbox Mode: AABB"}}, {0, 0, tidemark::ModelDrawer::CLICK_BOX_AABB, 0}},
        {"models", {}, {1, 0, 1, 0}},
        {"ground", {}, {1, 1, 1, 0}},
        {"minimap", {}, {1, 1, 1, 1}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(Run(testCase.m_line), testCase.m_printed) << testCase.m_line;
        EXPECT_EQ(applied(), testCase.m_state) << testCase.m_line;
    }
    // The switches outlive a rebuild of the command table.
    Run("models");
    Console().RegisterCommands();
    EXPECT_FALSE(view.m_drawModels);
    // A model drawer over a rasteriser that took the switch draws nothing.
    m_pClient->ApplyDrawSwitches(rasteriser);
    tidemark::ModelDrawer drawer(rasteriser);
    EXPECT_FALSE(rasteriser.IsModelDrawing());
    EXPECT_EQ(drawer.GetClickBoxMode(), tidemark::ModelDrawer::CLICK_BOX_AABB);
}

TEST_F(DebugConsoleTest, ShowCoordAndClanTransmitActOnTheClient)
{
    MakeClient(2);
    EXPECT_FALSE(m_pClient->IsShowingCoord());
    EXPECT_TRUE(Run("showcoord").empty());
    EXPECT_TRUE(m_pClient->IsShowingCoord());
    Run("showcoord");
    EXPECT_FALSE(m_pClient->IsShowingCoord());
    // Both markers take the current cycle, so the clan transmit hooks see a
    // change newer than their last check.
    m_pClient->GetClans().SetStamp(-7);
    m_pClient->GetClans().SetChannelStamp(-9);
    EXPECT_TRUE(Run("setclantransmit").empty());
    EXPECT_EQ(m_pClient->GetClans().GetStamp(), m_pClient->GetTickCount());
    EXPECT_EQ(m_pClient->GetClans().GetChannelStamp(), m_pClient->GetTickCount());
}

// An account library with a shop whose request runs for a set number of
// polls, and a device token.
class ConsoleShopWrapper final : public tidemark::AuthLibWrapper {
public:
    void RequestReview() override {}
    void RequestShop(int32_t first, int32_t second) override
    {
        m_calls.push_back("RequestShop " + std::to_string(first) + " " + std::to_string(second));
    }
    int32_t UpdateShopProgress() override
    {
        m_calls.push_back("Update");
        return m_progress.empty() ? SHOP_PROGRESS_DONE : TakeProgress();
    }
    void OpenStorePage(int32_t number, std::string_view path) override
    {
        m_calls.push_back("OpenStorePage " + std::to_string(number) + " " + std::string(path));
    }
    vmk::string GetLatestDeviceToken() override { return m_token; }
    int32_t TakeProgress()
    {
        const int32_t value = m_progress.front();
        m_progress.erase(m_progress.begin());
        return value;
    }
    std::vector<std::string> m_calls;
    std::vector<int32_t> m_progress;
    vmk::string m_token;
};

class ConsoleShopTest : public DebugConsoleTest {
protected:
    void SetUp() override
    {
        DebugConsoleTest::SetUp();
        Client::SetClock(&client_test::TestNowMs);
        MakeClient(2);
        m_pClient->GetSwitches().m_renderDebug = true;
        Console().RegisterCommands();
        m_pSaved = tidemark::GetPlatformServices();
        auto pPlatform = vmk::make_shared<ConsoleNotifyPlatform>();
        pPlatform->m_pAuthLibWrapper = vmk::make_unique<ConsoleShopWrapper>();
        m_pWrapper = static_cast<ConsoleShopWrapper*>(pPlatform->GetAuthLibWrapper());
        tidemark::GetPlatformServices() = pPlatform;
    }
    void TearDown() override
    {
        tidemark::GetPlatformServices() = m_pSaved;
        Client::SetClock(nullptr);
        DebugConsoleTest::TearDown();
    }
    void Poll()
    {
        client_test::g_nowMs += Client::STORE_POLL_MS;
        m_pClient->RunTimers();
    }

    vmk::shared_ptr<tidemark::PlatformServices> m_pSaved;
    ConsoleShopWrapper* m_pWrapper = nullptr;
};

// The shop is polled every 50 ms while its progress is below 20; then the
// keys page opens and the poll ends.
TEST_F(ConsoleShopTest, SteamShopPollsTheShopUntilItIsReady)
{
    m_pWrapper->m_progress = {0, 19};
    const size_t timers = m_pClient->GetTimerCount();
    EXPECT_TRUE(Run("steamshop").empty());
    EXPECT_EQ(m_pWrapper->m_calls, std::vector<std::string>{"RequestShop 0 10"});
    EXPECT_EQ(m_pClient->GetTimerCount(), timers + 1);
    client_test::g_nowMs += Client::STORE_POLL_MS - 1;
    m_pClient->RunTimers();
    EXPECT_EQ(m_pWrapper->m_calls.size(), 1u) << "not before 50 ms";
    for (int32_t i = 0; i < 4; ++i) {
        Poll();
    }
    EXPECT_EQ(m_pWrapper->m_calls, (std::vector<std::string>{"RequestShop 0 10", "Update", "Update", "Update",
                                                             "OpenStorePage 10 keys"}));
    EXPECT_EQ(m_pClient->GetTimerCount(), timers);
}

TEST_F(ConsoleShopTest, SteamShopWithoutAnAccountLibraryDoesNothing)
{
    static_cast<ConsoleNotifyPlatform&>(*tidemark::GetPlatformServices()).m_pAuthLibWrapper = nullptr;
    const size_t timers = m_pClient->GetTimerCount();
    Run("steamshop");
    EXPECT_EQ(m_pClient->GetTimerCount(), timers);
}

// copydevicetoken says it is not built here, then copies whatever token the
// library has.
TEST_F(ConsoleShopTest, CopyDeviceTokenPutsTheLatestTokenOnTheClipboard)
{
    Clipboard().SetText("before");
    const Line notice{2, "copydevicetoken is not yet implemented in this port"};
    EXPECT_EQ(Run("copydevicetoken"), std::vector<Line>{notice});
    EXPECT_NE(std::string(m_pClient->GetChatHistory().DumpText()).find(notice.m_text), std::string::npos)
        << "a console chat message";
    vmk::string text;
    ASSERT_TRUE(Clipboard().GetText(text));
    EXPECT_EQ(text, "before") << "no token: the clipboard is left alone";
    m_pWrapper->m_token = "f00dcafe";
    EXPECT_EQ(Run("copydevicetoken"), (std::vector<Line>{notice, {2, "Device token copied to clipboard."}}));
    ASSERT_TRUE(Clipboard().GetText(text));
    EXPECT_EQ(text, "f00dcafe");
}

// harderror's flag stops the program at the next in-game tick, before
// anything else of the tick runs.
TEST_F(DebugConsoleTest, AHardErrorIsFatalInTheGameTick)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    m_pClient->RaiseHardError();
    EXPECT_DEATH(m_pClient->UpdateGame(), "Hard error unhandled");
}

} // namespace
} // namespace zun
