// The camera's tick: the follow focus, the pitch floor, turning from the
// keys, the free camera, the server-driven camera and its glide back, the
// world view's camera from the focus; the messages it sends (2 when the
// free camera is left, 6 for the staff's focus report) read back by the
// test game server.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/buildarea/SceneService.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

// Flat ground at height 0 but for the tile corners the test raises (a
// smaller height is higher).
class CornerScene final : public SceneService {
public:
    int32_t GetGroundHeight(int32_t, int32_t, int32_t) override { return 0; }
    int32_t GetTileHeight(int32_t level, int32_t x, int32_t z) override
    {
        const auto it = m_corners.find({level, x, z});
        return it != m_corners.end() ? it->second : 0;
    }
    int32_t GetTileFlags(int32_t level, int32_t x, int32_t z) override
    {
        return level == 1 && x == m_bridgeX && z == m_bridgeZ ? 2 : 0;
    }
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> m_corners;
    int32_t m_bridgeX = -1;
    int32_t m_bridgeZ = -1;
};

class ClientCameraStepTest : public ConnectedClientHarness {
protected:
    void SetUp() override
    {
        ConnectedClientHarness::SetUp();
        auto pScene = vmk::make_unique<CornerScene>();
        m_pScene = pScene.get();
        m_pClient->GetServices().m_pScene = std::move(pScene);
        m_pPlayer = vmk::make_shared<Player>();
        m_pPlayer->m_fineX = 50 * 128 + 64;
        m_pPlayer->m_fineZ = 50 * 128 + 64;
        m_pClient->GetEntities().SetLocalPlayer(m_pPlayer);
        ClientCamera& camera = m_pClient->GetCamera();
        camera.SetFocusX(m_pPlayer->m_fineX);
        camera.SetFocusZ(m_pPlayer->m_fineZ);
    }
    ClientCamera& Camera() { return m_pClient->GetCamera(); }
    uint8_t* Keys() { return m_pClient->GetTouchInput().m_keyHeld; }

    CornerScene* m_pScene = nullptr;
    vmk::shared_ptr<Player> m_pPlayer;
};

TEST_F(ClientCameraStepTest, TheFollowFocusJumpsFarAndOtherwiseClosesASixteenth)
{
    const int32_t start = m_pPlayer->m_fineX;
    m_pPlayer->m_fineX = start + 600;
    m_pClient->UpdateCamera();
    EXPECT_EQ(Camera().GetFocusX(), start + 600);

    m_pPlayer->m_fineX = start + 600 - 400;
    const std::vector<int32_t> expected = {25, 48, 70, 90, 109};
    for (const int32_t moved : expected) {
        m_pClient->UpdateCamera();
        EXPECT_EQ(start + 600 - Camera().GetFocusX(), moved);
    }
    // Closer than 16 it stays.
    Camera().SetFocusX(m_pPlayer->m_fineX + 15);
    m_pClient->UpdateCamera();
    EXPECT_EQ(Camera().GetFocusX(), m_pPlayer->m_fineX + 15);
    // The focus height sits the offset above the player's ground.
    EXPECT_EQ(Camera().GetFocusY(), -50);
}

