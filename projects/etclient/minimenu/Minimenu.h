#pragma once
// The minimenu: the actions the player can take at the pointer. The client
// rebuilds it every cycle while it is closed (Reset, then the components'
// and the world's entries), Update turns the touch state into actions, and
// the in-game draw draws the open menu and the click feedback. Entry 0 is
// the bottom line; the last entry is the top line and the default action.
// Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/minimenu/MinimenuEntry.h"
#include "projects/etclient/minimenu/MinimenuHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace zun {

class FontCache;
class MinimenuHost;
struct MinimenuItem;

class WarningChannel;

namespace tidemark {
class IfType;
class Pix2D;
class PixFont;
class Sprite32;
} // namespace tidemark

class Minimenu {
public:
    using SpriteSet = vmk::vector<vmk::shared_ptr<tidemark::Sprite32>>;

    static constexpr int32_t MAX_ENTRIES = 500;
    // The NPC and player builders stop above this count.
    static constexpr int32_t ENTITY_BUILDER_LIMIT = 400;
    static constexpr int32_t PRIORITY_OFFSET = 2000;
    static constexpr int32_t CODE_WALK = 23;
    static constexpr int32_t CODE_USE_ON_ITEM = 31;
    static constexpr int32_t CODE_CANCEL = 1006;
    static constexpr int32_t CODE_COMPONENT_OP_LOW = 1007;
    static constexpr int32_t PLAYER_OPTION_COUNT = 8;
    static constexpr int32_t FIRST_PLAYER_OPTION_CODE = 44;
    static constexpr int32_t EXTRA_CATEGORY_COUNT = 5;
    // Script-set options per category; more would only grow the menu past
    // what it can show.
    static constexpr int32_t MAX_EXTRA_OPTIONS = 64;
    static constexpr int32_t MIN_CLICK_DURATION = 20;
    static constexpr int32_t SCRIPT_BUDGET = 500000;
    static constexpr int32_t TRIGGER_OPENED = 82;
    static constexpr int32_t TRIGGER_CLOSED = 83;

    static constexpr uint32_t COLOUR_TEXT = 0xFFFFFF;
    static constexpr uint32_t COLOUR_TEXT_HOVERED = 0xFFFF00;
    static constexpr uint32_t COLOUR_FRAME = 0x5D5447;
    static constexpr uint32_t COLOUR_ROW_ODD = 0x6D6457;
    static constexpr uint32_t COLOUR_ROW_HOVERED = 0x8D8477;
    static constexpr uint32_t COLOUR_EXTRA_ROW_EVEN = 0x656585;
    static constexpr uint32_t COLOUR_EXTRA_ROW_ODD = 0x575773;
    static constexpr uint32_t COLOUR_EXTRA_ROW_HOVERED = 0x81819E;
    static constexpr std::string_view TITLE = "Choose Option";

    struct ExtraOption {
        vmk::string m_text;
        int32_t m_value = 0;
    };
    using ExtraOptions = vmk::map<int32_t, ExtraOption, std::greater<int32_t>>;

    static WarningChannel& GetWarnings();

    // `pCrossSprites` may be empty: the menu then draws no click cross.
    Minimenu(MinimenuHost& host, vmk::shared_ptr<tidemark::PixFont> pFont, vmk::shared_ptr<SpriteSet> pCrossSprites,
             bool rowBackgrounds);
    Minimenu(const Minimenu&) = delete;
    Minimenu& operator=(const Minimenu&) = delete;

    // The fonts of `ids` that are ready, by id (ids 1 to 5 by name, any
    // other the small font).
    static vmk::map<int32_t, vmk::shared_ptr<tidemark::PixFont>> LoadFonts(FontCache& cache,
                                                                          const vmk::vector<int32_t>& ids);

