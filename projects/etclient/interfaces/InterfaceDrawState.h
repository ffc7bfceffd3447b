#pragma once
// What the interface draw reads of the pointer side of the client and
// writes back for it: the hovered, tooltip and dragged components, the
// inventory drag, the item selection, the component rectangle of the world
// view, and the deferred drag layer. The input pass sets the pointer side;
// the draw sets the rest. Components are compared by address only and never
// followed through these pointers (the group table owns them). The client's
// drawing state (ClientDrawing) holds it. Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class IfType;
class ModelDrawer;
class Pix2D;
class SoftwareRasteriser3D;
} // namespace tidemark

// What the debug overlay shows; the frame timer, the loop, the renderer and
// the input pass record them here.
struct DebugStatistics {
    // Network, timing, pointer, action and location lines as well.
    bool m_extended = false;
    float m_framesPerSecond = 0.0f;
    int64_t m_logicMicroseconds = 0;
    int64_t m_drawMicroseconds = 0;
    int64_t m_presentMicroseconds = 0;
    int64_t m_interfaceMicroseconds = 0;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    int32_t m_releaseX = 0;
    int32_t m_releaseY = 0;
    int32_t m_currentAction = 0;
    int32_t m_lastAction = 0;
    uint64_t m_rendererMemoryBytes = 0;
};

struct InterfaceDrawState {
    InterfaceDrawState();
    ~InterfaceDrawState();
    InterfaceDrawState(const InterfaceDrawState&) = delete;
    InterfaceDrawState& operator=(const InterfaceDrawState&) = delete;

    // Where the draw goes when set (off-screen pictures, tests); otherwise
    // the toolkit's surface of the frame.
    tidemark::Pix2D* m_pSurface = nullptr;
    // Every component draws, whatever its rectangle's redraw flag says.
    bool m_drawEverything = true;
    // 2 or more: every component draws.
    int32_t m_drawingMode = 0;

    // Pointer position on the canvas and client cycles since the previous
    // frame (the drag scrolling's speed).
    int32_t m_pointerX = 0;
    int32_t m_pointerY = 0;

    const tidemark::IfType* m_pHovered = nullptr;
    // The older-format component under the pointer (its hidden layer
    // still animates and draws).
    const tidemark::IfType* m_pLegacyHovered = nullptr;
    // A tooltip shows once both counters agree (the pointer rested).
    const tidemark::IfType* m_pTooltip = nullptr;
    int32_t m_tooltipHoverCycle = 0;
    int32_t m_tooltipShownCycle = -1;

    // The dragged component, its drag area and where it was grabbed.
    const tidemark::IfType* m_pDragged = nullptr;
    int32_t m_dragParentWidth = 0;
    int32_t m_dragParentHeight = 0;
    int32_t m_dragAreaX = 0;
    int32_t m_dragAreaY = 0;
    int32_t m_grabOffsetX = 0;
    int32_t m_grabOffsetY = 0;
    bool m_dragging = false;
    bool m_dragMoved = false;
    // The list the dragged component lives in, with the offsets in force
    // there; the group's second pass draws it above everything.
    const vmk::vector<vmk::shared_ptr<tidemark::IfType>>* m_pDeferredList = nullptr;
    int32_t m_deferredX = 0;
    int32_t m_deferredY = 0;
    bool m_deferredDynamic = false;

    // The inventory slot being dragged and the one pressed.
    const tidemark::IfType* m_pInventoryDrag = nullptr;
    int32_t m_inventoryDragSlot = -1;
    int32_t m_inventoryDragStartX = 0;
    int32_t m_inventoryDragStartY = 0;
    int32_t m_inventoryDragCycles = 0;
    const tidemark::IfType* m_pPressedInventory = nullptr;
    int32_t m_pressedSlot = -1;

    // The item selected for use on something else.
    bool m_itemSelected = false;
    int32_t m_selectedSlot = -1;
    int32_t m_selectedComponent = -1;

    // Components with flags set are never hidden while this is on.
    bool m_showInteractive = false;
    bool m_minimapShown = true;
    // While the minimenu is open, items draw plainly (no drag, no press).
    bool m_minimenuOpen = false;

    // Where the world view's component lies (content type 1337).
    int32_t m_worldViewX = 0;
    int32_t m_worldViewY = 0;
    int32_t m_worldViewInterface = -1;

    // The character design's gender buttons keep the component's two
    // graphics here on first use.
    int32_t m_savedGenderGraphic = -1;
    int32_t m_savedGenderSecondGraphic = -1;

    // The groups on the walk (a group mounted inside itself draws once) and
    // the depth of nested levels.
    vmk::vector<int32_t> m_groupsOnWalk;
    int32_t m_depth = 0;
    bool m_warnedRectangleOverflow = false;

    DebugStatistics m_debugStatistics;

    // The flat fills of thick lines when the client has no rasteriser of
    // its own bound to the surface.
    vmk::unique_ptr<tidemark::SoftwareRasteriser3D> m_pRasteriser;
    // Interface models through that rasteriser.
    vmk::unique_ptr<tidemark::ModelDrawer> m_pModelDrawer;
};

} // namespace zun