TEST_F(ClientCameraStepTest, HigherTerrainAroundTheFocusRaisesThePitchFloor)
{
    struct Case {
        const char* name;
        int32_t cornerX;
        int32_t level; // the level whose corner is raised
        bool bridge;
        int32_t expectedFloor;
    };
    const Case cases[] = {
        // 200 higher: target 38400, a 24th of the way per tick.
        {"a cliff inside the square", 54, 0, false, 32768 + (38400 - 32768) / 24},
        {"a cliff outside the square", 55, 0, false, 32768},
        {"a bridge reads the level above", 53, 1, true, 32768 + (38400 - 32768) / 24},
        {"the level above without a bridge", 53, 1, false, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pScene->m_corners = {{{c.level, c.cornerX, 50}, -200}};
        m_pScene->m_bridgeX = c.bridge ? c.cornerX : -1;
        m_pScene->m_bridgeZ = c.bridge ? 50 : -1;
        Camera().SetPitchFloor(ClientCamera::PITCH_FLOOR_MIN);
        m_pClient->UpdateCamera();
        EXPECT_EQ(Camera().GetPitchFloor(), c.expectedFloor);
    }
    // Flat again: it sinks by an 80th of the way.
    m_pScene->m_corners.clear();
    Camera().SetPitchFloor(40768);
    m_pClient->UpdateCamera();
    EXPECT_EQ(Camera().GetPitchFloor(), 40768 - 8000 / 80);
}

TEST_F(ClientCameraStepTest, HeldArrowKeysTurnTheOrbitOneTickLateWithinThePitchRange)
{
    Keys()[ClientCamera::KEY_YAW_LEFT] = 1;
    const std::vector<std::pair<int32_t, int32_t>> expected = {{-18, 0}, {-22, 2039}, {-23, 2028}, {-23, 2017}};
    for (const auto& [speed, yaw] : expected) {
        m_pClient->UpdateCamera();
        EXPECT_EQ(Camera().GetYawSpeed(), speed);
        EXPECT_EQ(Camera().GetYaw(), yaw);
    }
    Keys()[ClientCamera::KEY_YAW_LEFT] = 0;
    m_pClient->UpdateCamera();
    EXPECT_EQ(Camera().GetYawSpeed(), -11);

    Keys()[ClientCamera::KEY_PITCH_UP] = 1;
    for (int32_t tick = 0; tick < 100; ++tick) {
        m_pClient->UpdateCamera();
        ASSERT_LE(Camera().GetPitch(), ClientCamera::PITCH_MAX);
    }
    EXPECT_EQ(Camera().GetPitch(), ClientCamera::PITCH_MAX);
    Keys()[ClientCamera::KEY_PITCH_UP] = 0;
    Keys()[ClientCamera::KEY_PITCH_DOWN] = 1;
    for (int32_t tick = 0; tick < 100; ++tick) {
        m_pClient->UpdateCamera();
        ASSERT_GE(Camera().GetPitch(), ClientCamera::PITCH_MIN);
    }
    EXPECT_EQ(Camera().GetPitch(), ClientCamera::PITCH_MIN);
}

TEST_F(ClientCameraStepTest, ACameraDragTurnsByTwiceTheSmoothedMove)
{
    TouchInputController& input = m_pClient->GetTouchInput();
    input.m_state = TouchInputController::STATE_CAMERA_DRAG;
    Camera().SetLastTouchX(100);
    Camera().SetLastTouchY(100);
    input.m_currentX[0] = 120;
    input.m_currentY[0] = 101;
    m_pClient->UpdateCamera();
    EXPECT_EQ(Camera().GetYawSpeed(), -40);
    EXPECT_EQ(Camera().GetPitchSpeed(), 2);
    EXPECT_EQ(Camera().GetLastTouchX(), 110);
    EXPECT_EQ(Camera().GetLastTouchY(), 101); // one apart: taken as it is
}

TEST_F(ClientCameraStepTest, TheTouchStepTurnsFromTheDragOnceATick)
{
    TouchInputController& input = m_pClient->GetTouchInput();
    Camera().SetLastTouchX(100);
    Camera().SetLastTouchY(100);
    input.m_currentX[0] = 120;
    input.m_currentY[0] = 120;
    // Not dragging: the touch step leaves the camera to the arrow keys.
    input.m_state = TouchInputController::STATE_IDLE;
    m_pClient->UpdateTouchCamera();
    EXPECT_EQ(Camera().GetLastTouchX(), 100);

    // The touch step takes the drag; the camera step neither smooths the
    // drag a second time nor lets the arrow keys overwrite it, also when the
    // gesture ended in between.
    input.m_state = TouchInputController::STATE_CAMERA_DRAG;
    m_pClient->UpdateTouchCamera();
    input.m_state = TouchInputController::STATE_IDLE;
    Keys()[ClientCamera::KEY_YAW_LEFT] = 1;
    m_pClient->UpdateCamera();
    EXPECT_EQ(Camera().GetYawSpeed(), -40);
    EXPECT_EQ(Camera().GetPitchSpeed(), 40);
    EXPECT_EQ(Camera().GetLastTouchX(), 110);
    EXPECT_EQ(Camera().GetLastTouchY(), 110);
    EXPECT_EQ(Camera().GetYawStep(), -20);

    // The next tick without the touch step is the arrow keys' again.
    m_pClient->UpdateCamera();
    EXPECT_EQ(Camera().GetYawSpeed(), -40 + (-24 + 40) * 3 / 4);
    EXPECT_EQ(Camera().GetLastTouchX(), 120);
}

TEST_F(ClientCameraStepTest, TheFreeCameraSpeedsUpMovesAlongTheYawAndStaysAboveGround)
{
    m_pClient->GetCamera().SetFocusMode(Client::CAMERA_FOCUS_FREE);
    const int32_t startZ = Camera().GetFocusZ();
    Keys()[ClientCamera::KEY_FORWARD] = 1;
    // Speeds 24, 48, 72 (16ths): steps 1, 3, 4 towards larger z at yaw 0.
    for (int32_t tick = 0; tick < 3; ++tick) {
        m_pClient->UpdateCamera();
    }
    EXPECT_EQ(Camera().GetFreeSpeed(), 72);
    EXPECT_EQ(Camera().GetFocusZ() - startZ, 1 + 3 + 4);
    Keys()[ClientCamera::KEY_FORWARD] = 0;

    Camera().SetFocusY(-20);
    Keys()[ClientCamera::KEY_DOWN] = 1;
    for (int32_t tick = 0; tick < 40; ++tick) {
        m_pClient->UpdateCamera();
        ASSERT_LE(Camera().GetFocusY(), 0);
    }
    EXPECT_EQ(Camera().GetFocusY(), 0);
    Keys()[ClientCamera::KEY_DOWN] = 0;
    for (int32_t tick = 0; tick < 100 && Camera().GetFreeSpeed() > 0; ++tick) {
        m_pClient->UpdateCamera();
    }
    EXPECT_EQ(Camera().GetFreeSpeed(), 0);
    EXPECT_EQ(Camera().GetFreeDirection(), -1);
}

TEST_F(ClientCameraStepTest, EnterLeavesTheFreeCameraWithMessageTwo)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(1);
    m_pClient->GetCamera().SetFocusMode(Client::CAMERA_FOCUS_FREE);
    Keys()[ClientCamera::KEY_ENTER] = 1;
    m_pClient->UpdateCameraStep();
    EXPECT_EQ(m_pClient->GetCamera().GetFocusMode(), Client::CAMERA_FOCUS_FOLLOW);
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_kind, 2);
    EXPECT_TRUE(sent[0].m_payload.empty());
}

