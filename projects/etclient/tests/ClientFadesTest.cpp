// The world view's fog and sky-box fades: values over time, retargeting in
// the middle of a fade, the fog intensity for a draw distance, switching the
// sky box off, the client's title states and fixed canvas clearing the
// sky colour, and the sky box on from the loading stage until the console
// switches it.

#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/hal/input/InputBase.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/debug/DebugConsole.h"
#include "projects/etclient/debug/DebugConsoleService.h"
#include "projects/etclient/drawing/FogFade.h"
#include "projects/etclient/drawing/SkyboxColourFade.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using zun::FogFade;
using zun::SkyboxColourFade;

constexpr uint64_t NS = 1000000; // per millisecond

TEST(FogFadeTest, ValuesMoveLinearlyToTheirTargetsAndRetargetFromWhereTheyAre)
{
    FogFade fog;
    // Before any target: distance 7, intensity 0, at any time.
    EXPECT_EQ(fog.GetDistance(0), 7.0f);
    EXPECT_EQ(fog.GetIntensity(123456), 0.0f);

    fog.SetIntensity(30, 1000);
    struct Case {
        uint64_t t;
        float intensity;
    };
    for (const Case& c : {Case{999, 0.0f}, Case{1000, 0.0f}, Case{1300, 0.00015f}, Case{1600, 0.0003f},
                          Case{5000, 0.0003f}}) {
        EXPECT_NEAR(fog.GetIntensity(c.t), c.intensity, 1e-9) << c.t;
    }

    // A new distance half-way through a fade starts a new 600 ms fade from
    // the half-way value.
    fog.SetDistance(107, 2000);
    EXPECT_FLOAT_EQ(fog.GetDistance(2300), 57.0f);
    fog.SetDistance(7, 2300);
    EXPECT_FLOAT_EQ(fog.GetDistance(2300), 57.0f);
    EXPECT_FLOAT_EQ(fog.GetDistance(2600), 32.0f);
    EXPECT_FLOAT_EQ(fog.GetDistance(2900), 7.0f);
}

TEST(FogFadeTest, TheIntensityForADrawDistanceFollowsTheFogDistance)
{
    FogFade fog;
    fog.SetIntensityForDistance(25, 0);
    EXPECT_NEAR(fog.GetIntensity(600), 0.07400058 / 7.0 / 35.0, 1e-9);

    // A fog distance of 0 gives no fog, not an endless one.
    fog.SetDistance(0, 1000);
    fog.SetIntensityForDistance(25, 2000);
    EXPECT_EQ(fog.GetIntensity(3000), 0.0f);

    // Without a fade every setter jumps.
    fog.SetFadeDuration(0);
    fog.SetIntensity(50, 5000);
    EXPECT_FLOAT_EQ(fog.GetIntensity(5000), 0.0005f);
    fog.SetDistance(20, 5000);
    EXPECT_EQ(fog.GetDistance(5000), 20.0f);
}

TEST(FogFadeTest, ApplyHandsTheValuesOfTheMomentToTheToolkit)
{
    zun::tidemark::KVRPixToolkit toolkit(765, 503, 765, 503);
    FogFade fog;
    fog.Apply(0); // no toolkit yet: nothing happens
    fog.SetToolkit(&toolkit);
    fog.SetDistance(1007, 0);
    fog.SetIntensity(100000, 0);
    fog.Apply(300);
    EXPECT_EQ(toolkit.GetFogDistance(), 507);
    EXPECT_FLOAT_EQ(toolkit.GetFogIntensity(), 0.5f);
}

TEST(SkyboxColourFadeTest, ColoursFadeInOpaqueAndSwitchingOffBlanksAtOnce)
{
    zun::tidemark::KVRPixToolkit toolkit(765, 503, 765, 503);
    SkyboxColourFade sky;
    sky.SetToolkit(&toolkit);
    sky.SetEnabled(true);
    EXPECT_TRUE(toolkit.IsSkyboxEnabled());

    sky.SetColour(1000 * NS, 255.0f, 0.0f, 0.0f);
    const SkyboxColourFade::Colour half = sky.GetColour(1300 * NS);
    EXPECT_NEAR(half[0], 0.5f, 1e-6);
    EXPECT_NEAR(half[3], 0.5f, 1e-6);
    EXPECT_TRUE(sky.DiffersFrom(1300 * NS, 255.0f, 0.0f, 0.0f));
    EXPECT_FALSE(sky.DiffersFrom(1700 * NS, 255.0f, 0.0f, 0.0f));
    EXPECT_TRUE(sky.DiffersFrom(1700 * NS, 254.0f, 0.0f, 0.0f));
    sky.Apply(1300 * NS);
    const uint8_t* pColour = toolkit.GetSkyboxColour();
    EXPECT_EQ(pColour[0], 128);
    EXPECT_EQ(pColour[3], 128);

    // Off: (0, 0, 0, 0) at once, and on again the fade starts from black.
    sky.SetEnabled(false);
    EXPECT_FALSE(toolkit.IsSkyboxEnabled());
    EXPECT_EQ(pColour[0], 0);
    EXPECT_EQ(pColour[3], 0);
    EXPECT_EQ(sky.GetColour(1300 * NS), (SkyboxColourFade::Colour{0.0f, 0.0f, 0.0f, 0.0f}));
    sky.SetEnabled(true);
    sky.SetColour(2000 * NS, 0.0f, 255.0f, 0.0f);
    const SkyboxColourFade::Colour start = sky.GetColour(2000 * NS);
    EXPECT_EQ(start, (SkyboxColourFade::Colour{0.0f, 0.0f, 0.0f, 0.0f}));
}