    // Entry list.
    int32_t GetEntryCount() const { return m_count; }
    int32_t GetDefaultEntryIndex() const { return m_count > 0 ? m_count - 1 : -1; }
    int32_t GetLastEntryIndexOrZero() const { return m_count > 0 ? m_count - 1 : 0; }
    bool IsOpen() const { return m_open; }
    int32_t GetHovered() const { return m_hovered; }
    const MinimenuEntry& GetEntry(int32_t i) const { return m_entries[size_t(m_order[size_t(i)])]; }
    // Adds an entry while the menu is closed and has room; false when dropped.
    bool AddEntry(std::string_view option, const MinimenuSubject& subject, int32_t param0, int32_t param1,
                  int32_t action, int32_t identifier, int32_t flags);
    void SwapEntries(int32_t i, int32_t j);
    void SortEntries();
    vmk::string GetEntryText(int32_t i) const;
    void Clear();
    void Reset();
    static int32_t StripPriority(int32_t code) { return code >= PRIORITY_OFFSET ? code - PRIORITY_OFFSET : code; }
    bool IsLowPriorityComponentOp(int32_t i) const;
    bool IsDefaultEntryFlagged() const;
    // The entries of a component under the pointer, (x, y) relative to it.
    void AddComponentEntries(const vmk::shared_ptr<tidemark::IfType>& pComponent, int32_t x, int32_t y);
    // The component's target verb: empty without target bits or when only
    // blanks.
    vmk::string GetComponentTargetVerb(const tidemark::IfType& component);
    // Op i's text when the component offers it, trimmed; else empty.
    vmk::string GetComponentOpText(const tidemark::IfType& component, int32_t i);
    // The entries of the world under the pointer (canvas pixels): "Walk
    // here", then the picked players, NPCs, locs and ground objects, sorted.
    void AddSceneEntries(int32_t x, int32_t y);
    // An NPC's or a player's entries on build-area tile (x, z).
    void AddNpcEntries(const MinimenuSceneNpc& npc, int32_t npcIndex, int32_t x, int32_t z);
    void AddPlayerEntries(const MinimenuScenePlayer& player, int32_t playerIndex, int32_t x, int32_t z);
    // The other one-tile NPCs and the other players standing at exactly
    // (fineX, fineZ); the entity itself (its NPC or player index) is left out.
    void AddColocatedNpcEntries(int32_t fineX, int32_t fineZ, int32_t selfNpcIndex, int32_t x, int32_t z);
    void AddColocatedPlayerEntries(int32_t fineX, int32_t fineZ, int32_t selfPlayerIndex, int32_t x, int32_t z);
    // The first "Walk here" names the subject (white).
    void SetWalkTargetText(std::string_view text);
    // The colour tag of another's combat level seen from one's own.
    static vmk::string CombatLevelColourTag(int32_t otherLevel, int32_t ownLevel);
    static uint32_t CombatLevelColour(int32_t otherLevel, int32_t ownLevel);
    // Whether executing the code shows the red click cross.
    static bool IsClickCrossCode(int32_t code);

    // Server and player variables.
    void ClearPlayerOptions();
    void SetPlayerOption(int32_t slot, std::string_view text, int32_t priority);
    std::string_view GetPlayerOption(int32_t slot) const;
    bool IsPlayerOptionLow(int32_t slot) const;
    int32_t GetPlayerOptionCode(int32_t slot) const;
    void SetPlayerAttackOption(int32_t mode) { m_playerAttackMode = mode; }
    void SetNpcAttackOption(int32_t mode) { m_npcAttackMode = mode; }
    int32_t GetPlayerAttackOption() const { return m_playerAttackMode; }
    int32_t GetNpcAttackOption() const { return m_npcAttackMode; }

    // Target mode.
    void EnterTargetMode(int32_t combinedId, int32_t subId, int32_t targetFlags, int32_t targetParam);
    void LeaveTargetMode();
    void SetTargetTexts(std::string_view verb, std::string_view name);
    bool IsTargetMode() const { return m_targetMode; }
    void SetTargetModeFlag(bool on) { m_targetMode = on; }
    int32_t GetTargetComponent() const { return m_targetComponent; }
    int32_t GetTargetSubId() const { return m_targetSubId; }
    int32_t GetTargetParam() const { return m_targetParam; }
    int32_t GetTargetFlags() const { return m_targetFlags; }
    std::string_view GetTargetVerb() const { return m_targetVerb; }
    std::string_view GetTargetName() const { return m_targetName; }

    // Script-set options and switches.
    void SetExtraOption(int32_t category, int32_t key, std::string_view text, int32_t value);
    void RemoveExtraOption(int32_t category, int32_t key);
    const ExtraOptions* GetExtraOptions(int32_t category) const;
    void SetExtendedEntries(bool on) { m_extendedEntries = on; }
    bool GetExtendedEntries() const { return m_extendedEntries; }
    void SetDefaultInvOps(bool on) { m_defaultInvOps = on; }
    bool GetDefaultInvOps() const { return m_defaultInvOps; }
    void SetFollowerOpsLow(bool on) { m_followerOpsLow = on; }
    bool GetFollowerOpsLow() const { return m_followerOpsLow; }
    void SetClickCrossSprites(int32_t spriteGroup, bool fade);
    void SetShowActionText(bool on) { m_showActionText = on; }
    void SetPickStale(bool stale) { m_pickStale = stale; }
    bool IsPickStale() const { return m_pickStale; }
    void SetPickCheck(bool on) { m_pickCheck = on; }
    bool GetPickCheck() const { return m_pickCheck; }

    // The map base moved by (dx, dz) tiles: world entries follow their tile;
    // entries whose tile left the build area are dropped, as their old
    // coordinates would now name another tile.
    void RebaseTileEntries(int32_t dx, int32_t dz);

    // The single pending action the in-game cycle runs.
    void QueueAction(int32_t i);
    static const MinimenuEntry* GetQueuedAction();
    static void ClearQueuedAction();

    // Input and layout.
    void Update();
    void HandleInput();
    void HandleOpenInput();
    void Open(int32_t x, int32_t y);
    void Layout(int32_t x, int32_t y);
    void ChooseAt(int32_t x, int32_t y);
    void ExecuteEntry(const MinimenuEntry& entry, int32_t x, int32_t y);
    int32_t GetActiveEntryIndex() const;
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetLineHeight() const { return m_lineHeight; }
    // Top of entry i's row.
    int32_t GetRowTop(int32_t i) const { return m_y + 3 + m_lineHeight * (m_count - i); }