TEST_F(ClientCameraStepTest, TheServerCameraMovesAndTurnsTheShortWayWithoutOvershoot)
{
    Client& c = *m_pClient;
    struct Case {
        int32_t from, to, speed, acceleration;
        std::vector<int32_t> values;
    };
    const Case moves[] = {
        {0, 100, 5, 100, {15, 28, 40, 51, 60}},
        {100, 0, 5, 500, {45, 18, 4, 0, 0}},
        // Speed and acceleration 0, or steps that round to 0: one unit.
        {0, 3, 0, 0, {1, 2, 3, 3}},
        {10, 8, 0, 0, {9, 8, 8}},
        {0, 5, 0, 100, {1, 2, 3, 4, 5}},
    };
    for (const Case& m : moves) {
        c.GetCamera().GetMoveTarget().m_speed = m.speed;
        c.GetCamera().GetMoveTarget().m_acceleration = m.acceleration;
        c.GetCamera().SetDrawnX(m.from);
        c.GetCamera().SetDrawnY(m.from);
        for (const int32_t value : m.values) {
            c.MoveCameraTowards(m.to, 0, m.to);
            EXPECT_EQ(c.GetCamera().GetDrawnX(), value);
            EXPECT_EQ(c.GetCamera().GetDrawnY(), value);
        }
    }
    c.GetCamera().GetLookTarget().m_speed = 40;
    c.GetCamera().GetLookTarget().m_acceleration = 0;
    c.GetCamera().SetDrawnYaw(2000);
    const std::vector<int32_t> yaws = {2040, 32, 72, 100, 100};
    for (const int32_t yaw : yaws) {
        c.TurnCameraTowards(200, 100);
        EXPECT_EQ(c.GetCamera().GetDrawnYaw(), yaw);
    }
    // The pitch target is held to the orbit range.
    c.GetCamera().SetDrawnPitch(380);
    c.TurnCameraTowards(500, 100);
    EXPECT_EQ(c.GetCamera().GetDrawnPitch(), ClientCamera::PITCH_MAX);
    // Turning with speed and acceleration 0 goes one unit a tick the short
    // way round.
    c.GetCamera().GetLookTarget().m_speed = 0;
    c.GetCamera().SetDrawnYaw(2046);
    for (const int32_t yaw : {2047, 0, 1, 1}) {
        c.TurnCameraTowards(ClientCamera::PITCH_MAX, 1);
        EXPECT_EQ(c.GetCamera().GetDrawnYaw(), yaw);
    }
}

