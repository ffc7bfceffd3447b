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
    camera.m_pitchSpeed = (touchY - camera.m_lastTouchY) * 2;
    camera.m_yawSpeed = (camera.m_lastTouchX - touchX) * 2;
    const auto smooth = [](int32_t last, int32_t now) {
        return std::abs(last - now) == 1 ? now : static_cast<int32_t>((int64_t(last) + now) / 2);
    };
    camera.m_lastTouchX = smooth(camera.m_lastTouchX, touchX);
    camera.m_lastTouchY = smooth(camera.m_lastTouchY, touchY);
    camera.m_touchTurned = 1;
}

void Client::UpdateCameraStep()
{
    UpdateCamera();
    if (m_cameraSpeedMode != 0) {
        // The glide back: the drawn camera towards the orbit camera, handed
        // over once it stands there.
        const ClientCamera::Pose& orbit = m_camera.m_orbit;
        MoveCameraTowards(orbit.m_x, orbit.m_z, orbit.m_y);
        TurnCameraTowards(orbit.m_pitch, orbit.m_yaw);
        const ClientCamera::Pose drawn{m_cameraX, m_cameraY, m_cameraZ, m_cameraPitch, m_cameraYaw};
        if (drawn == orbit) {
            m_cameraServerDriven = 0;
            m_cameraSpeedMode = 0;
            m_cameraMoveTarget = {};
            m_cameraLookTarget = {};
            m_camera.m_orbit = {};
        }
    } else if (m_cameraServerDriven != 0) {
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

    if (m_cameraFocusMode == CAMERA_FOCUS_FOLLOW) {
        if (pPlayer != nullptr) {
            const int32_t px = pPlayer->m_fineX;
            const int32_t pz = pPlayer->m_fineZ;
            if (std::abs(camera.m_focusX - px) > ClientCamera::FOLLOW_JUMP_DISTANCE ||
                std::abs(camera.m_focusZ - pz) > ClientCamera::FOLLOW_JUMP_DISTANCE) {
                camera.m_focusX = px;
                camera.m_focusZ = pz;
            } else {
                camera.m_focusX += (px - camera.m_focusX) / 16;
                camera.m_focusZ += (pz - camera.m_focusZ) / 16;
            }
        }
        // The floor: how far the terrain around the focus rises above it.
        int32_t rise = 0;
        if (camera.m_focusX >= FLOOR_AREA_MIN && camera.m_focusX <= FLOOR_AREA_MAX &&
            camera.m_focusZ >= FLOOR_AREA_MIN && camera.m_focusZ <= FLOOR_AREA_MAX) {
            SceneService& scene = *m_services.m_pScene;
            const int32_t height = GetCameraGroundHeight(camera.m_focusX, camera.m_focusZ);
            const int32_t tileX = camera.m_focusX >> 7;
            const int32_t tileZ = camera.m_focusZ >> 7;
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
        if (target > camera.m_pitchFloor) {
            camera.m_pitchFloor += (target - camera.m_pitchFloor) / FLOOR_RISE_DIVISOR;
        } else if (target < camera.m_pitchFloor) {
            camera.m_pitchFloor += (target - camera.m_pitchFloor) / FLOOR_FALL_DIVISOR;
        }
        if (pPlayer != nullptr) {
            camera.m_focusY = GetCameraGroundHeight(pPlayer->m_fineX, pPlayer->m_fineZ) - focusOffset;
        }
    } else {
        if (m_cameraRecentre && pPlayer != nullptr) {
            const int32_t tileX = pPlayer->m_fineX >> 7;
            const int32_t tileZ = pPlayer->m_fineZ >> 7;
            if (tileX >= 0 && tileX < BUILD_AREA_SIZE && tileZ >= 0 && tileZ < BUILD_AREA_SIZE) {
                camera.m_focusX = pPlayer->m_fineX;
                camera.m_focusZ = pPlayer->m_fineZ;
                camera.m_focusY = std::min(camera.m_focusY,
                                           GetCameraGroundHeight(pPlayer->m_fineX, pPlayer->m_fineZ) - focusOffset);
                m_cameraRecentre = false;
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
            const int32_t speed = held(ClientCamera::KEY_SLOW) ? camera.m_freeSpeedSlow : camera.m_freeSpeedNormal;
            target = speed * ClientCamera::FREE_SPEED_SCALE;
            camera.m_freeDirection = direction;
            camera.m_freeClimb = climb;
        }
        if (camera.m_freeSpeed < target) {
            camera.m_freeSpeed = std::min(camera.m_freeSpeed + target / 8, target);
        } else if (camera.m_freeSpeed > target) {
            camera.m_freeSpeed = camera.m_freeSpeed * 9 / 10;
        }
        if (camera.m_freeSpeed < 1) {
            camera.m_freeDirection = -1;
            camera.m_freeClimb = -1;
        } else {
            const int64_t step = camera.m_freeSpeed / ClientCamera::FREE_SPEED_SCALE;
            if (camera.m_freeDirection != -1) {
                const int32_t angle = (camera.m_freeDirection - camera.m_yaw) & CAMERA_ANGLE_MASK;
                camera.m_focusX += static_cast<int32_t>(step * tidemark::Trig::GetSinTable()[angle] / 65536);
                camera.m_focusZ += static_cast<int32_t>(step * tidemark::Trig::GetCosTable()[angle] / 65536);
            }
            if (camera.m_freeClimb != 0) {
                camera.m_focusY =
                    static_cast<int32_t>(std::min<int64_t>(camera.m_focusY + camera.m_freeClimb * step, 0));
            }
        }
        if (held(ClientCamera::KEY_ENTER)) {
            LeaveFreeCamera();
        }
    }

    // Turning, from a one-finger camera drag or the arrow keys.
    if (camera.m_touchTurned == 0) {
        UpdateTouchCamera();
    }
    if (camera.m_touchTurned != 0) {
        camera.m_touchTurned = 0;
    } else {
        if (held(ClientCamera::KEY_YAW_LEFT)) {
            camera.m_yawSpeed += ((-24 - camera.m_yawSpeed) * 3) / 4;
        } else if (held(ClientCamera::KEY_YAW_RIGHT)) {
            camera.m_yawSpeed += ((24 - camera.m_yawSpeed) * 3) / 4;
        } else {
            camera.m_yawSpeed /= 2;
        }
        if (held(ClientCamera::KEY_PITCH_UP)) {
            camera.m_pitchSpeed += ((12 - camera.m_pitchSpeed) * 3) / 4;
        } else if (held(ClientCamera::KEY_PITCH_DOWN)) {
            camera.m_pitchSpeed += ((-12 - camera.m_pitchSpeed) * 3) / 4;
        } else {
            camera.m_pitchSpeed /= 2;
        }
        camera.m_lastTouchX = m_touchInput.m_currentX[0];
        camera.m_lastTouchY = m_touchInput.m_currentY[0];
    }
    camera.m_yaw = (camera.m_yaw + camera.m_yawStep) & CAMERA_ANGLE_MASK;
    camera.m_pitch += camera.m_pitchStep;
    camera.m_yawStep = camera.m_yawSpeed / 2;
    camera.m_pitchStep = camera.m_pitchSpeed / 2;
    camera.m_pitch = std::clamp(camera.m_pitch, ClientCamera::PITCH_MIN, ClientCamera::PITCH_MAX);
}

void Client::MoveCameraTowards(int32_t targetX, int32_t targetZ, int32_t targetY)
{
    const int32_t speed = m_cameraMoveTarget.m_speed;
    const int32_t acceleration = m_cameraMoveTarget.m_acceleration;
    m_cameraX = CameraValueTowards(m_cameraX, targetX, speed, acceleration);
    m_cameraY = CameraValueTowards(m_cameraY, targetY, speed, acceleration);
    m_cameraZ = CameraValueTowards(m_cameraZ, targetZ, speed, acceleration);
}

void Client::TurnCameraTowards(int32_t targetPitch, int32_t targetYaw)
{
    const int32_t speed = m_cameraLookTarget.m_speed;
    const int32_t acceleration = m_cameraLookTarget.m_acceleration;
    targetPitch = std::clamp(targetPitch, ClientCamera::PITCH_MIN, ClientCamera::PITCH_MAX);
    m_cameraPitch = CameraValueTowards(m_cameraPitch, targetPitch, speed, acceleration);
    const int32_t turn = WrapAngleDifference(targetYaw - m_cameraYaw);
    if (turn > 0) {
        m_cameraYaw =
            static_cast<int32_t>((m_cameraYaw + CameraStep(turn, speed, acceleration)) & CAMERA_ANGLE_MASK);
    } else if (turn < 0) {
        m_cameraYaw =
            static_cast<int32_t>((m_cameraYaw - CameraStep(-int64_t(turn), speed, acceleration)) & CAMERA_ANGLE_MASK);
    }
    if (m_cameraYaw != targetYaw) {
        // A step past the target lands on it.
        const int32_t left = WrapAngleDifference(targetYaw - m_cameraYaw);
        if ((left > 0 && turn < 0) || (left < 0 && turn > 0)) {
            m_cameraYaw = targetYaw;
        }
    }
}

void Client::UpdateServerCamera()
{
    const int32_t x = m_cameraMoveTarget.m_tileX * 128 + 64;
    const int32_t z = m_cameraMoveTarget.m_tileZ * 128 + 64;
    MoveCameraTowards(x, z, GetCameraGroundHeight(x, z) - m_cameraMoveTarget.m_height);

    const int32_t lookX = m_cameraLookTarget.m_tileX * 128 + 64;
    const int32_t lookZ = m_cameraLookTarget.m_tileZ * 128 + 64;
    const int64_t dx = int64_t(lookX) - m_cameraX;
    const int64_t dz = int64_t(lookZ) - m_cameraZ;
    const int64_t dy = int64_t(GetCameraGroundHeight(lookX, lookZ)) - m_cameraLookTarget.m_height - m_cameraY;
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
    m_cameraFocusMode = CAMERA_FOCUS_FOLLOW;
}

void Client::SetCameraAngle(int32_t pitch, int32_t yaw)
{
    m_camera.m_pitch = pitch;
    m_camera.m_yaw = yaw;
    m_camera.m_pitchSpeed = 0;
    m_camera.m_yawSpeed = 0;
}

void Client::PlaceOrbitCamera(int32_t viewHeight)
{
    const ClientCamera& camera = m_camera;
    const float fraction = std::clamp(m_drawing.GetSubTickFraction(), 0.0f, 1.0f);
    int32_t pitch = camera.m_pitch + static_cast<int32_t>(fraction * static_cast<float>(camera.m_pitchStep));
    const int32_t yaw =
        (camera.m_yaw + static_cast<int32_t>(fraction * static_cast<float>(camera.m_yawStep))) & CAMERA_ANGLE_MASK;
    pitch = std::clamp(pitch, ClientCamera::PITCH_MIN, ClientCamera::PITCH_MAX);
    pitch = std::max(pitch, camera.m_pitchFloor / 256);
    // A pitch shake swings from above its amplitude, so it never dips the
    // camera under the lowest pitch.
    const CameraShake& pitchShake = m_cameraShakes[CAMERA_SHAKE_AXES - 1];
    if (pitchShake.m_active) {
        pitch = int32_t(std::max<int64_t>(pitch, int64_t(pitchShake.m_amplitude) + ClientCamera::PITCH_MIN));
    }
    SetCameraFromFocus(camera.m_focusX, camera.m_focusY, camera.m_focusZ, pitch, yaw, 3 * pitch + 600, viewHeight);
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
    if (m_cameraServerDriven != 0) {
        m_camera.m_orbit = pose;
    } else {
        m_cameraX = pose.m_x;
        m_cameraY = pose.m_y;
        m_cameraZ = pose.m_z;
        m_cameraPitch = pose.m_pitch;
        m_cameraYaw = pose.m_yaw;
    }

    // The staff's free camera reports the tile it looks at now and then.
    if (m_cameraFocusMode == CAMERA_FOCUS_FREE && GetSession().GetRightsLevel() >= 2 && m_cycle % FOCUS_REPORT_TICKS == 0) {
        const Player* const pPlayer = GetLocalPlayer().get();
        if (pPlayer == nullptr) {
            return;
        }
        const ClientCamera& camera = m_camera;
        if (((camera.m_focusX ^ pPlayer->m_fineX) >> 7) != 0 || ((camera.m_focusZ ^ pPlayer->m_fineZ) >> 7) != 0) {
            SendFocusPosition(GetMapBaseX() + (camera.m_focusX >> 7), GetMapBaseZ() + (camera.m_focusZ >> 7),
                              pPlayer->m_level, 1);
        }
    }
}

} // namespace zun
