// The admin, render-debug and scene command sets: for a privilege level
// above 1.

#include "libs/hal/system/callstack/Callstack.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/client/platform/ErrorReport.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/debug/ConsoleCommands.h"
#include "projects/etclient/debug/DebugConsole.h"
#include "projects/etclient/debug/PerformanceCapture.h"
#include "projects/etclient/drawing/WorldViewState.h"
#include "projects/etclient/session/ServerConnection.h"

#include <chrono>
#include <cstdio>

namespace zun {

namespace {

constexpr const char* DEBUG_SPAM_TEXT =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
    "dolore magna aliqua.Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex "
    "ea commodo consequat.Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu "
    "fugiat nulla pariatur.Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt "
    "mollit anim id est laborum.";

// The chat-crown table's icons for the group crowns (entries 6 and 7).
constexpr int32_t GROUP_CROWN_ICON = 41;
constexpr int32_t GROUP_HARDCORE_CROWN_ICON = 42;
constexpr int32_t CROWN_TEST_CHAT_TYPE = 1;

uint64_t ConsoleSteadyNowNs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

vmk::string ConsoleImgTag(int32_t icon)
{
    char text[24];
    std::snprintf(text, sizeof text, "<img=%d>", icon);
    return vmk::string(text);
}

} // namespace

void ConsoleCommands::RegisterAdmin()
{
    DebugConsole& console = m_console;
    Client& client = m_client;

    // Performed by the game server, which receives the whole line.
    AddHelp("give", "<lt>item<gt> <lt>amount<gt>", "Adds the items(s) to your inventory");
    AddHelp("givemany", "<lt>item<gt>", "Adds up to 1000 of the item to your inventory");
    AddHelp("givecrap", "", "Fills your inventory with random items");
    AddHelp("setstat", "<lt>skill<gt> <lt>level<gt>", "Sets the skill to specified level");
    AddHelp("advancestat", "<lt>skill<gt> <lt>level<gt>",
            "Advances skill to specified level, generates level up message etc.");
    AddHelp("getvar", "<lt>variable<gt>", "Displays value of specified variable");
    AddHelp("setvar", "<lt>variable<gt> <lt>value<gt>", "Sets variable to specified value");
    AddHelp("tele", "x,xx,xx[,xx,xx]",
            "Teleports you to the coordinate. In order, the parts are level, horizontal map square, vertical map "
            "square, horizontal tile, vertical tile.");
    AddHelp("getcoord", "", "Displays current coordinate");
    AddHelp("reboot", "", "Reboots the game world, applying packed changes");
    AddHelp("slowreboot", "", "Reboots the game world, with a timer");
    AddHelp("setvis", "<lt>value<gt>", "Set character visibility to value. 0 = visible, 2 = hidden");
    AddHelp("idkit", "", "Set character base look. Log out and in to trigger.");
    AddHelp("logout", "", "Log out of this game world.");
    AddHelp("hop", "<lt>world<gt>", "Attempt to hop to the specified game world.");
    AddHelp("perfcapture", "op",
            "do a performance capture related operation. Call perfcapture help to get full helper list.");
    AddHelp("clienterror", "[message]", "send a client error up to the server.");

    AddCommand("fpson", "", "Turns on display of FPS", [this](const Arguments&) { SetOptionInt("DisplayFps", 1); });
    AddCommand("fpsoff", "", "Turns off display of FPS", [this](const Arguments&) { SetOptionInt("DisplayFps", 0); });
    AddCommand("fpslimit", "", "Limits maximum FPS", [this, &console](const Arguments& arguments) {
        if (arguments.empty()) {
            console.PrintError("No argument provided for fpsLimit");
            return;
        }
        const std::optional<int32_t> value = ParseInt(arguments[0]);
        if (!value) {
            console.PrintError("Unable to parse fpsLimit: %s", arguments[0].c_str());
            return;
        }
        SetOptionInt("FpsLimit", *value);
    });
    AddCommand("toggleui", "", "", [&client](const Arguments&) {
        if (tidemark::KVRPixToolkit* pToolkit = client.GetToolkit()) {
            pToolkit->SetUIVisible(!pToolkit->IsUIVisible());
        }
    });
    AddCommand("clientdrop", "", "", [&client](const Arguments&) {
        if (tidemark::ServerConnection* pConnection = client.GetServerConnection()) {
            pConnection->Disconnect();
        }
    });
    AddCommand("setclantransmit", "", "", [&client](const Arguments&) { client.StampClanTransmit(); });
    AddCommand("showcoord", "", "", [&client](const Arguments&) { client.ToggleShowCoord(); });
    AddCommand("harderror", "", "", [&client](const Arguments&) { client.RaiseHardError(); });
    AddCommand("steamshop", "", "", [&client](const Arguments&) { client.OpenSteamShop(); });
    AddCommand("gvmcrown", "", "", [&client](const Arguments&) {
        client.AddMessage(CROWN_TEST_CHAT_TYPE, ConsoleImgTag(GROUP_CROWN_ICON) + "TEST GVM", "Group Vorlane ChatCrown Test");
    });
    AddCommand("ghvmcrown", "", "Test Chat with Group Hardcore Vorlane ChatCrown", [&client](const Arguments&) {
        client.AddMessage(CROWN_TEST_CHAT_TYPE, ConsoleImgTag(GROUP_HARDCORE_CROWN_ICON) + "TEST GHVM",
                          "Group Hardcore Vorlane ChatCrown Test");
    });
    AddHandler("debugspam", [&console](const Arguments&) {
        int32_t& count = console.GetSwitches().m_spamCount;
        const int32_t kind = count % 2 == 0 ? Console::KIND_PLAIN : Console::KIND_INFO;
        ++count;
        console.AddOutputLine(DEBUG_SPAM_TEXT, kind);
    });
    // They exercise the assertion and crash handlers: never in the live
    // game, where a typed line must not stop the client.
    AddHandler("asserttest", [&console, &client](const Arguments&) {
        if (client.GetConfig().GetEnvironment() == Client::ENVIRONMENT_LIVE) {
            console.PrintError("asserttest is not available in the live game");
            return;
        }
        ZUN_ASSERT_MSG(false, "asserttest");
    });
    AddHandler("crashtest", [&console, &client](const Arguments&) {
        if (client.GetConfig().GetEnvironment() == Client::ENVIRONMENT_LIVE) {
            console.PrintError("crashtest is not available in the live game");
            return;
        }
        volatile int* pInvalid = nullptr;
        *pInvalid = 0;
    });
    AddHandler("perfcapture", [&console](const Arguments& arguments) {
        vmk::string out;
        PerformanceCapture::Instance().HandleCommand(arguments, out);
        console.AddOutputLine(out, Console::KIND_INFO);
    });
    AddHandler("clienterror", [&console](const Arguments& arguments) {
        Callstack callstack;
        callstack.Capture(0);
        vmk::string text("ClientError command invoked");
        if (!arguments.empty()) {
            text += ": ";
            text += arguments[0];
        }
        tidemark::ReportClientError(tidemark::GetErrorReportInfo(), text.c_str(), &callstack);
        console.PrintInfo("Error reported to the server");
    });
}

void ConsoleCommands::RegisterRenderDebug()
{
    DebugConsole& console = m_console;
    Client& client = m_client;
    WorldViewState& view = client.GetWorldView();
    AddHandler("gpu", [&console, &client](const Arguments&) {
        if (client.GetToolkit() != nullptr) {
            console.PrintError("A drawing toolkit is already active");
        }
    });
    AddHandler("suspend", [](const Arguments&) {
        tidemark::KVRRenderer& renderer = tidemark::KVRRenderer::Instance();
        renderer.SetRendering(!renderer.IsRendering());
    });
    AddHandler("models", [&view](const Arguments&) { view.m_drawModels = !view.m_drawModels; });
    AddHandler("ground", [&view](const Arguments&) { view.m_drawGround = !view.m_drawGround; });
    AddHandler("minimap", [&view](const Arguments&) { view.m_drawMinimap = !view.m_drawMinimap; });
    AddHandler("world", [&client](const Arguments&) {
        client.GetWorldView().m_drawWorld = !client.GetWorldView().m_drawWorld;
    });
    AddHandler("clickbox", [&view, &console](const Arguments&) {
        view.m_clickBoxMode = view.m_clickBoxMode == tidemark::ModelDrawer::CLICK_BOX_AABB
                                  ? tidemark::ModelDrawer::CLICK_BOX_BOUNDS
                                  : tidemark::ModelDrawer::CLICK_BOX_AABB;
        console.PrintInfo("Clickbox Mode: %s",
                          view.m_clickBoxMode == tidemark::ModelDrawer::CLICK_BOX_AABB ? "AABB" : "Legacy");
    });
    AddHandler("aabb", [](const Arguments&) {});
    AddHandler("copydevicetoken", [this, &console](const Arguments&) {
        Message("copydevicetoken is not yet implemented in this port");
        tidemark::PlatformServices* pServices = tidemark::GetPlatformServices().get();
        tidemark::AuthLibWrapper* pWrapper = pServices != nullptr ? pServices->GetAuthLibWrapper() : nullptr;
        if (pWrapper != nullptr && pWrapper->CopyDeviceToken()) {
            console.PrintInfo("Device token copied to clipboard.");
        }
    });
}

void ConsoleCommands::RegisterScene()
{
    DebugConsole& console = m_console;
    Client& client = m_client;
    const auto parsed = [&console](const Arguments& arguments, const char* pWhat) -> std::optional<int32_t> {
        if (arguments.empty()) {
            console.PrintError("Missing argument for %s", pWhat);
            return std::nullopt;
        }
        const std::optional<int32_t> value = ParseInt(arguments[0]);
        if (!value) {
            console.PrintError("Unable to parse argument for %s", pWhat);
        }
        return value;
    };
    AddCommand("testnotify", "", "", [&client](const Arguments&) { client.SendTestNotification(); });
    AddCommand("getdrawdistance", "", "", [this](const Arguments&) {
        char text[64];
        // The distance the world draws at (the option, within the world's
        // own range).
        std::snprintf(text, sizeof text, "Current Draw Distance is %d", tidemark::World::GetDrawDistance());
        Message(text);
    });
    AddCommand("setdrawdistance", "", "", [this, parsed, &client](const Arguments& arguments) {
        const std::optional<int32_t> value = parsed(arguments, "distance");
        if (!value) {
            return;
        }
        client.SetDrawDistance(*value);
        char text[64];
        std::snprintf(text, sizeof text, "Setting Draw Distance to %i", *value);
        Message(text);
    });
    AddCommand("toggleskybox", "", "", [this, &client](const Arguments&) {
        // The client's sky-box flag is the fade's own: the loading stage
        // switches it on, so the first toggle turns the sky off.
        const bool wasOn = client.GetDrawing().GetSkyboxFade().IsEnabled();
        Message(wasOn ? "Turning off Skybox" : "Turning on Skybox");
        client.GetDrawing().GetSkyboxFade().SetEnabled(!wasOn);
    });
    AddCommand("setskyboxcolour", "", "", [this, &console, &client](const Arguments& arguments) {
        if (arguments.size() < 3) {
            console.PrintError("Missing argument for skybox colours");
            return;
        }
        int32_t rgb[3];
        for (size_t i = 0; i < 3; ++i) {
            const std::optional<int32_t> value = ParseInt(arguments[i]);
            if (!value) {
                console.PrintError("Unable to parse argument for skybox colour");
                return;
            }
            rgb[i] = *value;
        }
        client.GetWorldView().m_skyboxColourManual = true;
        client.GetDrawing().GetSkyboxFade().SetColour(ConsoleSteadyNowNs(), float(rgb[0]), float(rgb[1]), float(rgb[2]));
        char text[96];
        std::snprintf(text, sizeof text, "Setting Skybox Colour to %i, %i, %i", rgb[0], rgb[1], rgb[2]);
        Message(text);
    });
    AddCommand("defaultskybox", "", "", [this, &client](const Arguments&) {
        client.GetWorldView().m_skyboxColourManual = false;
        Message("Resetting Skybox Colour");
    });
    AddCommand("togglefog", "", "", [this, &client](const Arguments&) {
        bool& fog = client.GetWorldView().m_fogEnabled;
        Message(fog ? "Turning off Fog Effect" : "Turning on Fog Effect");
        fog = !fog;
    });
    AddCommand("setfogintensity", "", "", [this, parsed, &client](const Arguments& arguments) {
        const std::optional<int32_t> value = parsed(arguments, "fog intensity");
        if (!value) {
            return;
        }
        client.GetWorldView().m_fogIntensityManual = true;
        client.GetDrawing().GetFogFade().SetIntensity(*value, ConsoleSteadyNowNs() / 1000000);
        char text[64];
        std::snprintf(text, sizeof text, "Setting Fog Intensity to %i", *value);
        Message(text);
    });
    AddCommand("setfogdistance", "", "", [this, parsed, &client](const Arguments& arguments) {
        const std::optional<int32_t> value = parsed(arguments, "fog distance");
        if (!value) {
            return;
        }
        client.GetWorldView().m_fogDistanceManual = true;
        client.GetDrawing().GetFogFade().SetDistance(*value, ConsoleSteadyNowNs() / 1000000);
        char text[64];
        std::snprintf(text, sizeof text, "Setting Fog Distance to %i", *value);
        Message(text);
    });
    AddCommand("defaultfogsettings", "", "", [this, &client](const Arguments&) {
        client.GetWorldView().m_fogIntensityManual = false;
        client.GetWorldView().m_fogDistanceManual = false;
        Message("Resetting Fog Settings");
    });
}

} // namespace zun
