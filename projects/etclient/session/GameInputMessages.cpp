#include "projects/etclient/session/GameInputMessages.h"

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "projects/etclient/session/ServerConnection.h"

#include <algorithm>
#include <optional>

namespace zun {

namespace {

bool IsGameConnectionUp(const tidemark::ServerConnection* pConnection)
{
    return pConnection != nullptr && pConnection->GetConnectionState() == tidemark::ConnectionState::CONNECTED;
}

} // namespace

void GameInputMessages::SendPointerTrail(tidemark::TouchInputController& input,
                                         tidemark::ServerConnection* pConnection, int64_t& lastInputTimeMs)
{
    const int32_t count = std::clamp(input.m_trailCount, 0, tidemark::TouchInputController::TRAIL_CAPACITY);
    if (input.m_pressRecordX == -1 && count < TRAIL_SEND_COUNT) {
        return;
    }
    // The payload is put together first: without a connection the samples
    // are used up unsent, and no message steps the outgoing cipher.
    uint8_t payload[TRAIL_PAYLOAD_LIMIT + 16];
    size_t size = 0;
    const auto put8 = [&](uint32_t value) { payload[size++] = static_cast<uint8_t>(value); };
    const auto put16 = [&](uint32_t value) {
        put8(value >> 8);
        put8(value);
    };
    const auto put32 = [&](uint32_t value) {
        put16(value >> 16);
        put16(value);
    };
    int64_t remainderSum = 0;
    int64_t written = 0;
    int32_t last = -1;
    for (int32_t i = 0; i < count; ++i) {
        last = i;
        const int32_t rawX = input.m_trailX[i];
        const int32_t rawY = input.m_trailY[i];
        const int32_t x = rawX < 0 ? -1 : std::min(rawX, 65534);
        const int32_t y = rawY < 0 ? -1 : std::min(rawY, 65534);
        if (x == m_lastSentX && y == m_lastSentY) {
            continue;
        }
        if (size == 0) {
            // The mean and remainder of the sub-tick times, filled in last.
            put16(0);
        }
        // A sample older than the last input has no form of its own: it
        // goes as no time at all.
        const int64_t elapsed = std::max<int64_t>(input.m_trailTimeMs[i] - lastInputTimeMs, 0);
        const int64_t ticks = elapsed / 20;
        remainderSum += elapsed - ticks * 20;
        const int32_t dx = x - m_lastSentX;
        const int32_t dy = y - m_lastSentY;
        m_lastSentX = x;
        m_lastSentY = y;
        const uint32_t position =
            (rawX < 0 || rawY < 0) ? 0x80000000u : (uint32_t(uint16_t(y)) << 16) | uint32_t(uint16_t(x));
        if (ticks <= 7 && dx >= -32 && dx <= 31 && dy >= -32 && dy <= 31) {
            put16(uint32_t((ticks << 12) | ((dx + 32) << 6) | (dy + 32)));
        } else if (ticks <= 31 && dx >= -128 && dx <= 127 && dy >= -128 && dy <= 127) {
            put8(uint32_t(0x80 + ticks));
            put16(uint32_t(((dx + 128) << 8) | (dy + 128)));
        } else if (ticks <= 31) {
            put8(uint32_t(0xC0 + ticks));
            put32(position);
        } else {
            put16(uint32_t(0xE000 | (ticks & 0x1FFF)));
            put32(position);
        }
        ++written;
        if (lastInputTimeMs < input.m_trailTimeMs[i]) {
            lastInputTimeMs = input.m_trailTimeMs[i];
        }
        if (size > TRAIL_PAYLOAD_LIMIT) {
            break;
        }
    }
    if (written > 0) {
        payload[0] = static_cast<uint8_t>(remainderSum / written);
        payload[1] = static_cast<uint8_t>(remainderSum % written);
        if (IsGameConnectionUp(pConnection)) {
            tidemark::ClientMessage message =
                tidemark::ClientMessage::Create(KIND_POINTER_TRAIL, pConnection->GetOutboundCipher());
            message.p.PutUInt8(static_cast<uint8_t>(size));
            message.p.PutBytes(payload, size);
            pConnection->Send(message);
        }
    }
    if (last >= 0) {
        // The last sample taken stays first: it is the last sent position.
        const int32_t keep = count - last;
        std::copy_n(input.m_trailX + last, keep, input.m_trailX);
        std::copy_n(input.m_trailY + last, keep, input.m_trailY);
        std::copy_n(input.m_trailTimeMs + last, keep, input.m_trailTimeMs);
        input.m_trailCount = keep;
    }
}

void GameInputMessages::SendClick(const tidemark::TouchInputController& input,
                                  tidemark::ServerConnection* pConnection, int32_t canvasWidth, int32_t canvasHeight)
{
    if (input.m_pressRecordX == -1) {
        return;
    }
    // Unsigned: a click stamped before the previous one also reads as long.
    const uint64_t since = std::min<uint64_t>(uint64_t(input.m_pressRecordTimeMs - m_lastClickTimeMs), 32767);
    m_lastClickTimeMs = input.m_pressRecordTimeMs;
    if (!IsGameConnectionUp(pConnection)) {
        return;
    }
    const int32_t x = std::clamp(input.m_pressRecordX, 0, std::max(canvasWidth, 0));
    const int32_t y = std::clamp(input.m_pressRecordY, 0, std::max(canvasHeight, 0));
    tidemark::ClientMessage message = tidemark::ClientMessage::Create(KIND_CLICK, pConnection->GetOutboundCipher());
    message.p.PutUInt16(static_cast<uint16_t>((since << 1) | (input.m_pressRecordSecondary & 1)));
    message.p.PutUInt16(static_cast<uint16_t>(x));
    message.p.PutUInt16(static_cast<uint16_t>(y));
    pConnection->Send(message);
}

void GameInputMessages::SendTypedKeys(const tidemark::TouchInputController& input,
                                      tidemark::ServerConnection* pConnection, int64_t nowMs)
{
    const int64_t count =
        std::clamp<int64_t>(input.m_keyQueueCount, 0, tidemark::TouchInputController::KEY_QUEUE_CAPACITY);
    if (count == 0) {
        return;
    }
    const bool connected = IsGameConnectionUp(pConnection);
    std::optional<tidemark::ClientMessage> message;
    uint64_t start = 0;
    if (connected) {
        message.emplace(tidemark::ClientMessage::Create(KIND_TYPED_KEYS, pConnection->GetOutboundCipher()));
        message->p.PutUInt16(0);
        start = message->p.GetPos();
    }
    for (int64_t i = 0; i < count; ++i) {
        const int32_t code = input.m_keyQueueCodes[i];
        if (code == -1) {
            continue;
        }
        const int64_t since = std::clamp<int64_t>(nowMs - m_lastKeyTimeMs, 0, 0xFFFFFF);
        m_lastKeyTimeMs = nowMs;
        if (message.has_value()) {
            message->p.PutUInt24LE(static_cast<uint32_t>(since));
            message->p.PutUInt8(static_cast<uint8_t>(code));
        }
    }
    if (message.has_value()) {
        const uint64_t length = message->p.GetPos() - start;
        message->p.GetData()[start - 2] = static_cast<uint8_t>(length >> 8);
        message->p.GetData()[start - 1] = static_cast<uint8_t>(length);
        pConnection->Send(*message);
    }
}

void GameInputMessages::SendCameraAngle(const tidemark::TouchInputController& input,
                                        tidemark::ServerConnection* pConnection, int32_t pitch, int32_t yaw)
{
    if (m_cameraCountdown > 0) {
        --m_cameraCountdown;
    }
    for (int32_t code = 96; code <= 99; ++code) {
        if (input.m_keyHeld[code] != 0) {
            m_cameraKeyHeld = true;
        }
    }
    if (!m_cameraKeyHeld || m_cameraCountdown != 0) {
        return;
    }
    m_cameraCountdown = CAMERA_MESSAGE_TICKS;
    m_cameraKeyHeld = false;
    if (!IsGameConnectionUp(pConnection)) {
        return;
    }
    tidemark::ClientMessage message =
        tidemark::ClientMessage::Create(KIND_CAMERA_ANGLE, pConnection->GetOutboundCipher());
    message.p.PutUInt16LEAdd(static_cast<uint32_t>(pitch));
    message.p.PutUInt16LEAdd(static_cast<uint32_t>(yaw));
    pConnection->Send(message);
}

} // namespace zun
