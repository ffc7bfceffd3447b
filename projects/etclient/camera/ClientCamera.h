#pragma once
// The client's camera state: the orbit camera (its focus, following the
// local player or flying freely; the pitch floor the terrain raises; the
// orbit pitch and yaw with their per-tick steps and input accumulators; the
// free camera's motion; a one-finger drag) and the drawn camera (its
// position and angles, which the server may drive: its move and look-at
// targets, the glide back to the orbit camera, the shakes, the focus mode
// and token and the free camera's recentre).
// The client owns one and hands it out through Client::GetCamera. The camera
// messages (camera/ClientCameraMessages.cpp) set the server-driven state, the
// in-game tick advances the camera (Client::UpdateCameraStep), the region
// rebuild shifts it, and the world view, the minimap, the entity overlays and
// the input read it each frame. Logic thread only.

#include <array>
#include <cstdint>

namespace zun {

class ClientCamera {
public:
    static constexpr int32_t PITCH_MIN = 128;
    static constexpr int32_t PITCH_MAX = 383;
    static constexpr int32_t PITCH_FLOOR_MIN = 32768;
    static constexpr int32_t PITCH_FLOOR_MAX = 98048;
    // Further than this from the local player the follow focus jumps.
    static constexpr int32_t FOLLOW_JUMP_DISTANCE = 500;
    // The free camera's speeds are in 16ths of a fine unit per tick.
    static constexpr int32_t FREE_SPEED_SCALE = 16;
    // The legacy key codes the camera reads.
    static constexpr int32_t KEY_ENTER = 13;
    static constexpr int32_t KEY_FORWARD = 33;
    static constexpr int32_t KEY_UP = 35;
    static constexpr int32_t KEY_RIGHT = 48;
    static constexpr int32_t KEY_BACK = 49;
    static constexpr int32_t KEY_LEFT = 50;
    static constexpr int32_t KEY_DOWN = 51;
    static constexpr int32_t KEY_SLOW = 81;
    static constexpr int32_t KEY_YAW_LEFT = 96;
    static constexpr int32_t KEY_YAW_RIGHT = 97;
    static constexpr int32_t KEY_PITCH_UP = 98;
    static constexpr int32_t KEY_PITCH_DOWN = 99;
    // The shake axes: x, y, z, yaw and pitch.
    static constexpr int32_t SHAKE_AXES = 5;
    // The focus modes: following the local player, or the free camera.
    static constexpr int32_t FOCUS_FOLLOW = 0;
    static constexpr int32_t FOCUS_FREE = 1;
    // The drawn camera's pitch when the client starts.
    static constexpr int32_t DRAWN_PITCH_START = 128;

    // A camera position and its angles (the drawn camera, or the orbit
    // camera kept while the server drives the drawn one).
    struct Pose {
        int32_t m_x = 0;
        int32_t m_y = 0;
        int32_t m_z = 0;
        int32_t m_pitch = 0;
        int32_t m_yaw = 0;
        bool operator==(const Pose&) const = default;
    };
    // Where the server-driven camera stands or looks: a build-area tile, a
    // height above its ground, and the speed and acceleration (per mille)
    // of the camera step.
    struct CameraTarget {
        int32_t m_tileX = 0;
        int32_t m_tileZ = 0;
        int32_t m_height = 0;
        int32_t m_speed = 0;
        int32_t m_acceleration = 0;
    };
    // One shake axis; the world view turns an active one into an offset.
    struct CameraShake {
        bool m_active = false;
        int32_t m_jitter = 0;
        int32_t m_amplitude = 0;
        int32_t m_frequency = 0;
        int32_t m_phase = 0;
    };
    using Shakes = std::array<CameraShake, SHAKE_AXES>;

    // ---- The orbit camera ----
    // The focus point (fine units; y is a height, growing downwards).
    int32_t GetFocusX() const { return m_focusX; }
    int32_t GetFocusY() const { return m_focusY; }
    int32_t GetFocusZ() const { return m_focusZ; }
    void SetFocusX(int32_t value) { m_focusX = value; }
    void SetFocusY(int32_t value) { m_focusY = value; }
    void SetFocusZ(int32_t value) { m_focusZ = value; }
    // The free camera: speed (16ths of a fine unit per tick), direction of
    // travel (angle, -1 none), climb (-1 up, 1 down, 0 none), and its
    // target speeds normally and while key 81 is held.
    int32_t GetFreeSpeed() const { return m_freeSpeed; }
    int32_t GetFreeDirection() const { return m_freeDirection; }
    int32_t GetFreeClimb() const { return m_freeClimb; }
    int32_t GetFreeSpeedNormal() const { return m_freeSpeedNormal; }
    int32_t GetFreeSpeedSlow() const { return m_freeSpeedSlow; }
    void SetFreeSpeed(int32_t value) { m_freeSpeed = value; }
    void SetFreeDirection(int32_t value) { m_freeDirection = value; }
    void SetFreeClimb(int32_t value) { m_freeClimb = value; }
    void SetFreeSpeedNormal(int32_t value) { m_freeSpeedNormal = value; }
    void SetFreeSpeedSlow(int32_t value) { m_freeSpeedSlow = value; }
    // The lowest pitch times 256.
    int32_t GetPitchFloor() const { return m_pitchFloor; }
    void SetPitchFloor(int32_t value) { m_pitchFloor = value; }
    // Orbit angles, what each tick adds to them (the drawing interpolates
    // with it) and the input accumulators.
    int32_t GetPitch() const { return m_pitch; }
    int32_t GetYaw() const { return m_yaw; }
    int32_t GetPitchStep() const { return m_pitchStep; }
    int32_t GetYawStep() const { return m_yawStep; }
    int32_t GetPitchSpeed() const { return m_pitchSpeed; }
    int32_t GetYawSpeed() const { return m_yawSpeed; }
    void SetPitch(int32_t value) { m_pitch = value; }
    void SetYaw(int32_t value) { m_yaw = value; }
    void SetPitchStep(int32_t value) { m_pitchStep = value; }
    void SetYawStep(int32_t value) { m_yawStep = value; }
    void SetPitchSpeed(int32_t value) { m_pitchSpeed = value; }
    void SetYawSpeed(int32_t value) { m_yawSpeed = value; }
    // Smoothed position of a one-finger camera drag.
    int32_t GetLastTouchX() const { return m_lastTouchX; }
    int32_t GetLastTouchY() const { return m_lastTouchY; }
    void SetLastTouchX(int32_t value) { m_lastTouchX = value; }
    void SetLastTouchY(int32_t value) { m_lastTouchY = value; }
    // The tick's touch step already turned from the drag: the camera step
    // then skips both the drag and the arrow keys once.
    uint8_t GetTouchTurned() const { return m_touchTurned; }
    void SetTouchTurned(uint8_t value) { m_touchTurned = value; }
    // Where the world view puts the orbit camera while the server drives
    // the drawn one.
    const Pose& GetOrbit() const { return m_orbit; }
    void SetOrbit(const Pose& value) { m_orbit = value; }