class ClientSkyboxTest : public testing::Test {
protected:
    void SetUp() override
    {
        zun::ClientServices services;
        auto pOptions = vmk::make_unique<zun::client_test::RecordingOptions>(m_log, "device");
        m_pOptions = pOptions.get();
        services.m_pDeviceOptions = std::move(pOptions);
        m_pClient = std::make_unique<zun::Client>(nullptr, std::move(services));
        m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
    }
    void TearDown() override
    {
        m_pClient->Quit();
        m_pClient->Shutdown();
    }

    zun::client_test::CallLog m_log;
    zun::client_test::RecordingOptions* m_pOptions = nullptr;
    zun::testing_support::TemporaryDirectory m_folder;
    zun::InputBase m_input;
    std::unique_ptr<zun::Client> m_pClient;
};

TEST_F(ClientSkyboxTest, TheTitleStatesShowNoSkyColour)
{
    const uint64_t now = 5000 * NS;
    for (const int32_t state : {zun::Client::CLIENT_STATE_TITLE, zun::Client::CLIENT_STATE_TITLE_2}) {
        m_pClient->GetDrawing().GetSkyboxFade().SetColour(now, 10.0f, 20.0f, 30.0f);
        m_pClient->SetState(state);
        m_pClient->Tick();
        EXPECT_EQ(m_pClient->GetDrawing().GetSkyboxFade().GetColour(now), (SkyboxColourFade::Colour{0.0f, 0.0f, 0.0f, 0.0f}))
            << state;
    }
    // The login state keeps it.
    m_pClient->GetDrawing().GetSkyboxFade().SetColour(now, 10.0f, 20.0f, 30.0f);
    m_pClient->SetState(zun::Client::CLIENT_STATE_LOGIN);
    m_pClient->Tick();
    EXPECT_NE(m_pClient->GetDrawing().GetSkyboxFade().GetColour(now + 600 * NS)[3], 0.0f);
}

TEST_F(ClientSkyboxTest, AFixedCanvasClearsTheSkyColourAndAResizableOneKeepsIt)
{
    const uint64_t now = 5000 * NS;
    m_pClient->GetDrawing().GetSkyboxFade().SetColour(now, 10.0f, 20.0f, 30.0f);
    m_pOptions->m_values["WindowMode"] = zun::Client::WINDOW_MODE_RESIZABLE;
    m_pClient->UpdateCanvasSize();
    EXPECT_NE(m_pClient->GetDrawing().GetSkyboxFade().GetColour(now + 600 * NS)[3], 0.0f);
    m_pOptions->m_values["WindowMode"] = 0;
    m_pClient->UpdateCanvasSize();
    EXPECT_EQ(m_pClient->GetDrawing().GetSkyboxFade().GetColour(now), (SkyboxColourFade::Colour{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(ClientSkyboxTest, TheLoadingStageSwitchesTheSkyOnAndToggleskyboxTurnsItOffThenOn)
{
    zun::tidemark::KVRPixToolkit& toolkit = *m_pClient->GetToolkit();
    EXPECT_FALSE(m_pClient->GetDrawing().GetSkyboxFade().IsEnabled());
    // The loading stage's first step hands the fades the toolkit and
    // switches the sky box on, in the renderer's frame too.
    m_pClient->GetLoading().SetStep(0);
    m_pClient->UpdateLoading();
    EXPECT_TRUE(m_pClient->GetDrawing().GetSkyboxFade().IsEnabled());
    EXPECT_TRUE(toolkit.IsSkyboxEnabled());

    // A staff member's console: the first toggle turns the sky off (its
    // colour goes at once), the second on again.
    m_pClient->GetSession().SetRightsLevel(2);
    auto& service = static_cast<zun::DebugConsoleService&>(*m_pClient->GetServices().m_pConsole);
    service.RebuildCommands(m_pClient->GetSession().GetRightsLevel());
    const auto toggle = [&] {
        m_pClient->QueueConsoleCommand("toggleskybox");
        service.Update();
        const auto& lines = service.GetConsole().GetOutputLines();
        return lines.empty() ? std::string() : std::string(lines.front().m_text);
    };
    const uint64_t now = 5000 * NS;
    m_pClient->GetDrawing().GetSkyboxFade().SetColour(now, 150.0f, 190.0f, 230.0f);
    m_pClient->GetDrawing().GetSkyboxFade().Apply(now + 600 * NS);
    EXPECT_EQ(toolkit.GetSkyboxColour()[2], 230);

    EXPECT_EQ(toggle(), "Turning off Skybox");
    EXPECT_FALSE(m_pClient->GetDrawing().GetSkyboxFade().IsEnabled());
    EXPECT_FALSE(toolkit.IsSkyboxEnabled());
    EXPECT_EQ(toolkit.GetSkyboxColour()[2], 0);
    EXPECT_EQ(toolkit.GetSkyboxColour()[3], 0);

    EXPECT_EQ(toggle(), "Turning on Skybox");
    EXPECT_TRUE(m_pClient->GetDrawing().GetSkyboxFade().IsEnabled());
    EXPECT_TRUE(toolkit.IsSkyboxEnabled());
}

} // namespace
