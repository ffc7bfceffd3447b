// The camera's tick: the orbit focus (following the local player or flying
// freely), the pitch floor the terrain around the focus raises, the orbit
// turning from the arrow keys or a camera drag, the server-driven camera
// and its glide back; and the world view's camera from the focus.

#include "projects/etclient/Client.h"

#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "projects/etclient/buildarea/SceneService.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/session/ServerConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zun {

namespace {

constexpr int32_t CAMERA_ANGLE_MASK = 2047;
// 2048 / 2 pi, held in single precision as the camera messages hold it.
constexpr double CAMERA_RADIANS_TO_ANGLE = static_cast<double>(325.949005f);
// The terrain around the focus that raises the pitch floor: tiles from the
// focus tile - 4 to + 4, while the focus lies this far inside the area.
constexpr int32_t FLOOR_TILE_REACH = 4;
constexpr int32_t FLOOR_AREA_MIN = 512;
constexpr int32_t FLOOR_AREA_MAX = 12799;
constexpr int32_t FLOOR_PER_HEIGHT = 192;
constexpr int32_t FLOOR_RISE_DIVISOR = 24;
constexpr int32_t FLOOR_FALL_DIVISOR = 80;
constexpr int32_t CAMERA_BRIDGE_FLAG = 2;

int32_t CameraAngleOf(double radians)
{
    return static_cast<int32_t>(std::trunc(radians * CAMERA_RADIANS_TO_ANGLE)) & CAMERA_ANGLE_MASK;
}

// One step of a camera value over `distance` (above 0): `speed` plus
// `acceleration` per mille of the distance, and at least one unit, so that
// a server camera with speed and acceleration 0 still arrives.
int64_t CameraStep(int64_t distance, int32_t speed, int32_t acceleration)
{
    return std::max<int64_t>(1, speed + distance * acceleration / 1000);
}

// A camera value towards its target by one step, stopping on it.
int32_t CameraValueTowards(int32_t value, int32_t target, int32_t speed, int32_t acceleration)
{
    if (value < target) {
        const int64_t next = value + CameraStep(int64_t(target) - value, speed, acceleration);
        return next > target ? target : static_cast<int32_t>(next);
    }
    if (value > target) {
        const int64_t next = value - CameraStep(int64_t(value) - target, speed, acceleration);
        return next < target ? target : static_cast<int32_t>(next);
    }
    return value;
}

// An angle difference brought into -1024 .. 1024.
int32_t WrapAngleDifference(int32_t difference)
{
    if (difference > 1024) {
        difference -= 2048;
    } else if (difference < -1024) {
        difference += 2048;
    }
    return difference;
}

} // namespace

void Client::UpdateTouchCamera()
{
    // The touch camera is the one-finger camera drag; a pinch reaches the
    // camera through the interface input (the pinch amount of the scroll
    // hooks), not here.
    if (m_touchInput.m_state != tidemark::TouchInputController::STATE_CAMERA_DRAG) {
        return;
    }
    ClientCamera& camera = m_camera;
    const int32_t touchX = m_touchInput.m_currentX[0];
    const int32_t touchY = m_touchInput.m_currentY[0];
    camera.SetPitchSpeed((touchY - camera.GetLastTouchY()) * 2);
    camera.SetYawSpeed((camera.GetLastTouchX() - touchX) * 2);
    const auto smooth = [](int32_t last, int32_t now) {
        return std::abs(last - now) == 1 ? now : static_cast<int32_t>((int64_t(last) + now) / 2);
    };
    camera.SetLastTouchX(smooth(camera.GetLastTouchX(), touchX));
    camera.SetLastTouchY(smooth(camera.GetLastTouchY(), touchY));
    camera.SetTouchTurned(1);
}

void Client::UpdateCameraStep()
{
    UpdateCamera();
    if (m_camera.GetSpeedMode() != 0) {
        // The glide back: the drawn camera towards the orbit camera, handed
        // over once it stands there.
        const ClientCamera::Pose& orbit = m_camera.GetOrbit();
        MoveCameraTowards(orbit.m_x, orbit.m_z, orbit.m_y);
        TurnCameraTowards(orbit.m_pitch, orbit.m_yaw);
        if (m_camera.GetDrawn() == orbit) {
            m_camera.SetServerDriven(0);
            m_camera.SetSpeedMode(0);
            m_camera.SetMoveTarget({});
            m_camera.SetLookTarget({});
            m_camera.SetOrbit({});
        }
    } else if (m_camera.GetServerDriven() != 0) {
        UpdateServerCamera();
    }
}

