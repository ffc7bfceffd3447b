#pragma once
// What the minimenu needs of the client: the touch controller, the game
// view, scripts, the action executor, haptics and the screen rectangles.
// Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/minimenu/MinimenuActionState.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zun {

namespace tidemark {
class IfType;
class MousePick;
class Sprite32;
class TouchInputController;
} // namespace tidemark

// The rectangle of the game view, in screen pixels.
struct MinimenuView {
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// What the component entries need of an object type.
struct MinimenuItem {
    vmk::string m_name;
    // The type's inventory ops 0-4 (empty where it has none).
    vmk::vector<vmk::string> m_ops;
    int32_t m_defaultOp = -1;
};

// The item chosen for "Use" (use-item mode).
struct MinimenuSelectedItem {
    bool m_active = false;
    int32_t m_component = -1;
    int32_t m_slot = -1;
    vmk::string m_name;
};

// What the scene entries need of the world around the local player.
struct MinimenuSceneContext {
    int32_t m_level = 0;
    int32_t m_baseX = 0;
    int32_t m_baseZ = 0;
    int32_t m_localPlayerIndex = -1;
    int32_t m_localCombatLevel = 0;
    int32_t m_localTeam = 0;
    int32_t m_followerNpcIndex = -1;
};

// An NPC under the pointer: its fine position, its own type's size and the
// type its variables select.
struct MinimenuSceneNpc {
    static constexpr int32_t OP_COUNT = 5;
    int32_t m_fineX = 0;
    int32_t m_fineZ = 0;
    // False for an NPC without a type.
    bool m_hasType = false;
    int32_t m_size = 1;
    // False when the type's variables select no variant.
    bool m_resolved = false;
    vmk::string m_name;
    std::array<vmk::string, OP_COUNT> m_ops;
    int32_t m_typeCombatLevel = 0;
    // -1: the type's level, 0: none.
    int32_t m_shownLevel = -1;
    bool m_interactive = true;
    bool m_follower = false;
};

struct MinimenuScenePlayer {
    int32_t m_fineX = 0;
    int32_t m_fineZ = 0;
    // The name and the appearance have arrived.
    bool m_ready = false;
    // Prefix, display name and suffix.
    vmk::string m_name;
    int32_t m_combatLevel = 0;
    int32_t m_skillTotal = 0;
    int32_t m_team = 0;
};

// A loc still on its square, with the type its variables select.
struct MinimenuSceneLoc {
    static constexpr int32_t OP_COUNT = 5;
    int32_t m_typeId = -1;
    vmk::string m_name;
    std::array<vmk::string, OP_COUNT> m_ops;
};

struct MinimenuSceneObject {
    static constexpr int32_t OP_COUNT = 5;
    int32_t m_id = -1;
    int32_t m_count = 0;
    vmk::string m_name;
    // Ground ops 0-4 (empty where the type has none).
    std::array<vmk::string, OP_COUNT> m_ops;
    bool m_hasGroundOps = false;
};

class MinimenuHost {
public:
    // Haptic moments the game options switch on or off.
    enum class Haptic { MenuOpen, EntryHover, Op };

    virtual ~MinimenuHost() = default;

    virtual tidemark::TouchInputController& GetTouch() = 0;
    virtual bool IsMobileLayout() const = 0;
    // The pointer now (-1, -1 when none), the position of the press, and the
    // mouse position the client keeps outside mobile layout.
    virtual void GetPointer(int32_t& x, int32_t& y) const = 0;
    virtual void GetPressPosition(int32_t& x, int32_t& y) const = 0;
    virtual void GetMousePosition(int32_t& x, int32_t& y) const = 0;
    virtual MinimenuView GetGameView() const = 0;
    virtual float GetUiScale() const = 0;
    // The touch controller's extended-entries flag.
    virtual bool IsTouchExtended() const { return false; }
    virtual bool IsOneButtonMode() const = 0;
    // An inventory item press or a component drag the client tracks.
    virtual bool HasPressedItem() const = 0;
    virtual bool HasPressedComponent() const = 0;
    // The client may take a press on an item for an item press.
    virtual bool BeginItemPress(int32_t combinedId, int32_t slot) = 0;
    virtual void RequestWorldClick(int32_t x, int32_t y) = 0;
    // Client-script trigger (82 opened, 83 closed) with the usual budget.
    virtual void RunTrigger(int32_t trigger) = 0;
    // The component's target-enter or target-leave hook, when it has one.
    virtual void RunTargetHook(int32_t combinedId, int32_t subId, bool enter) = 0;
    virtual void InvalidateComponent(int32_t combinedId) = 0;
    virtual void DoMinimenuAction(int32_t param0, int32_t param1, int32_t action, int32_t identifier,
                                  std::string_view option, const MinimenuTargetPart& target, int32_t x, int32_t y,
                                  const vmk::shared_ptr<tidemark::IfType>& pComponent) = 0;
    // Haptic preset 4 when the device has haptics and the option is on.
    virtual void PlayHaptic(Haptic moment) = 0;
    virtual void InvalidateScreenRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void MarkScreenRectChanged(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // The component's event mask (the server's, else the component's own).
    virtual int32_t GetComponentEvents(const tidemark::IfType& component) = 0;
    // Whether a "Continue" waits for the server.
    virtual bool IsContinuePending() const = 0;
    virtual MinimenuSelectedItem GetSelectedItem() const = 0;
    // The inventory slot under the pointer in the menu's pass.
    virtual void SetMenuInventorySlot(int32_t slot, const tidemark::IfType& component) = 0;
    // False when the object type is not there.
    virtual bool GetItem(int32_t objId, MinimenuItem& item) = 0;
    // Script command 3125: whether the click cross and text are drawn.
    virtual bool IsClickFeedbackOn() const = 0;
    // The sprites of a group; empty while they are not ready.
    virtual vmk::vector<vmk::shared_ptr<tidemark::Sprite32>> LoadSpriteGroup(int32_t group) = 0;

    // The world under the pointer (the scene entries). Without a world
    // there is nothing to pick.
    virtual const tidemark::MousePick* GetMousePick() const { return nullptr; }
    // A canvas position in screen pixels.
    virtual void CanvasToScreen(int32_t x, int32_t y, int32_t& screenX, int32_t& screenY) const
    {
        screenX = x;
        screenY = y;
    }
    virtual MinimenuSceneContext GetSceneContext() const { return {}; }
    // False when the slot is empty.
    virtual bool GetSceneNpc(int32_t, MinimenuSceneNpc&) const { return false; }
    virtual bool GetScenePlayer(int32_t, MinimenuScenePlayer&) const { return false; }
    // The NPC and player index lists in their owners' order.
    virtual int32_t GetNpcListCount() const { return 0; }
    virtual int32_t GetNpcListIndex(int32_t) const { return -1; }
    virtual int32_t GetPlayerListCount() const { return 0; }
    virtual int32_t GetPlayerListIndex(int32_t) const { return -1; }
    // False unless the loc of `typecode` still stands on its square at the
    // current level and its type resolves.
    virtual bool GetSceneLoc(int32_t, int32_t, uint64_t, MinimenuSceneLoc&) const { return false; }
    // The ground objects of a build-area tile in list order.
    virtual int32_t GetGroundObjectCount(int32_t, int32_t, int32_t) const { return 0; }
    virtual bool GetGroundObject(int32_t, int32_t, int32_t, int32_t, MinimenuSceneObject&) const { return false; }
    // The client's cached social check of a player (attack mode 4).
    virtual bool IsSocialMarked(int32_t) const { return false; }
};

} // namespace zun
