// The local world played end to end, as ./run.sh runs it but in one
// process: the client application (render side on this thread, the real
// client on its logic thread, offscreen GL) against the world's one port
// (content and game, tests/support/world). Taps and keys go in where the
// platform puts them (the application's input hub, in window pixels: taps
// on the title, the mouse in game, as this platform's pointer layout
// takes it); the frames are read back from the drawable and compared
// with reference pictures under tests/fixtures/localworld (what each
// shows is in the README.md beside them). Every wait is on the client's
// or the world's state, never on time.

#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "tests/support/golden/GoldenImage.h"
#include "tests/support/world/LocalWorldClient.h"
#include "tests/support/world/TestWorld.h"
#include "tests/support/world/WorldGame.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

namespace {

using namespace zun;
using testcontent::LocalWorldClient;
using testcontent::TestWorld;
using testcontent::WorldGame;

constexpr uint32_t WIDTH = LocalWorldClient::WIDTH;
constexpr uint32_t HEIGHT = LocalWorldClient::HEIGHT;
// Every channel within 8 of the reference, but for the pixels of what
// moves on its own clock: the title's two flames, and in the world the
// players and NPCs who walk about (the world's own tick, not the test's).
constexpr uint8_t TOLERANCE = 8;
constexpr uint32_t TITLE_MOVING_PIXELS = 2 * 100 * 130;
constexpr uint32_t WORLD_MOVING_PIXELS = 6000;
// After the walk an NPC wanders right in front of the camera: its box alone
// covers about 6,000 pixels, and it turns and steps on the world's clock;
// and a slow build (the sanitizers) ends the camera's follow a few degrees
// apart after the same walk. About a third of the world view may differ:
// the picture still shows where the walk went (the river's bend, the
// bridge's deck, the trees), and the route's end is checked exactly above.
constexpr uint32_t WALKED_MOVING_PIXELS = 60000;
// Client ticks (20 ms) for a walk's end to come to rest on screen.
constexpr int32_t SETTLE_TICKS = 60;
// Above the horizon at the spawn: nothing but sky.
constexpr uint32_t SKY_X = 300;
constexpr uint32_t SKY_Y = 20;
// Below the title's buttons: nothing but its black.
constexpr uint32_t TITLE_BLACK_X = 382;
constexpr uint32_t TITLE_BLACK_Y = 450;
using Rgb = std::array<uint8_t, 3>;
constexpr Rgb SKY_COLOUR = {TestWorld::SKY_RED, TestWorld::SKY_GREEN, TestWorld::SKY_BLUE};

class LocalWorldPlayTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_world.Start(), ""); }

    Client& GetClient() { return m_world.GetClient(); }
    int32_t State() { return m_world.State(); }
    bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        return m_world.FramesUntil(done, limit);
    }
    void Frames(int count) { m_world.Frames(count); }
    WorldGame& Game() { return *m_world.Game(); }
    golden::Image ReadFrame()
    {
        RenderContext& context = *RenderDevice::Instance().GetRenderThreadRenderContext();
        context.Lock();
        golden::Image image = golden::ReadFramebuffer(0, 0, WIDTH, HEIGHT);
        context.Unlock();
        return image;
    }

    // A pixel of the world view's sky, above the horizon in the middle.
    Rgb SkyPixel() { return Pixel(SKY_X, SKY_Y); }
    Rgb Pixel(uint32_t x, uint32_t y)
    {
        const golden::Image frame = ReadFrame();
        const size_t at = (size_t(y) * frame.m_width + x) * 4;
        return {frame.m_rgba[at], frame.m_rgba[at + 1], frame.m_rgba[at + 2]};
    }
    static bool Near(const Rgb& pixel, const Rgb& colour)
    {
        for (size_t i = 0; i < pixel.size(); ++i) {
            if (std::abs(int32_t(pixel[i]) - int32_t(colour[i])) > 1) {
                return false;
            }
        }
        return true;
    }
    static std::string PixelText(const Rgb& pixel)
    {
        return std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]);
    }

    LocalWorldClient m_world;
};