void Client::UpdateCamera()
{
    ClientCamera& camera = m_camera;
    const uint8_t* const pKeys = m_touchInput.m_keyHeld;
    const auto held = [pKeys](int32_t code) { return pKeys[code] != 0; };
    const int32_t focusOffset = m_switches.m_cameraFocusHeight;
    const Player* const pPlayer = GetLocalPlayer().get();

    if (m_camera.GetFocusMode() == CAMERA_FOCUS_FOLLOW) {
        if (pPlayer != nullptr) {
            const int32_t px = pPlayer->m_fineX;
            const int32_t pz = pPlayer->m_fineZ;
            if (std::abs(camera.GetFocusX() - px) > ClientCamera::FOLLOW_JUMP_DISTANCE ||
                std::abs(camera.GetFocusZ() - pz) > ClientCamera::FOLLOW_JUMP_DISTANCE) {
                camera.SetFocusX(px);
                camera.SetFocusZ(pz);
            } else {
                camera.SetFocusX(camera.GetFocusX() + ((px - camera.GetFocusX()) / 16));
                camera.SetFocusZ(camera.GetFocusZ() + ((pz - camera.GetFocusZ()) / 16));
            }
        }
        // The floor: how far the terrain around the focus rises above it.
        int32_t rise = 0;
        if (camera.GetFocusX() >= FLOOR_AREA_MIN && camera.GetFocusX() <= FLOOR_AREA_MAX &&
            camera.GetFocusZ() >= FLOOR_AREA_MIN && camera.GetFocusZ() <= FLOOR_AREA_MAX) {
            SceneService& scene = *m_services.m_pScene;
            const int32_t height = GetCameraGroundHeight(camera.GetFocusX(), camera.GetFocusZ());
            const int32_t tileX = camera.GetFocusX() >> 7;
            const int32_t tileZ = camera.GetFocusZ() >> 7;
            for (int32_t x = tileX - FLOOR_TILE_REACH; x <= tileX + FLOOR_TILE_REACH; ++x) {
                for (int32_t z = tileZ - FLOOR_TILE_REACH; z <= tileZ + FLOOR_TILE_REACH; ++z) {
                    int32_t level = GetCurrentLevel();
                    if (level <= 2 && (scene.GetTileFlags(1, x, z) & CAMERA_BRIDGE_FLAG) != 0) {
                        ++level;
                    }
                    rise = std::max(rise, height - scene.GetTileHeight(level, x, z));
                }
            }
        }
        const int32_t target = static_cast<int32_t>(std::clamp<int64_t>(
            int64_t(rise) * FLOOR_PER_HEIGHT, ClientCamera::PITCH_FLOOR_MIN, ClientCamera::PITCH_FLOOR_MAX));
        if (target > camera.GetPitchFloor()) {
            camera.SetPitchFloor(camera.GetPitchFloor() + ((target - camera.GetPitchFloor()) / FLOOR_RISE_DIVISOR));
        } else if (target < camera.GetPitchFloor()) {
            camera.SetPitchFloor(camera.GetPitchFloor() + ((target - camera.GetPitchFloor()) / FLOOR_FALL_DIVISOR));
        }
        if (pPlayer != nullptr) {
            camera.SetFocusY(GetCameraGroundHeight(pPlayer->m_fineX, pPlayer->m_fineZ) - focusOffset);
        }
    } else {
        if (m_camera.IsRecentrePending() && pPlayer != nullptr) {
            const int32_t tileX = pPlayer->m_fineX >> 7;
            const int32_t tileZ = pPlayer->m_fineZ >> 7;
            if (tileX >= 0 && tileX < BUILD_AREA_SIZE && tileZ >= 0 && tileZ < BUILD_AREA_SIZE) {
                camera.SetFocusX(pPlayer->m_fineX);
                camera.SetFocusZ(pPlayer->m_fineZ);
                camera.SetFocusY(std::min(camera.GetFocusY(),
                                           GetCameraGroundHeight(pPlayer->m_fineX, pPlayer->m_fineZ) - focusOffset));
                m_camera.SetRecentrePending(false);
            }
        }
        bool forward = held(ClientCamera::KEY_FORWARD);
        bool back = held(ClientCamera::KEY_BACK) && !forward;
        const bool right = held(ClientCamera::KEY_RIGHT);
        const bool left = held(ClientCamera::KEY_LEFT) && !right;
        int32_t direction = -1;
        if (forward) {
            direction = left ? 256 : right ? 1792 : 0;
        } else if (back) {
            direction = left ? 768 : right ? 1280 : 1024;
        } else if (left) {
            direction = 512;
        } else if (right) {
            direction = 1536;
        }
        const bool up = held(ClientCamera::KEY_UP);
        const bool down = held(ClientCamera::KEY_DOWN);
        const int32_t climb = up ? -1 : down ? 1 : 0;
        int32_t target = 0;
        if (up || direction != -1 || down) {
            const int32_t speed =
                held(ClientCamera::KEY_SLOW) ? camera.GetFreeSpeedSlow() : camera.GetFreeSpeedNormal();
            target = speed * ClientCamera::FREE_SPEED_SCALE;
            camera.SetFreeDirection(direction);
            camera.SetFreeClimb(climb);
        }
        if (camera.GetFreeSpeed() < target) {
            camera.SetFreeSpeed(std::min(camera.GetFreeSpeed() + target / 8, target));
        } else if (camera.GetFreeSpeed() > target) {
            camera.SetFreeSpeed(camera.GetFreeSpeed() * 9 / 10);
        }
        if (camera.GetFreeSpeed() < 1) {
            camera.SetFreeDirection(-1);
            camera.SetFreeClimb(-1);
        } else {
            const int64_t step = camera.GetFreeSpeed() / ClientCamera::FREE_SPEED_SCALE;
            if (camera.GetFreeDirection() != -1) {
                const int32_t angle = (camera.GetFreeDirection() - camera.GetYaw()) & CAMERA_ANGLE_MASK;
                camera.SetFocusX(camera.GetFocusX() +
                                 static_cast<int32_t>(step * tidemark::Trig::GetSinTable()[angle] / 65536));
                camera.SetFocusZ(camera.GetFocusZ() +
                                 static_cast<int32_t>(step * tidemark::Trig::GetCosTable()[angle] / 65536));
            }
            if (camera.GetFreeClimb() != 0) {
                camera.SetFocusY(
                    static_cast<int32_t>(std::min<int64_t>(camera.GetFocusY() + camera.GetFreeClimb() * step, 0)));
            }
        }
        if (held(ClientCamera::KEY_ENTER)) {
            LeaveFreeCamera();
        }
    }

    // Turning, from a one-finger camera drag or the arrow keys.
    if (camera.GetTouchTurned() == 0) {
        UpdateTouchCamera();
    }
    if (camera.GetTouchTurned() != 0) {
        camera.SetTouchTurned(0);
    } else {
        if (held(ClientCamera::KEY_YAW_LEFT)) {
            camera.SetYawSpeed(camera.GetYawSpeed() + (((-24 - camera.GetYawSpeed()) * 3) / 4));
        } else if (held(ClientCamera::KEY_YAW_RIGHT)) {
            camera.SetYawSpeed(camera.GetYawSpeed() + (((24 - camera.GetYawSpeed()) * 3) / 4));
        } else {
            camera.SetYawSpeed(camera.GetYawSpeed() / (2));
        }
        if (held(ClientCamera::KEY_PITCH_UP)) {
            camera.SetPitchSpeed(camera.GetPitchSpeed() + (((12 - camera.GetPitchSpeed()) * 3) / 4));
        } else if (held(ClientCamera::KEY_PITCH_DOWN)) {
            camera.SetPitchSpeed(camera.GetPitchSpeed() + (((-12 - camera.GetPitchSpeed()) * 3) / 4));
        } else {
            camera.SetPitchSpeed(camera.GetPitchSpeed() / (2));
        }
        camera.SetLastTouchX(m_touchInput.m_currentX[0]);
        camera.SetLastTouchY(m_touchInput.m_currentY[0]);
    }
    camera.SetYaw((camera.GetYaw() + camera.GetYawStep()) & CAMERA_ANGLE_MASK);
    camera.SetPitch(camera.GetPitch() + (camera.GetPitchStep()));
    camera.SetYawStep(camera.GetYawSpeed() / 2);
    camera.SetPitchStep(camera.GetPitchSpeed() / 2);
    camera.SetPitch(std::clamp(camera.GetPitch(), ClientCamera::PITCH_MIN, ClientCamera::PITCH_MAX));
}