    // ---- The drawn camera ----
    // Its position in fine units (y is a height, growing downwards) and its
    // pitch and yaw.
    int32_t GetDrawnX() const { return m_drawn.m_x; }
    int32_t GetDrawnY() const { return m_drawn.m_y; }
    int32_t GetDrawnZ() const { return m_drawn.m_z; }
    int32_t GetDrawnPitch() const { return m_drawn.m_pitch; }
    int32_t GetDrawnYaw() const { return m_drawn.m_yaw; }
    void SetDrawnX(int32_t value) { m_drawn.m_x = value; }
    void SetDrawnY(int32_t value) { m_drawn.m_y = value; }
    void SetDrawnZ(int32_t value) { m_drawn.m_z = value; }
    void SetDrawnPitch(int32_t value) { m_drawn.m_pitch = value; }
    void SetDrawnYaw(int32_t value) { m_drawn.m_yaw = value; }
    const Pose& GetDrawn() const { return m_drawn; }
    void SetDrawn(const Pose& value) { m_drawn = value; }

    // ---- The server-driven camera ----
    // Set by the camera messages: the server drives the camera; with the
    // speed mode it glides back to the orbit camera.
    uint8_t GetServerDriven() const { return m_serverDriven; }
    uint8_t GetSpeedMode() const { return m_speedMode; }
    void SetServerDriven(uint8_t value) { m_serverDriven = value; }
    void SetSpeedMode(uint8_t value) { m_speedMode = value; }
    // The move and look-at targets; the speeds message changes their
    // speeds in place.
    const CameraTarget& GetMoveTarget() const { return m_moveTarget; }
    const CameraTarget& GetLookTarget() const { return m_lookTarget; }
    CameraTarget& GetMoveTarget() { return m_moveTarget; }
    CameraTarget& GetLookTarget() { return m_lookTarget; }
    void SetMoveTarget(const CameraTarget& value) { m_moveTarget = value; }
    void SetLookTarget(const CameraTarget& value) { m_lookTarget = value; }
    // The shake axes (x, y, z, yaw, pitch); the shake message sets one in
    // place, the reset and the speeds message stop them all.
    const Shakes& GetShakes() const { return m_shakes; }
    Shakes& GetShakes() { return m_shakes; }
    // FOCUS_FOLLOW follows the local player, FOCUS_FREE is the free camera.
    int32_t GetFocusMode() const { return m_focusMode; }
    int32_t GetFocusToken() const { return m_focusToken; }
    void SetFocusMode(int32_t value) { m_focusMode = value; }
    void SetFocusToken(int32_t value) { m_focusToken = value; }
    // The free camera takes its focus from the local player once.
    bool IsRecentrePending() const { return m_recentrePending; }
    void SetRecentrePending(bool value) { m_recentrePending = value; }

private:
    int32_t m_focusX = 0;
    int32_t m_focusY = 0;
    int32_t m_focusZ = 0;
    int32_t m_freeSpeed = 0;
    int32_t m_freeDirection = -1;
    int32_t m_freeClimb = 0;
    int32_t m_freeSpeedNormal = 12;
    int32_t m_freeSpeedSlow = 6;
    int32_t m_pitchFloor = PITCH_FLOOR_MIN;
    int32_t m_pitch = PITCH_MIN;
    int32_t m_yaw = 0;
    int32_t m_pitchStep = 0;
    int32_t m_yawStep = 0;
    int32_t m_pitchSpeed = 0;
    int32_t m_yawSpeed = 0;
    int32_t m_lastTouchX = 0;
    int32_t m_lastTouchY = 0;
    uint8_t m_touchTurned = 0;
    Pose m_orbit;

    Pose m_drawn{0, 0, 0, DRAWN_PITCH_START, 0};
    uint8_t m_serverDriven = 0;
    uint8_t m_speedMode = 0;
    CameraTarget m_moveTarget;
    CameraTarget m_lookTarget;
    Shakes m_shakes{};
    int32_t m_focusMode = FOCUS_FOLLOW;
    int32_t m_focusToken = 0;
    bool m_recentrePending = false;
};

} // namespace zun
