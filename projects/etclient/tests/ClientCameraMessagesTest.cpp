// The camera and minimap messages applied through the dispatch to a client
// without a connection: what each stores, the jumps of the move and look-at
// messages over a scene whose heights the test sets, and cut payloads.

#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zun {
namespace {

using CameraBytes = std::vector<uint8_t>;
using K = ServerMessageKind;

int32_t g_cameraWarnings = 0;

// Ground heights by tile; records every position asked for.
class HeightScene final : public SceneService {
public:
    int32_t GetGroundHeight(int32_t fineX, int32_t fineZ, int32_t level) override
    {
        m_asked.push_back({fineX, fineZ, level});
        // The scene's height map covers the build area only.
        EXPECT_TRUE(fineX >= 0 && fineX < 104 * 128 && fineZ >= 0 && fineZ < 104 * 128) << fineX << "," << fineZ;
        return m_height;
    }
    struct Ask {
        int32_t m_x;
        int32_t m_z;
        int32_t m_level;
    };
    std::vector<Ask> m_asked;
    int32_t m_height = 0;
};

// Everything the camera messages may write, for before/after comparisons.
std::vector<int32_t> CameraState(const Client& c)
{
    const ClientCamera& camera = c.GetCamera();
    std::vector<int32_t> state = {camera.GetServerDriven(), camera.GetSpeedMode(),  camera.GetDrawnX(),
                                  camera.GetDrawnY(),      camera.GetDrawnZ(),     camera.GetDrawnPitch(),
                                  camera.GetDrawnYaw(),    camera.GetFocusMode(),  camera.GetFocusToken(),
                                  camera.IsRecentrePending(), c.GetMinimap().GetState()};
    for (const Client::CameraTarget& t : {camera.GetMoveTarget(), camera.GetLookTarget()}) {
        state.insert(state.end(), {t.m_tileX, t.m_tileZ, t.m_height, t.m_speed, t.m_acceleration});
    }
    for (const Client::CameraShake& s : camera.GetShakes()) {
        state.insert(state.end(), {s.m_active, s.m_jitter, s.m_amplitude, s.m_frequency, s.m_phase});
    }
    return state;
}

class CameraMessagesTest : public ::testing::Test {
protected:
    CameraMessagesTest()
    {
        ClientServices services;
        auto pScene = vmk::make_unique<HeightScene>();
        m_pScene = pScene.get();
        services.m_pScene = std::move(pScene);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        g_cameraWarnings = 0;
        m_previousSink = g_serverMessageWarnings.SetSink([](const char*) { ++g_cameraWarnings; });
    }
    ~CameraMessagesTest() override { g_serverMessageWarnings.SetSink(m_previousSink); }

    void Apply(K kind, const CameraBytes& payload)
    {
        tidemark::ServerMessage message;
        message.m_kind = static_cast<int32_t>(kind);
        message.p = tidemark::CheckedPacket(payload.data(), payload.size());
        EXPECT_TRUE(m_pClient->ApplyServerMessage(message));
    }
    // Kind 21 or 43: tile x, tile z, height (u16), speed, acceleration.
    static CameraBytes Target(int32_t x, int32_t z, int32_t height, int32_t speed, int32_t acceleration)
    {
        return {uint8_t(x), uint8_t(z), uint8_t(height >> 8), uint8_t(height), uint8_t(speed), uint8_t(acceleration)};
    }

