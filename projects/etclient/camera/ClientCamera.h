#pragma once
// The orbit camera's state: its focus (following the local player or flying
// freely), the pitch floor the terrain raises, the orbit pitch and yaw with
// their per-tick steps and input accumulators, the free camera's motion and
// the orbit values the world view keeps while the server drives the camera.
// The client owns one; the in-game tick advances it (Client::UpdateCamera)
// and the world view reads it each frame. Logic thread only.

#include <cstdint>

namespace zun {

struct ClientCamera {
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

    // The focus point (fine units; y is a height, growing downwards).
    int32_t m_focusX = 0;
    int32_t m_focusY = 0;
    int32_t m_focusZ = 0;
    // The free camera: speed (16ths of a fine unit per tick), direction of
    // travel (angle, -1 none), climb (-1 up, 1 down, 0 none), and its
    // target speeds normally and while key 81 is held.
    int32_t m_freeSpeed = 0;
    int32_t m_freeDirection = -1;
    int32_t m_freeClimb = 0;
    int32_t m_freeSpeedNormal = 12;
    int32_t m_freeSpeedSlow = 6;
    // The lowest pitch times 256.
    int32_t m_pitchFloor = PITCH_FLOOR_MIN;
    // Orbit angles, what each tick adds to them (the drawing interpolates
    // with it) and the input accumulators.
    int32_t m_pitch = PITCH_MIN;
    int32_t m_yaw = 0;
    int32_t m_pitchStep = 0;
    int32_t m_yawStep = 0;
    int32_t m_pitchSpeed = 0;
    int32_t m_yawSpeed = 0;
    // Smoothed position of a one-finger camera drag.
    int32_t m_lastTouchX = 0;
    int32_t m_lastTouchY = 0;
    // The tick's touch step already turned from the drag: the camera step
    // then skips both the drag and the arrow keys once.
    uint8_t m_touchTurned = 0;
    // Where the world view puts the orbit camera while the server drives
    // the drawn one.
    Pose m_orbit;
};

} // namespace zun