void Client::MoveCameraTowards(int32_t targetX, int32_t targetZ, int32_t targetY)
{
    const int32_t speed = m_camera.GetMoveTarget().m_speed;
    const int32_t acceleration = m_camera.GetMoveTarget().m_acceleration;
    m_camera.SetDrawnX(CameraValueTowards(m_camera.GetDrawnX(), targetX, speed, acceleration));
    m_camera.SetDrawnY(CameraValueTowards(m_camera.GetDrawnY(), targetY, speed, acceleration));
    m_camera.SetDrawnZ(CameraValueTowards(m_camera.GetDrawnZ(), targetZ, speed, acceleration));
}

void Client::TurnCameraTowards(int32_t targetPitch, int32_t targetYaw)
{
    const int32_t speed = m_camera.GetLookTarget().m_speed;
    const int32_t acceleration = m_camera.GetLookTarget().m_acceleration;
    targetPitch = std::clamp(targetPitch, ClientCamera::PITCH_MIN, ClientCamera::PITCH_MAX);
    m_camera.SetDrawnPitch(CameraValueTowards(m_camera.GetDrawnPitch(), targetPitch, speed, acceleration));
    const int32_t turn = WrapAngleDifference(targetYaw - m_camera.GetDrawnYaw());
    if (turn > 0) {
        m_camera.SetDrawnYaw(static_cast<int32_t>((m_camera.GetDrawnYaw() + CameraStep(turn, speed, acceleration)) &
                                                  CAMERA_ANGLE_MASK));
    } else if (turn < 0) {
        m_camera.SetDrawnYaw(static_cast<int32_t>(
            (m_camera.GetDrawnYaw() - CameraStep(-int64_t(turn), speed, acceleration)) & CAMERA_ANGLE_MASK));
    }
    if (m_camera.GetDrawnYaw() != targetYaw) {
        // A step past the target lands on it.
        const int32_t left = WrapAngleDifference(targetYaw - m_camera.GetDrawnYaw());
        if ((left > 0 && turn < 0) || (left < 0 && turn > 0)) {
            m_camera.SetDrawnYaw(targetYaw);
        }
    }
}

