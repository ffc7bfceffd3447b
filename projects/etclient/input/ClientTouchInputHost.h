#pragma once
// The client's answers to what its touch input controller asks, and the
// client fields the controller writes (they live in the host: the pointer
// position, the last release, the camera drag anchor and the zoom steps).
// A member of the client, bound to it for its whole life; the methods live
// in ClientInput.cpp.
//
// What the client does not have yet answers as a client without it: the
// large layout is off, the camera zoom is 0 and a secondary press marks
// nothing. Those are the 3D view's and the minimenu's.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"

namespace zun {

class Client;

class ClientTouchInputHost final : public tidemark::TouchInputHost {
public:
    // The game option of the long-press time.
    static constexpr const char* LONG_PRESS_OPTION = "MinimenuLongPressTime";

    explicit ClientTouchInputHost(Client& client) : m_client(client) {}

    void ScreenToCanvas(int32_t screenX, int32_t screenY, int32_t& canvasX, int32_t& canvasY) const override;
    int64_t NowMs() const override;
    int32_t GetCameraYaw() const override;
    bool IsTouchInputHoldSet() const override;
    // The minimap input found the pointer over the minimap this tick.
    bool IsPointerOverMinimap() const override;
    int32_t GetPrivilegeLevel() const override;
    int32_t GetLongPressTimeMs() const override;
    void CopyChatHistoryToClipboard() override;

private:
    Client& m_client;
};

} // namespace zun