TEST_F(LocalWorldPlayTest, TheTitleThenALoginThroughItThenTheWorldAroundTheSpawn)
{
    ASSERT_EQ(m_world.ReachTheTitle(), "");
    EXPECT_TRUE(golden::MatchesGolden("localworld/title", ReadFrame(), TOLERANCE, TITLE_MOVING_PIXELS));

    ASSERT_EQ(m_world.LogIn(), "");
    Client& client = GetClient();
    // The region around the spawn is built and the player stands there.
    ASSERT_TRUE(FramesUntil([this] { return Game().GetEvents().m_mapLoaded > 0; }, std::chrono::seconds(20)));
    const int32_t baseX = client.GetMapBaseX();
    const int32_t baseZ = client.GetMapBaseZ();
    const vmk::shared_ptr<Player> pLocal = client.GetLocalPlayer();
    ASSERT_NE(pLocal, nullptr);
    EXPECT_EQ(pLocal->m_routeX[0] + baseX, TestWorld::SPAWN_X);
    EXPECT_EQ(pLocal->m_routeZ[0] + baseZ, TestWorld::SPAWN_Z);
    // The chat box shows the world's game messages, the newest at the
    // bottom: its script fills the lines from the chat history.
    const auto chatLine = [](int32_t line) {
        const tidemark::IfType::Ptr pLine =
            tidemark::IfType::Get(TestWorld::ROOT_INTERFACE << 16 | (TestWorld::CHAT_LINE_FIRST_COMPONENT + line));
        return pLine != nullptr ? std::string(pLine->m_text) : std::string();
    };
    EXPECT_TRUE(FramesUntil([&] { return chatLine(1) == WorldGame::WELCOME_MESSAGE; }, std::chrono::seconds(10)))
        << "chat lines '" << chatLine(0) << "', '" << chatLine(1) << "'";
    Frames(10);
    // The sky above the horizon is the colour of the square's environment
    // (the sky box fades to it in 600 ms, long over by now).
    ASSERT_TRUE(FramesUntil([&] { return Near(SkyPixel(), SKY_COLOUR); }, std::chrono::seconds(10)))
        << "sky " << PixelText(SkyPixel());
    EXPECT_TRUE(golden::MatchesGolden("localworld/world", ReadFrame(), TOLERANCE, WORLD_MOVING_PIXELS));


    // A click on the world walks there: the world gets the walk (95), moves
    // the player along its own route and the client follows to the end.
    m_world.Click(300, 120);
    ASSERT_TRUE(FramesUntil([this] { return !Game().GetEvents().m_walks.empty(); }, std::chrono::seconds(10)))
        << "no walk sent";
    const auto [targetX, targetZ] = Game().GetEvents().m_walks.front();
    EXPECT_NE(std::make_pair(targetX, targetZ), std::make_pair(TestWorld::SPAWN_X, TestWorld::SPAWN_Z));
    const auto route = WorldGame::FindRoute(TestWorld::SPAWN_X, TestWorld::SPAWN_Z, targetX, targetZ);
    ASSERT_FALSE(route.empty()) << "walk to " << targetX << ", " << targetZ;
    // Plain copies: lambdas below capture them.
    const int32_t endX = route.back().first;
    const int32_t endZ = route.back().second;
    ASSERT_TRUE(FramesUntil(
        [&] {
            const auto events = Game().GetEvents();
            return events.m_playerX == endX && events.m_playerZ == endZ && pLocal->m_routeLength == 0 &&
                   pLocal->m_routeX[0] + baseX == endX && pLocal->m_routeZ[0] + baseZ == endZ &&
                   pLocal->m_fineX / ClientEntity::FINE_PER_TILE == pLocal->m_routeX[0] &&
                   pLocal->m_fineZ / ClientEntity::FINE_PER_TILE == pLocal->m_routeZ[0];
        },
        std::chrono::seconds(30)))
        << "the world has the player at " << Game().GetEvents().m_playerX << ", " << Game().GetEvents().m_playerZ
        << "; the route ends at " << endX << ", " << endZ;
    EXPECT_EQ(Game().GetEvents().m_walks.size(), 1u);
    // The last step's glide to the tile's centre and the camera's easing
    // after it: a little over a second of the client's ticks.
    const int32_t arrived = client.GetCycle();
    ASSERT_TRUE(FramesUntil([&] { return client.GetCycle() - arrived >= SETTLE_TICKS; }, std::chrono::seconds(30)));
    EXPECT_TRUE(golden::MatchesGolden("localworld/walked", ReadFrame(), TOLERANCE, WALKED_MOVING_PIXELS));

    // The logout button, clicked as a user would: the world ends the
    // session and the client goes back to the title.
    m_world.Click(660, 484);
    ASSERT_TRUE(FramesUntil([this] { return Game().GetEvents().m_logouts > 0; }, std::chrono::seconds(10)))
        << "no logout sent";
    ASSERT_TRUE(FramesUntil([this] { return State() == Client::CLIENT_STATE_TITLE; }, std::chrono::seconds(30)))
        << "state " << State();
    EXPECT_EQ(Game().GetEvents().m_logouts, 1);
    // The title shows no sky colour behind it: its black stays black.
    Frames(10);
    EXPECT_EQ(Pixel(TITLE_BLACK_X, TITLE_BLACK_Y), (Rgb{0, 0, 0})) << PixelText(Pixel(TITLE_BLACK_X, TITLE_BLACK_Y));
}