void Client::UpdateServerCamera()
{
    const int32_t x = m_camera.GetMoveTarget().m_tileX * 128 + 64;
    const int32_t z = m_camera.GetMoveTarget().m_tileZ * 128 + 64;
    MoveCameraTowards(x, z, GetCameraGroundHeight(x, z) - m_camera.GetMoveTarget().m_height);

    const int32_t lookX = m_camera.GetLookTarget().m_tileX * 128 + 64;
    const int32_t lookZ = m_camera.GetLookTarget().m_tileZ * 128 + 64;
    const int64_t dx = int64_t(lookX) - m_camera.GetDrawnX();
    const int64_t dz = int64_t(lookZ) - m_camera.GetDrawnZ();
    const int64_t dy =
        int64_t(GetCameraGroundHeight(lookX, lookZ)) - m_camera.GetLookTarget().m_height - m_camera.GetDrawnY();
    const double distance = std::trunc(std::sqrt(static_cast<double>(dx * dx + dz * dz)));
    const int32_t pitch = CameraAngleOf(std::atan2(static_cast<double>(dy), distance));
    const int32_t yaw = CameraAngleOf(-std::atan2(static_cast<double>(dx), static_cast<double>(dz)));
    TurnCameraTowards(pitch, yaw);
}

void Client::LeaveFreeCamera()
{
    tidemark::ServerConnection* const pConnection = GetServerConnection();
    if (pConnection != nullptr && pConnection->GetConnectionState() == tidemark::ConnectionState::CONNECTED) {
        tidemark::ClientMessage message =
            tidemark::ClientMessage::Create(CLIENT_MESSAGE_LEAVE_FREE_CAMERA, pConnection->GetOutboundCipher());
        pConnection->Send(message);
    }
    m_camera.SetFocusMode(CAMERA_FOCUS_FOLLOW);
}