    // Drawing.
    void Draw(tidemark::Pix2D& canvas);
    void ShowClickCross(int32_t x, int32_t y, bool red);
    void ShowClickCrossWithText(int32_t x, int32_t y, bool red, std::string_view target, std::string_view option);
    void DrawClickFeedback(tidemark::Pix2D& canvas);
    void DrawActionText(tidemark::Pix2D& canvas, int32_t crossWidth);
    void LoadClickCrossSprites();
    int32_t GetClickFrame() const { return m_clickFrame; }
    int32_t GetClickDuration() const { return m_clickDuration; }
    // The cross sprite the feedback draws now, -1 when none.
    int32_t GetClickCrossSprite() const;

private:
    void AddInventoryOp(const MinimenuSubject& subject, const MinimenuItem& item, int32_t combinedId, int32_t objId,
                        int32_t slot, int32_t i, int32_t flags);
    void AddSlotEntries(const MinimenuSubject& componentSubject, const tidemark::IfType& component,
                        const MinimenuItem& item, int32_t events, int32_t slot, int32_t objId);
    void AddLocEntries(uint64_t typecode, int32_t id, int32_t x, int32_t z);
    void AddGroundObjectEntries(int32_t x, int32_t z);
    bool IsExtended() const;
    void CloseMenu();
    void GetActionPosition(int32_t& x, int32_t& y) const;
    void ViewInCanvas(int32_t& x0, int32_t& y0, int32_t& width, int32_t& height) const;

    MinimenuHost& m_host;
    bool m_pickStale = false;
    bool m_pickCheck = false;
    vmk::shared_ptr<tidemark::PixFont> m_pFont;
    int32_t m_lineHeight = 0;
    int32_t m_textInset = 0;
    bool m_rowBackgrounds = false;
    bool m_extendedEntries = false;

    bool m_targetMode = false;
    int32_t m_targetComponent = -1;
    int32_t m_targetSubId = -1;
    int32_t m_targetParam = -1;
    int32_t m_targetFlags = 0;
    vmk::string m_targetVerb;
    vmk::string m_targetName;

    std::array<int32_t, PLAYER_OPTION_COUNT> m_playerOptionCodes{};
    std::array<vmk::string, PLAYER_OPTION_COUNT> m_playerOptions;
    std::array<bool, PLAYER_OPTION_COUNT> m_playerOptionLow{};

    std::array<ExtraOptions, EXTRA_CATEGORY_COUNT> m_extraOptions;

    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;

    bool m_open = false;
    int32_t m_hovered = -1;
    int32_t m_count = 0;
    // Entry i of the menu is m_entries[m_order[i]]: the sort, swaps and
    // drops reorder the indexes, never the entries, and every storage slot
    // keeps its texts' storage for the next rebuild.
    MinimenuEntry& EntryAt(int32_t i) { return m_entries[size_t(m_order[size_t(i)])]; }
    const MinimenuEntry& EntryAt(int32_t i) const { return m_entries[size_t(m_order[size_t(i)])]; }
    std::array<MinimenuEntry, MAX_ENTRIES> m_entries;
    std::array<int16_t, MAX_ENTRIES> m_order;

    bool m_followerOpsLow = false;
    bool m_defaultInvOps = false;
    int32_t m_playerAttackMode = 0;
    int32_t m_npcAttackMode = 0;

    int32_t m_clickX = 0;
    int32_t m_clickY = 0;
    vmk::string m_clickTarget;
    vmk::string m_clickOption;
    int32_t m_clickFrame = 0;
    int32_t m_clickDuration = MIN_CLICK_DURATION;
    bool m_clickRed = false;
    vmk::shared_ptr<SpriteSet> m_pCrossSprites;
    bool m_clickFade = false;
    int32_t m_pendingSpriteGroup = -1;
    bool m_showActionText = false;

    // The scene pass's per-cycle state and scratch records (reused, so a
    // crowded tile costs no allocations beyond the entries' texts).
    int32_t m_sceneUseMode = 0;
    vmk::string m_sceneUseName;
    int32_t m_sceneLevel = 0;
    int32_t m_sceneBaseX = 0;
    int32_t m_sceneBaseZ = 0;
    int32_t m_sceneLocalIndex = -1;
    int32_t m_sceneLocalCombat = 0;
    int32_t m_sceneLocalTeam = 0;
    int32_t m_sceneFollowerIndex = -1;
    MinimenuSceneNpc m_sceneNpc[2];
    MinimenuScenePlayer m_scenePlayer[2];
    MinimenuSceneLoc m_sceneLoc;
    MinimenuSceneObject m_sceneObject;
    MinimenuSubject m_sceneSubject;
    vmk::string m_sceneName;
    vmk::string m_sceneLine;
};

} // namespace zun