// As a phone user plays: taps (touches through the application's input
// hub) on a tile of the world view walk there, and a tap on the logout
// button logs out.
TEST_F(LocalWorldPlayTest, ATapOnTheWorldWalksThereAndATapOnLogoutLogsOut)
{
    ASSERT_EQ(m_world.LogIn(), "");
    Client& client = GetClient();
    ASSERT_TRUE(FramesUntil([this] { return Game().GetEvents().m_mapLoaded > 0; }, std::chrono::seconds(20)));
    const vmk::shared_ptr<Player> pLocal = client.GetLocalPlayer();
    ASSERT_NE(pLocal, nullptr);
    const int32_t baseX = client.GetMapBaseX();
    const int32_t baseZ = client.GetMapBaseZ();
    Frames(10);

    m_world.Tap(300, 120);
    ASSERT_TRUE(FramesUntil([this] { return !Game().GetEvents().m_walks.empty(); }, std::chrono::seconds(10)))
        << "no walk sent";
    const auto [targetX, targetZ] = Game().GetEvents().m_walks.front();
    EXPECT_NE(std::make_pair(targetX, targetZ), std::make_pair(TestWorld::SPAWN_X, TestWorld::SPAWN_Z));
    const auto route = WorldGame::FindRoute(TestWorld::SPAWN_X, TestWorld::SPAWN_Z, targetX, targetZ);
    ASSERT_FALSE(route.empty()) << "walk to " << targetX << ", " << targetZ;
    const int32_t endX = route.back().first;
    const int32_t endZ = route.back().second;
    // The world moves the player along its route and the client follows,
    // playing the walk on the way.
    bool walking = false;
    ASSERT_TRUE(FramesUntil(
        [&] {
            walking |= pLocal->m_routeLength > 0 && pLocal->m_movementAnim == TestWorld::WALK_SEQ;
            const auto events = Game().GetEvents();
            return events.m_playerX == endX && events.m_playerZ == endZ && pLocal->m_routeLength == 0 &&
                   pLocal->m_routeX[0] + baseX == endX && pLocal->m_routeZ[0] + baseZ == endZ;
        },
        std::chrono::seconds(30)))
        << "the world has the player at " << Game().GetEvents().m_playerX << ", " << Game().GetEvents().m_playerZ
        << "; the route ends at " << endX << ", " << endZ;
    EXPECT_TRUE(walking) << "no walk animation while the player moved";
    EXPECT_EQ(pLocal->m_walkAnim, TestWorld::WALK_SEQ);

    m_world.Tap(660, 484);
    ASSERT_TRUE(FramesUntil([this] { return Game().GetEvents().m_logouts > 0; }, std::chrono::seconds(10)))
        << "no logout sent";
    ASSERT_TRUE(FramesUntil([this] { return State() == Client::CLIENT_STATE_TITLE; }, std::chrono::seconds(30)))
        << "state " << State();
    EXPECT_EQ(Game().GetEvents().m_walks.size(), 1u);
}

TEST_F(LocalWorldPlayTest, TheWorldStoppingInGameLeadsBackToTheTitle)
{
    ASSERT_EQ(m_world.LogIn(), "");
    // The world server stops: its port and its sessions go.
    m_world.StopWorld();
    // The connection-lost path: the reconnect state, whose attempts find
    // no world, then the title.
    bool reconnecting = false;
    ASSERT_TRUE(FramesUntil(
        [this, &reconnecting] {
            const int32_t state = State();
            reconnecting |= state == Client::CLIENT_STATE_RECONNECT;
            return state == Client::CLIENT_STATE_TITLE || state == Client::CLIENT_STATE_ERROR;
        },
        std::chrono::seconds(120)))
        << "state " << State();
    EXPECT_EQ(State(), Client::CLIENT_STATE_TITLE);
    EXPECT_TRUE(reconnecting);
}

} // namespace
