#pragma once
// The client messages the in-game tick makes from the player's input: the
// pointer trail (50), the click (3), the typed keys (75), the camera angle
// (102). It keeps what the next message is measured against: the last sent
// pointer position, the last click and key times, the camera message's
// countdown. Owned by the Client; logic thread only.

#include <cstdint>

namespace zun {

namespace tidemark {
class ServerConnection;
class TouchInputController;
} // namespace tidemark

class GameInputMessages {
public:
    static constexpr int32_t KIND_CLICK = 3;
    static constexpr int32_t KIND_POINTER_TRAIL = 50;
    static constexpr int32_t KIND_TYPED_KEYS = 75;
    static constexpr int32_t KIND_CAMERA_ANGLE = 102;
    // The trail goes out once it holds this many samples (or with a click).
    static constexpr int32_t TRAIL_SEND_COUNT = 40;
    // A trail message stops taking samples past this many payload bytes.
    static constexpr uint64_t TRAIL_PAYLOAD_LIMIT = 245;
    static constexpr int32_t CAMERA_MESSAGE_TICKS = 20;

    // Message 50 when a click was recorded or the trail is long enough; the
    // samples sent leave the trail but the last, which stays as the first.
    // `lastInputTimeMs` follows the samples' times.
    void SendPointerTrail(tidemark::TouchInputController& input, tidemark::ServerConnection* pConnection,
                          int64_t& lastInputTimeMs);
    // Message 3 for the click of this tick, if any.
    void SendClick(const tidemark::TouchInputController& input, tidemark::ServerConnection* pConnection,
                   int32_t canvasWidth, int32_t canvasHeight);
    // Message 75 for the keys typed in this tick, if any.
    void SendTypedKeys(const tidemark::TouchInputController& input, tidemark::ServerConnection* pConnection,
                       int64_t nowMs);
    // Message 102, at most once per 20 ticks and only after a camera key
    // (codes 96-99) was held.
    void SendCameraAngle(const tidemark::TouchInputController& input, tidemark::ServerConnection* pConnection,
                         int32_t pitch, int32_t yaw);

    int32_t m_lastSentX = -1;
    int32_t m_lastSentY = -1;
    int64_t m_lastClickTimeMs = 0;
    int64_t m_lastKeyTimeMs = 0;
    int32_t m_cameraCountdown = 0;
    bool m_cameraKeyHeld = false;
};

} // namespace zun