TEST_F(ClientCameraStepTest, TheServerCameraLooksFromItsTileAtTheOther)
{
    Client& c = *m_pClient;
    c.GetCamera().SetServerDriven(1);
    c.GetCamera().SetMoveTarget({10, 10, 300, 0, 100});
    c.GetCamera().SetLookTarget({10, 20, 0, 0, 1000});
    c.GetCamera().SetDrawnX(10 * 128 + 64);
    c.GetCamera().SetDrawnZ(10 * 128 + 64);
    c.GetCamera().SetDrawnY(-300);
    c.UpdateCameraStep();
    EXPECT_EQ(c.GetCamera().GetDrawnX(), 10 * 128 + 64);
    EXPECT_EQ(c.GetCamera().GetDrawnY(), -300);
    EXPECT_EQ(c.GetCamera().GetDrawnZ(), 10 * 128 + 64);
    // Looking north (towards larger z) and down at ground 300 below over
    // 1280 units.
    EXPECT_EQ(c.GetCamera().GetDrawnYaw(), 0);
    EXPECT_EQ(c.GetCamera().GetDrawnPitch(), 128);
    // Towards larger x: a quarter turn, less the factor's shortfall from
    // 2048 / 2 pi.
    c.GetCamera().SetLookTarget({20, 10, 0, 0, 1000});
    c.UpdateCameraStep();
    EXPECT_EQ(c.GetCamera().GetDrawnYaw(), 1537);
}

TEST_F(ClientCameraStepTest, TheGlideBackHandsOverOnceTheOrbitIsReached)
{
    Client& c = *m_pClient;
    c.GetCamera().SetServerDriven(1);
    c.GetCamera().SetSpeedMode(1);
    c.GetCamera().SetMoveTarget({1, 2, 3, 10, 0});
    c.GetCamera().SetLookTarget({4, 5, 6, 10, 0});
    Camera().SetOrbit({1000, -200, 1000, 200, 100});
    c.GetCamera().SetDrawnX(960);
    c.GetCamera().SetDrawnY(-200);
    c.GetCamera().SetDrawnZ(1000);
    c.GetCamera().SetDrawnPitch(200);
    c.GetCamera().SetDrawnYaw(90);
    // While the server drives the camera the world view writes the orbit.
    c.SetCameraFromFocus(1000, -200, 2000, 0, 0, 1000, 384);
    EXPECT_EQ(Camera().GetOrbit(), (ClientCamera::Pose{1000, -200, 2000 - 1125, 0, 0}));
    Camera().SetOrbit({1000, -200, 1000, 200, 100});
    for (int32_t tick = 0; tick < 3; ++tick) {
        c.UpdateCameraStep();
        EXPECT_EQ(c.GetCamera().GetServerDriven(), 1) << tick;
    }
    c.UpdateCameraStep();
    EXPECT_EQ(c.GetCamera().GetDrawnX(), 1000);
    EXPECT_EQ(c.GetCamera().GetServerDriven(), 0);
    EXPECT_EQ(c.GetCamera().GetSpeedMode(), 0);
    EXPECT_EQ(c.GetCamera().GetMoveTarget().m_speed, 0);
    EXPECT_EQ(c.GetCamera().GetLookTarget().m_tileX, 0);
    EXPECT_EQ(Camera().GetOrbit(), ClientCamera::Pose{});
}