void Client::SetCameraAngle(int32_t pitch, int32_t yaw)
{
    m_camera.SetPitch(pitch);
    m_camera.SetYaw(yaw);
    m_camera.SetPitchSpeed(0);
    m_camera.SetYawSpeed(0);
}

void Client::PlaceOrbitCamera(int32_t viewHeight)
{
    const ClientCamera& camera = m_camera;
    const float fraction = std::clamp(m_drawing.GetSubTickFraction(), 0.0f, 1.0f);
    int32_t pitch = camera.GetPitch() + static_cast<int32_t>(fraction * static_cast<float>(camera.GetPitchStep()));
    const int32_t yaw =
        (camera.GetYaw() + static_cast<int32_t>(fraction * static_cast<float>(camera.GetYawStep()))) &
        CAMERA_ANGLE_MASK;
    pitch = std::clamp(pitch, ClientCamera::PITCH_MIN, ClientCamera::PITCH_MAX);
    pitch = std::max(pitch, camera.GetPitchFloor() / 256);
    // A pitch shake swings from above its amplitude, so it never dips the
    // camera under the lowest pitch.
    const CameraShake& pitchShake = m_camera.GetShakes()[CAMERA_SHAKE_AXES - 1];
    if (pitchShake.m_active) {
        pitch = int32_t(std::max<int64_t>(pitch, int64_t(pitchShake.m_amplitude) + ClientCamera::PITCH_MIN));
    }
    SetCameraFromFocus(camera.GetFocusX(), camera.GetFocusY(), camera.GetFocusZ(), pitch, yaw, 3 * pitch + 600,
                       viewHeight);
}

void Client::SetCameraFromFocus(int32_t focusX, int32_t focusY, int32_t focusZ, int32_t pitch, int32_t yaw,
                                int32_t zoom, int32_t viewHeight)
{
    const int64_t t = std::clamp<int64_t>(int64_t(viewHeight) - 334, 0, 100);
    const int64_t low = m_drawing.GetWorldView().m_cameraZoomShort;
    const int64_t high = m_drawing.GetWorldView().m_cameraZoomTall;
    const int64_t scale = low + (high - low) * t / 100;
    int64_t distance = scale * zoom / 256;
    const int32_t* const pSin = tidemark::Trig::GetSinTable();
    const int32_t* const pCos = tidemark::Trig::GetCosTable();
    int64_t dy = 0;
    if (pitch != 0) {
        const int32_t angle = (-pitch) & CAMERA_ANGLE_MASK;
        dy = (-(distance * pSin[angle])) >> 16;
        distance = (distance * pCos[angle]) >> 16;
    }
    int64_t dx = 0;
    if (yaw != 0) {
        const int32_t angle = (-yaw) & CAMERA_ANGLE_MASK;
        dx = (distance * pSin[angle]) >> 16;
        distance = (distance * pCos[angle]) >> 16;
    }
    const ClientCamera::Pose pose{static_cast<int32_t>(focusX - dx), static_cast<int32_t>(focusY - dy),
                                  static_cast<int32_t>(focusZ - distance), pitch, yaw};
    if (m_camera.GetServerDriven() != 0) {
        m_camera.SetOrbit(pose);
    } else {
        m_camera.SetDrawn(pose);
    }

    // The staff's free camera reports the tile it looks at now and then.
    if (m_camera.GetFocusMode() == CAMERA_FOCUS_FREE && GetSession().GetRightsLevel() >= 2 &&
        m_cycle % FOCUS_REPORT_TICKS == 0) {
        const Player* const pPlayer = GetLocalPlayer().get();
        if (pPlayer == nullptr) {
            return;
        }
        const ClientCamera& camera = m_camera;
        if (((camera.GetFocusX() ^ pPlayer->m_fineX) >> 7) != 0 ||
            ((camera.GetFocusZ() ^ pPlayer->m_fineZ) >> 7) != 0) {
            SendFocusPosition(GetMapBaseX() + (camera.GetFocusX() >> 7), GetMapBaseZ() + (camera.GetFocusZ() >> 7),
                              pPlayer->m_level, 1);
        }
    }
}

} // namespace zun