    HeightScene* m_pScene = nullptr;
    std::unique_ptr<Client> m_pClient;
    WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(CameraMessagesTest, MoveToJumpsFromAccelerationHundredOnly)
{
    Client& c = *m_pClient;
    c.SetCurrentLevel(2);
    m_pScene->m_height = -300;
    c.GetCamera().SetDrawnX(11);
    c.GetCamera().SetDrawnY(22);
    c.GetCamera().SetDrawnZ(33);
    Apply(K::CamMoveTo, Target(10, 20, 500, 7, 99));
    EXPECT_EQ(c.GetCamera().GetServerDriven(), 1);
    EXPECT_EQ(c.GetCamera().GetSpeedMode(), 0);
    EXPECT_EQ(c.GetCamera().GetMoveTarget().m_tileX, 10);
    EXPECT_EQ(c.GetCamera().GetMoveTarget().m_tileZ, 20);
    EXPECT_EQ(c.GetCamera().GetMoveTarget().m_height, 500);
    EXPECT_EQ(c.GetCamera().GetMoveTarget().m_speed, 7);
    EXPECT_EQ(c.GetCamera().GetMoveTarget().m_acceleration, 99);
    // Below 100 the camera step moves it: the camera stays.
    EXPECT_EQ(c.GetCamera().GetDrawnX(), 11);
    EXPECT_EQ(c.GetCamera().GetDrawnY(), 22);
    EXPECT_EQ(c.GetCamera().GetDrawnZ(), 33);
    EXPECT_TRUE(m_pScene->m_asked.empty());

    c.GetCamera().SetSpeedMode(1);
    Apply(K::CamMoveTo, Target(10, 20, 500, 7, 100));
    EXPECT_EQ(c.GetCamera().GetSpeedMode(), 0);
    EXPECT_EQ(c.GetCamera().GetDrawnX(), 10 * 128 + 64);
    EXPECT_EQ(c.GetCamera().GetDrawnZ(), 20 * 128 + 64);
    EXPECT_EQ(c.GetCamera().GetDrawnY(), -300 - 500);
    ASSERT_EQ(m_pScene->m_asked.size(), 1u);
    EXPECT_EQ(m_pScene->m_asked[0].m_x, 10 * 128 + 64);
    EXPECT_EQ(m_pScene->m_asked[0].m_z, 20 * 128 + 64);
    EXPECT_EQ(m_pScene->m_asked[0].m_level, 2);
    EXPECT_EQ(g_cameraWarnings, 0);
}

TEST_F(CameraMessagesTest, TilesOffTheBuildAreaReadNoHeight)
{
    Client& c = *m_pClient;
    m_pScene->m_height = -300;
    // 103 is the last tile with heights; 104 and 255 are off the map, where
    // the ground counts as 0.
    struct Case {
        int32_t m_x;
        int32_t m_z;
        int32_t m_expectedY;
    };
    for (const Case& t : {Case{103, 103, -300 - 40}, Case{104, 0, -40}, Case{0, 255, -40}, Case{255, 255, -40}}) {
        Apply(K::CamMoveTo, Target(t.m_x, t.m_z, 40, 0, 255));
        EXPECT_EQ(c.GetCamera().GetDrawnY(), t.m_expectedY) << t.m_x << "," << t.m_z;
        EXPECT_EQ(c.GetCamera().GetDrawnX(), t.m_x * 128 + 64);
        Apply(K::CamLookAt, Target(t.m_x, t.m_z, 40, 0, 255));
    }
    // Only the in-map tile was asked for, once by each message.
    EXPECT_EQ(m_pScene->m_asked.size(), 2u);
}

TEST_F(CameraMessagesTest, LookAtTurnsAtOnceAndClampsThePitch)
{
    Client& c = *m_pClient;
    constexpr double FACTOR = 325.9490051269531;
    // The camera above tile (10, 10) looks at tile (10, 20), 1280 fine units
    // north; the height difference is chosen for a computed pitch.
    struct Case {
        int32_t m_computedPitch;
        int32_t m_storedPitch;
    };
    for (const Case& t : {Case{100, 128}, Case{127, 128}, Case{128, 128}, Case{200, 200}, Case{383, 383},
                          Case{384, 383}, Case{400, 383}}) {
        const auto dy = static_cast<int32_t>(std::lround(1280.0 * std::tan((t.m_computedPitch + 0.5) / FACTOR)));
        ASSERT_EQ(static_cast<int32_t>(std::atan2(double(dy), 1280.0) * FACTOR), t.m_computedPitch);
        c.GetCamera().SetDrawnX(10 * 128 + 64);
        c.GetCamera().SetDrawnZ(10 * 128 + 64);
        c.GetCamera().SetDrawnY(-dy);
        c.GetCamera().SetDrawnYaw(999);
        Apply(K::CamLookAt, Target(10, 20, 0, 3, 100));
        EXPECT_EQ(c.GetCamera().GetDrawnPitch(), t.m_storedPitch) << t.m_computedPitch;
        EXPECT_EQ(c.GetCamera().GetDrawnYaw(), 0);
    }
    EXPECT_EQ(c.GetCamera().GetLookTarget().m_tileZ, 20);
    EXPECT_EQ(c.GetCamera().GetLookTarget().m_speed, 3);
    EXPECT_EQ(c.GetCamera().GetServerDriven(), 1);
}

TEST_F(CameraMessagesTest, LookAtYawTruncatesWithTheSinglePrecisionFactor)
{
    Client& c = *m_pClient;
    // From tile (50, 50), level ground. A quarter turn is 511.9995 with
    // the single-precision factor: truncated, not rounded; straight south
    // is -1023.99, so 1025 once masked.
    struct Case {
        int32_t m_tileX;
        int32_t m_tileZ;
        int32_t m_yaw;
    };
    for (const Case& t : {Case{50, 60, 0}, Case{60, 50, 2048 - 511}, Case{40, 50, 511}, Case{60, 60, 2048 - 255},
                          Case{50, 40, 1025}}) {
        c.GetCamera().SetDrawnX(50 * 128 + 64);
        c.GetCamera().SetDrawnZ(50 * 128 + 64);
        c.GetCamera().SetDrawnY(0);
        Apply(K::CamLookAt, Target(t.m_tileX, t.m_tileZ, 0, 0, 100));
        EXPECT_EQ(c.GetCamera().GetDrawnYaw(), t.m_yaw) << t.m_tileX << "," << t.m_tileZ;
    }
    // Below acceleration 100 the camera step turns it: nothing moves now.
    c.GetCamera().SetDrawnYaw(5);
    c.GetCamera().SetDrawnPitch(200);
    Apply(K::CamLookAt, Target(60, 50, 0, 0, 99));
    EXPECT_EQ(c.GetCamera().GetDrawnYaw(), 5);
    EXPECT_EQ(c.GetCamera().GetDrawnPitch(), 200);
}

TEST_F(CameraMessagesTest, SetSpeedsOnlyForAServerDrivenCamera)
{
    Client& c = *m_pClient;
    Apply(K::CamShake, {1, 2, 3, 4});
    const std::vector<int32_t> before = CameraState(c);
    Apply(K::CamSetSpeeds, {10, 20, 30, 40});
    // Not server-driven: not even the shakes change.
    EXPECT_EQ(CameraState(c), before);

    Apply(K::CamMoveTo, Target(1, 2, 3, 4, 5));
    Apply(K::CamLookAt, Target(6, 7, 8, 9, 10));
    Apply(K::CamSetSpeeds, {10, 20, 30, 40});
    EXPECT_EQ(c.GetCamera().GetSpeedMode(), 1);
    EXPECT_EQ(c.GetCamera().GetServerDriven(), 1);
    EXPECT_EQ(c.GetCamera().GetMoveTarget().m_speed, 10);
    EXPECT_EQ(c.GetCamera().GetMoveTarget().m_acceleration, 20);
    EXPECT_EQ(c.GetCamera().GetLookTarget().m_speed, 30);
    EXPECT_EQ(c.GetCamera().GetLookTarget().m_acceleration, 40);
    EXPECT_EQ(c.GetCamera().GetMoveTarget().m_tileX, 1);
    EXPECT_EQ(c.GetCamera().GetLookTarget().m_height, 8);
    EXPECT_FALSE(c.GetCamera().GetShakes()[1].m_active);

    Apply(K::CamShake, {4, 1, 1, 1});
    Apply(K::CamReset, {});
    EXPECT_EQ(c.GetCamera().GetServerDriven(), 0);
    EXPECT_EQ(c.GetCamera().GetSpeedMode(), 0);
    EXPECT_FALSE(c.GetCamera().GetShakes()[4].m_active);
    // The targets stay for the glide back.
    EXPECT_EQ(c.GetCamera().GetLookTarget().m_tileX, 6);
}

TEST_F(CameraMessagesTest, ShakeStoresAnAxisAndIgnoresAxesAboveFour)
{
    Client& c = *m_pClient;
    c.GetCamera().GetShakes()[3].m_phase = 17;
    Apply(K::CamShake, {3, 11, 12, 13});
    EXPECT_TRUE(c.GetCamera().GetShakes()[3].m_active);
    EXPECT_EQ(c.GetCamera().GetShakes()[3].m_jitter, 11);
    EXPECT_EQ(c.GetCamera().GetShakes()[3].m_amplitude, 12);
    EXPECT_EQ(c.GetCamera().GetShakes()[3].m_frequency, 13);
    EXPECT_EQ(c.GetCamera().GetShakes()[3].m_phase, 0);

    const std::vector<int32_t> before = CameraState(c);
    tidemark::ServerMessage message;
    message.m_kind = static_cast<int32_t>(K::CamShake);
    const CameraBytes axis5 = {5, 1, 2, 3};
    message.p = tidemark::CheckedPacket(axis5.data(), axis5.size());
    EXPECT_TRUE(c.ApplyServerMessage(message));
    EXPECT_EQ(message.p.GetPos(), 4u);
    EXPECT_EQ(CameraState(c), before);
    EXPECT_EQ(g_cameraWarnings, 0);
}

TEST_F(CameraMessagesTest, FocusTokenSetsTheRecentreFlagOnlyWhenItChangesInFreeMode)
{
    Client& c = *m_pClient;
    Apply(K::SetCameraFocusMode, {1});
    EXPECT_EQ(c.GetCamera().GetFocusMode(), 1);
    // The stored token (0 at start): nothing, even in free mode.
    Apply(K::SetCameraFocusToken, {0, 0, 0, 0});
    EXPECT_FALSE(c.GetCamera().IsRecentrePending());
    Apply(K::SetCameraFocusToken, {0xFF, 0xFF, 0xFF, 0xFE});
    EXPECT_EQ(c.GetCamera().GetFocusToken(), -2);
    EXPECT_TRUE(c.GetCamera().IsRecentrePending());

    c.GetCamera().SetRecentrePending(false);
    Apply(K::SetCameraFocusToken, {0xFF, 0xFF, 0xFF, 0xFE});
    EXPECT_FALSE(c.GetCamera().IsRecentrePending());

    Apply(K::SetCameraFocusMode, {0});
    Apply(K::SetCameraFocusToken, {0, 0, 1, 0});
    EXPECT_EQ(c.GetCamera().GetFocusToken(), 256);
    EXPECT_FALSE(c.GetCamera().IsRecentrePending());

    Apply(K::SetMinimapState, {5});
    EXPECT_EQ(c.GetMinimap().GetState(), 5);
}

TEST_F(CameraMessagesTest, CutPayloadsChangeNothingAndWarn)
{
    Client& c = *m_pClient;
    Apply(K::CamMoveTo, Target(3, 4, 5, 6, 7));
    Apply(K::SetCameraFocusMode, {1});
    struct Full {
        K m_kind;
        CameraBytes m_payload;
    };
    const Full messages[] = {
        {K::CamMoveTo, Target(9, 9, 9, 9, 200)}, {K::CamLookAt, Target(9, 9, 9, 9, 200)},
        {K::CamSetSpeeds, {1, 2, 3, 4}},         {K::CamShake, {0, 1, 2, 3}},
        {K::SetCameraFocusMode, {0}},            {K::SetCameraFocusToken, {1, 2, 3, 4}},
        {K::SetMinimapState, {3}},
    };
    int32_t expectedWarnings = 0;
    for (const Full& m : messages) {
        for (size_t length = 0; length < m.m_payload.size(); ++length) {
            const std::vector<int32_t> before = CameraState(c);
            Apply(m.m_kind, CameraBytes(m.m_payload.begin(), m.m_payload.begin() + static_cast<ptrdiff_t>(length)));
            EXPECT_EQ(CameraState(c), before) << static_cast<int32_t>(m.m_kind) << " cut to " << length;
            EXPECT_EQ(g_cameraWarnings, ++expectedWarnings);
        }
    }
}

} // namespace
} // namespace zun