TEST_F(ClientCameraStepTest, TheGlideBackEndsWithSpeedAndAccelerationZero)
{
    Client& c = *m_pClient;
    c.GetCamera().SetServerDriven(1);
    c.GetCamera().SetSpeedMode(1);
    c.GetCamera().SetMoveTarget({1, 2, 3, 0, 0});
    c.GetCamera().SetLookTarget({4, 5, 6, 0, 0});
    Camera().SetOrbit({1000, -200, 1000, 200, 100});
    c.GetCamera().SetDrawnX(990);
    c.GetCamera().SetDrawnY(-195);
    c.GetCamera().SetDrawnZ(1003);
    c.GetCamera().SetDrawnPitch(197);
    c.GetCamera().SetDrawnYaw(2045);
    // The yaw is the farthest: 103 units the short way round.
    for (int32_t tick = 0; tick < 102; ++tick) {
        c.UpdateCameraStep();
        ASSERT_EQ(c.GetCamera().GetServerDriven(), 1) << tick;
    }
    EXPECT_EQ(c.GetCamera().GetDrawnX(), 1000);
    EXPECT_EQ(c.GetCamera().GetDrawnPitch(), 200);
    c.UpdateCameraStep();
    EXPECT_EQ(c.GetCamera().GetDrawnYaw(), 100);
    EXPECT_EQ(c.GetCamera().GetServerDriven(), 0);
    EXPECT_EQ(c.GetCamera().GetSpeedMode(), 0);
}

TEST_F(ClientCameraStepTest, TheWorldViewCameraStandsBackFromTheFocus)
{
    Client& c = *m_pClient;
    struct Case {
        int32_t viewHeight, pitch, yaw, zoom;
        ClientCamera::Pose expected;
    };
    const Case cases[] = {
        // Height 384: scale 288, distance 288 * 1000 / 256 = 1125.
        {384, 0, 0, 1000, {5000, -100, 6000 - 1125, 0, 0}},
        // Short and tall views use the ends of the zoom pair.
        {300, 0, 0, 1024, {5000, -100, 6000 - 1024, 0, 0}},
        {500, 0, 0, 1024, {5000, -100, 6000 - 1280, 0, 0}},
        // Yaw 512 (a quarter turn): the camera stands along x.
        {300, 0, 512, 1024, {5000 + 1024, -100, 6000, 0, 512}},
        // Pitch 512 straight down: above the focus (the sine table's -1 is
        // -65535, and the shift rounds the product's negation down).
        {300, 512, 0, 1024, {5000, -100 - 1023, 6000, 512, 0}},
    };
    for (const Case& t : cases) {
        c.SetCameraFromFocus(5000, -100, 6000, t.pitch, t.yaw, t.zoom, t.viewHeight);
        EXPECT_EQ(c.GetCamera().GetDrawn(), t.expected)
            << t.viewHeight << " " << t.pitch << " " << t.yaw;
    }
}

TEST_F(ClientCameraStepTest, AnActivePitchShakeRaisesTheOrbitPitchAboveItsAmplitude)
{
    Client& c = *m_pClient;
    struct Case {
        bool active;
        int32_t amplitude, pitch, expected;
    };
    const Case cases[] = {
        {false, 60, 150, 150},
        {true, 60, 150, 188},
        {true, 10, 150, 150},
        {true, 200, 300, 328},
    };
    for (const Case& t : cases) {
        c.GetCamera().GetShakes()[Client::CAMERA_SHAKE_AXES - 1] = {t.active, 0, t.amplitude, 0, 0};
        Camera().SetPitch(t.pitch);
        Camera().SetPitchStep(0);
        Camera().SetPitchFloor(0);
        c.PlaceOrbitCamera(384);
        EXPECT_EQ(c.GetCamera().GetDrawnPitch(), t.expected) << t.active << " " << t.amplitude << " " << t.pitch;
    }
}

TEST_F(ClientCameraStepTest, TheStaffsFreeCameraReportsItsTileEveryFiftyTicks)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(1);
    Client& c = *m_pClient;
    c.GetSession().SetRightsLevel(2);
    c.GetCamera().SetFocusMode(Client::CAMERA_FOCUS_FREE);
    c.GetBuildArea().SetMapBase(3200, 3000);
    // Same tile as the player: nothing; another tile off the 50th tick:
    // nothing; then the report.
    c.SetCycle(50);
    c.SetCameraFromFocus(m_pPlayer->m_fineX + 10, 0, m_pPlayer->m_fineZ, 128, 0, 600, 384);
    Camera().SetFocusX(m_pPlayer->m_fineX + 128);
    c.SetCycle(51);
    c.PlaceOrbitCamera(384);
    c.SetCycle(100);
    c.PlaceOrbitCamera(384);
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_kind, Client::CLIENT_MESSAGE_FOCUS_POSITION);
}

} // namespace
} // namespace zun::tidemark::testing_connection
