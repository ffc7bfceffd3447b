// The server's camera and minimap messages. They only store values: the
// camera step of the in-game tick moves the camera towards the targets and
// the world view applies the shakes. Each handler reads its whole payload
// before it changes anything, so a cut message changes nothing.

#include "projects/etclient/Client.h"

#include <cmath>

namespace zun {

namespace {

constexpr const char* CAMERA_SHORT_PAYLOAD = "payload ends early";
constexpr int32_t CAMERA_MESSAGE_ANGLE_MASK = 2047;
// 2048 / 2 pi, held in single precision as the camera step holds it.
constexpr double RADIANS_TO_ANGLE = static_cast<double>(325.949005f);

int32_t TileCentre(int32_t tile)
{
    return tile * 128 + 64;
}

int32_t ToAngle(double radians)
{
    return static_cast<int32_t>(std::trunc(radians * RADIANS_TO_ANGLE)) & CAMERA_MESSAGE_ANGLE_MASK;
}

// A move or look-at message: tile x, tile z, height, speed, acceleration.
Client::CameraTarget ReadCameraTarget(tidemark::CheckedPacket& p)
{
    Client::CameraTarget target;
    target.m_tileX = p.GetUInt8();
    target.m_tileZ = p.GetUInt8();
    target.m_height = p.GetUInt16();
    target.m_speed = p.GetUInt8();
    target.m_acceleration = p.GetUInt8();
    return target;
}

} // namespace

int32_t Client::GetCameraGroundHeight(int32_t fineX, int32_t fineZ)
{
    // The messages name tiles up to 255; the scene holds heights for the
    // build area only.
    constexpr int32_t FINE_LIMIT = BUILD_AREA_SIZE * 128;
    if (fineX < 0 || fineZ < 0 || fineX >= FINE_LIMIT || fineZ >= FINE_LIMIT) {
        return 0;
    }
    return m_services.m_pScene->GetGroundHeight(fineX, fineZ, GetCurrentLevel());
}

const char* Client::HandleCamMoveTo(tidemark::CheckedPacket& p)
{
    const CameraTarget target = ReadCameraTarget(p);
    if (p.HasFailed()) {
        return CAMERA_SHORT_PAYLOAD;
    }
    m_camera.SetServerDriven(1);
    m_camera.SetSpeedMode(0);
    m_camera.SetMoveTarget(target);
    if (target.m_acceleration >= CAMERA_JUMP_ACCELERATION) {
        m_camera.SetDrawnX(TileCentre(target.m_tileX));
        m_camera.SetDrawnZ(TileCentre(target.m_tileZ));
        m_camera.SetDrawnY(GetCameraGroundHeight(m_camera.GetDrawnX(), m_camera.GetDrawnZ()) - target.m_height);
    }
    return nullptr;
}

const char* Client::HandleCamLookAt(tidemark::CheckedPacket& p)
{
    const CameraTarget target = ReadCameraTarget(p);
    if (p.HasFailed()) {
        return CAMERA_SHORT_PAYLOAD;
    }
    m_camera.SetServerDriven(1);
    m_camera.SetSpeedMode(0);
    m_camera.SetLookTarget(target);
    if (target.m_acceleration >= CAMERA_JUMP_ACCELERATION) {
        const int32_t x = TileCentre(target.m_tileX);
        const int32_t z = TileCentre(target.m_tileZ);
        const int32_t dy = GetCameraGroundHeight(x, z) - target.m_height - m_camera.GetDrawnY();
        const int32_t dx = x - m_camera.GetDrawnX();
        const int32_t dz = z - m_camera.GetDrawnZ();
        // Camera positions are set in fine units of tiles up to 255: the
        // squares would overflow 32 bits.
        const auto distance = static_cast<int32_t>(
            std::sqrt(static_cast<double>(static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dz) * dz)));
        int32_t pitch = ToAngle(std::atan2(static_cast<double>(dy), static_cast<double>(distance)));
        m_camera.SetDrawnYaw(ToAngle(-std::atan2(static_cast<double>(dx), static_cast<double>(dz))));
        if (pitch < CAMERA_PITCH_MIN) {
            pitch = CAMERA_PITCH_MIN;
        } else if (pitch > CAMERA_PITCH_MAX) {
            pitch = CAMERA_PITCH_MAX;
        }
        m_camera.SetDrawnPitch(pitch);
    }
    return nullptr;
}

const char* Client::HandleCamSetSpeeds(tidemark::CheckedPacket& p)
{
    const int32_t moveSpeed = p.GetUInt8();
    const int32_t moveAcceleration = p.GetUInt8();
    const int32_t lookSpeed = p.GetUInt8();
    const int32_t lookAcceleration = p.GetUInt8();
    if (p.HasFailed()) {
        return CAMERA_SHORT_PAYLOAD;
    }
    // Speeds for the glide back only mean something to a camera the server
    // drives.
    if (m_camera.GetServerDriven() == 0) {
        return nullptr;
    }
    m_camera.SetSpeedMode(1);
    m_camera.GetMoveTarget().m_speed = moveSpeed;
    m_camera.GetMoveTarget().m_acceleration = moveAcceleration;
    m_camera.GetLookTarget().m_speed = lookSpeed;
    m_camera.GetLookTarget().m_acceleration = lookAcceleration;
    for (CameraShake& shake : m_camera.GetShakes()) {
        shake.m_active = false;
    }
    return nullptr;
}

const char* Client::HandleCamReset()
{
    m_camera.SetServerDriven(0);
    m_camera.SetSpeedMode(0);
    for (CameraShake& shake : m_camera.GetShakes()) {
        shake.m_active = false;
    }
    return nullptr;
}

const char* Client::HandleCamShake(tidemark::CheckedPacket& p)
{
    const int32_t axis = p.GetUInt8();
    const int32_t jitter = p.GetUInt8();
    const int32_t amplitude = p.GetUInt8();
    const int32_t frequency = p.GetUInt8();
    if (p.HasFailed()) {
        return CAMERA_SHORT_PAYLOAD;
    }
    if (axis >= CAMERA_SHAKE_AXES) {
        return nullptr;
    }
    CameraShake& shake = m_camera.GetShakes()[axis];
    shake.m_jitter = jitter;
    shake.m_amplitude = amplitude;
    shake.m_frequency = frequency;
    shake.m_phase = 0;
    shake.m_active = true;
    return nullptr;
}

const char* Client::HandleSetCameraFocusMode(tidemark::CheckedPacket& p)
{
    const int32_t mode = p.GetUInt8();
    if (p.HasFailed()) {
        return CAMERA_SHORT_PAYLOAD;
    }
    m_camera.SetFocusMode(mode);
    return nullptr;
}

const char* Client::HandleSetCameraFocusToken(tidemark::CheckedPacket& p)
{
    const int32_t token = p.GetInt32();
    if (p.HasFailed()) {
        return CAMERA_SHORT_PAYLOAD;
    }
    if (token == m_camera.GetFocusToken()) {
        return nullptr;
    }
    m_camera.SetFocusToken(token);
    if (m_camera.GetFocusMode() == CAMERA_FOCUS_FREE) {
        m_camera.SetRecentrePending(true);
    }
    return nullptr;
}

const char* Client::HandleSetMinimapState(tidemark::CheckedPacket& p)
{
    const int32_t state = p.GetUInt8();
    if (p.HasFailed()) {
        return CAMERA_SHORT_PAYLOAD;
    }
    m_minimap.SetState(state);
    return nullptr;
}

} // namespace zun
