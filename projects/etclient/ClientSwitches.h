#pragma once
// The client's switches and view values that client scripts set and read:
// drawing and input switches, the minimenu's switches, the script pair and
// mode, the camera's script-set values, the viewport and camera zooms, the
// viewport's shape limits and the screenshot and account-action requests.
// A member of the client; the drawing, input, camera and minimenu code read
// what they need of it. Logic thread only.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

struct ClientSwitches {
    // Player marking bits: friends online, friends-chat members, every
    // other player, the local player.
    static constexpr int32_t MARK_FRIENDS = 1;
    static constexpr int32_t MARK_FRIENDS_CHAT = 2;
    static constexpr int32_t MARK_OTHERS = 4;
    static constexpr int32_t MARK_SELF = 8;

    static constexpr int16_t VIEWPORT_ZOOM_SMALL = 256;
    static constexpr int16_t VIEWPORT_ZOOM_LARGE = 205;
    static constexpr int16_t CAMERA_ZOOM_SMALL = 256;
    static constexpr int16_t CAMERA_ZOOM_LARGE = 320;
    static constexpr int16_t SHAPE_MIN = 1;
    static constexpr int16_t SHAPE_MAX = 32767;
    static constexpr float MIN_ASPECT_RATIO = 1.77778f;

    // Input and drawing.
    uint8_t m_touchInputHold = 0;
    uint8_t m_renderSelf = 0;
    int32_t m_playerMarks = 0;
    uint8_t m_mouseOverText = 0;
    uint8_t m_messageBox = 1;
    uint8_t m_antiDrag = 0;
    // The launch switch "--renderdebug" (refused in the live environment):
    // a staff member's console gets the render-debug commands.
    bool m_renderDebug = false;

    // The minimenu's switches and its mouse-over text style.
    uint8_t m_minimenuDefaultMarking = 0;
    uint8_t m_minimenuSecondSwitch = 0;
    uint8_t m_minimenuExtraEntries = 0;
    uint8_t m_minimenuTextExtension = 0;
    uint8_t m_minimenuNpcEntries = 0;
    int32_t m_minimenuFont = -1;
    int32_t m_minimenuFontStyle = 0;
    // Bumped when the font or style changes: the minimenu rebuilds its
    // mouse-over text style.
    int32_t m_minimenuStyleStamp = 0;

    // Values stored for the client's own use.
    int32_t m_scriptPairA = 0;
    int32_t m_scriptPairB = 0;
    int32_t m_scriptMode = 0;
    int32_t m_scriptValue = 0;

    // A component drag a script started: the combined id and the offset;
    // -1 none. The drag code takes it.
    int32_t m_dragComponent = -1;
    int32_t m_dragOffsetX = 0;
    int32_t m_dragOffsetY = 0;
    // Camera values scripts set.
    int32_t m_cameraPitchVelocity = 0;
    uint8_t m_secondCameraMode = 0;
    int32_t m_cameraFocusHeight = 50;

    // The viewport's zooms, shape limits and size live in the world view
    // (WorldViewState); the aspect-ratio floor stays here.
    float m_aspectRatio = MIN_ASPECT_RATIO;
    uint8_t m_largeLayout = 0;
    uint8_t m_resizeNeeded = 0;
    // The safe area in canvas pixels (the client measures it).
    int32_t m_usableWidth = 0;
    int32_t m_usableHeight = 0;
    int32_t m_rightMargin = 0;
    int32_t m_bottomMargin = 0;
    // A tile pair kept next to the map data.
    int32_t m_localTileX = 0;
    int32_t m_localTileZ = 0;
    // The minimap's zoom-enabled byte (scroll and pinch zoom the minimap
    // only while set) and a value, both set by scripts, and the interface
    // group the minimap drawing reads (-1: none; the client's reset sets
    // it so again).
    uint8_t m_minimapZoomEnabled = 0;
    int32_t m_minimapScriptValue = 0;
    int32_t m_minimapGroupIndex = -1;

    // A screenshot is pending (asked for and not yet handed to the capture
    // list, or handed and not yet taken): a second request is refused.
    uint8_t m_capturePending = 0;
    // How many more polls the account action's timer makes.
    int32_t m_accountPollsLeft = 0;
};

} // namespace zun
