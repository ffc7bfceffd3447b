#pragma once
// An interface component: one record of an interface tree, addressed by its
// combined id, (interface << 16) | component. The interface archive (3)
// holds one group per interface and one file per component, in the newer
// layout (first byte 255) or the older one. Components are shared: the
// group table, their parents' dynamic children, the overlays, the minimenu,
// the drag state and the scripts hold references to the same record; it
// goes with its last shared reference.
//
// The group table is process-wide and belongs to the logic thread: the
// loading stage hands it the archives (SetArchives), groups load whole on
// the first Get of one of their components, and the client unloads a group
// when its interface closes. Lookups that find nothing answer the empty
// component (a null shared pointer).
//
// Everything read from the archive is outside data: a file that is cut short
// or malformed leaves its slot empty (warned once per group), a group whose
// files are not at hand yet stays unloaded so that a later lookup tries
// again, and ids outside the table answer the empty component with a
// warning.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/sv2lib/util/HookArg.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zun {
class CRMUrlBuilder;
}

namespace zun::tidemark {

class CRMViewHandler;
class ModelLit;
class ModelUnlit;
class PixFont;
class SeqType;
class Sprite32;
class Xr4;

// Where a chat-head component (model type 3) takes its head from: the
// appearance the client passes in.
class ComponentHeadSource {
public:
    virtual ~ComponentHeadSource() = default;
    // The unlit head, or null while its files are on their way.
    virtual vmk::shared_ptr<ModelUnlit> GetComponentHead() const = 0;
};

// A graphic's transparent span per row (the minimap and compass clip to
// it, the input pass tests the pointer against it).
struct GraphicMask {
    int32_t m_graphic = -1;
    int32_t m_width = 0;
    int32_t m_height = 0;
    vmk::vector<int32_t> m_rowStarts;
    vmk::vector<int32_t> m_rowWidths;
};

// Types of component (`m_type`).
struct IfTypes {
    static constexpr int32_t LAYER = 0;
    static constexpr int32_t TEXT_LAYOUT = 1; // older layout: reads text settings, draws nothing
    static constexpr int32_t INVENTORY = 2;
    static constexpr int32_t RECTANGLE = 3;
    static constexpr int32_t TEXT = 4;
    static constexpr int32_t GRAPHIC = 5;
    static constexpr int32_t MODEL = 6;
    static constexpr int32_t INVENTORY_TEXT = 7;
    static constexpr int32_t TOOLTIP = 8;
    static constexpr int32_t LINE = 9;
    static constexpr int32_t SHAPE = 10;
    static constexpr int32_t CRMVIEW = 11;
};

// The script-set op keys of a component: per op slot (options 1-10 and the
// target option) two key lists and the repeat timings in client cycles.
struct IfOpKeyTable {
    static constexpr int32_t SLOTS = 11;
    struct Slot {
        vmk::vector<int32_t> m_keys;
        vmk::vector<int32_t> m_modifiers;
        int32_t m_repeatInterval = 0;
        int32_t m_firstRepeatDelay = 0;
    };
    std::array<Slot, SLOTS> m_slots;
};

// A fixed number of lists that most components leave empty (hook lists,
// trigger lists): the lists are made on the first write, so a component
// without any stays small and cheap to make and free (an interface loads
// hundreds at once). Reading an absent table gives empty lists.
template <class List, int32_t N>
class IfListTable {
public:
    static constexpr int32_t COUNT = N;
    using Lists = std::array<List, N>;

    const List& operator[](uint64_t index) const { return All()[index]; }
    // The list to write; makes the table on first use.
    List& Edit(uint64_t index)
    {
        if (m_pLists == nullptr) {
            m_pLists = vmk::make_unique<Lists>();
        }
        return (*m_pLists)[index];
    }
    bool IsMade() const { return m_pLists != nullptr; }

    static constexpr uint64_t size() { return uint64_t(N); }
    const List* begin() const { return All().data(); }
    const List* end() const { return All().data() + N; }

private:
    const Lists& All() const
    {
        static const Lists s_none{};
        return m_pLists != nullptr ? *m_pLists : s_none;
    }

    vmk::unique_ptr<Lists> m_pLists;
};

using IfHookTable = IfListTable<HookList, 35>;
using IfTriggerTable = IfListTable<vmk::vector<int32_t>, 3>;

// Interfaces load hundreds of these at once: keep the record (with its
// shared count) under 1000 bytes, or each one becomes a large block for the
// C allocator, whose first large request after small frees merges every
// free block (bench_interface_components shows it). Rarely set parts go in
// tables made on first write.
class IfType {
public:
    using Ptr = vmk::shared_ptr<IfType>;

    // Kept for the code that names the layer type through the record.
    static constexpr int32_t TYPE_LAYER = IfTypes::LAYER;
    static constexpr int32_t CRMVIEW = IfTypes::CRMVIEW;

    // Button types of the older layout.
    static constexpr int32_t BUTTON_NONE = 0;
    static constexpr int32_t BUTTON_OK = 1;
    static constexpr int32_t BUTTON_TARGET = 2;
    static constexpr int32_t BUTTON_CLOSE = 3;
    static constexpr int32_t BUTTON_SELECT = 4;
    static constexpr int32_t BUTTON_SELECT_OTHER = 5;
    static constexpr int32_t BUTTON_CONTINUE = 6;

    // Hook lists in record order; each is named by the script op that sets
    // it at run time (HOOK_LOAD has none). The first 21 entries of the
    // file order are stored in newer-layout files.
    static constexpr int32_t HOOK_COUNT = IfHookTable::COUNT;
    static constexpr int32_t HOOK_LOAD = 0;
    static constexpr std::array<int32_t, HOOK_COUNT> HOOK_OPS = {
        0,    1400, 1411, 1402, 1401, 1403, 1412, 1404, 1405, 1410, 1416, 1406,
        1407, 1414, 1415, 1408, 1409, 1417, 1418, 1419, 1430, 1431, 1420, 1421,
        1428, 1429, 1422, 1423, 1424, 1427, 1432, 1433, 1434, 1425, 1426};
    // Trigger lists: the variables, inventories and stats whose change runs
    // hooks 1407, 1414 and 1415.
    static constexpr int32_t TRIGGER_VARIABLES = 0;
    static constexpr int32_t TRIGGER_INVENTORIES = 1;
    static constexpr int32_t TRIGGER_STATS = 2;
    static constexpr int32_t TRIGGER_COUNT = IfTriggerTable::COUNT;

    static constexpr int32_t INVENTORY_SLOT_GRAPHICS = 20;
    static constexpr int32_t INVENTORY_OPTIONS = 5;
    // Inventory slots travel as 16-bit numbers: a grid never holds more.
    static constexpr int32_t MAX_INVENTORY_SLOTS = 65536;

    // Every field at its default.
    explicit IfType(int32_t id);
    ~IfType();
    IfType(const IfType&) = delete;
    IfType& operator=(const IfType&) = delete;

    // The record index of the hook list that script op `op` sets, or -1.
    static int32_t HookIndexOfOp(int32_t op);
    // The list set by `op`, made if the component had none yet.
    HookList& GetHook(int32_t op);
    // The list set by `op` for reading; an empty one when none is set.
    const HookList& FindHook(int32_t op) const;

    // ---- Drawing resources (IfTypeResources.cpp) ----
    // Each answers the resource, or null: with `*pMissing` false the
    // resource is not ready yet (ask again in a later frame), with it true
    // the component names none (ask no more). Cached in least-recently-used
    // caches shared by all components, keyed by everything that makes the
    // resource (docs/interface-drawing.md).
    static constexpr uint32_t GRAPHIC_CACHE_SIZE = 200;
    static constexpr uint32_t FONT_CACHE_SIZE = 20;
    static constexpr uint32_t URL_GRAPHIC_CACHE_SIZE = 10;
    // The most option texts a script may set on one component.
    static constexpr int32_t MAX_OPTIONS = 255;
    // The graphic (the second one with `second`), flipped, outlined and
    // shadowed as the component says; a sprite URL comes first.
    static vmk::shared_ptr<Sprite32> GetGraphic(const IfType& component, bool second, bool* pMissing);
    static vmk::shared_ptr<PixFont> GetFont(const IfType& component, bool* pMissing);
    // The background graphic of an empty inventory slot, without effects.
    static vmk::shared_ptr<Sprite32> GetSlotGraphic(const IfType& component, int32_t slot, bool* pMissing);
    // The component's model (the second pair with `second`): 1 a model
    // file, 2 an NPC's chat head, 3 the appearance's chat head, 4 an
    // object; lit and cached by the whole (type, id) pair. With a
    // sequence, a posed copy at `frame`. Type 5 (the client draws the
    // player itself), other types and a model file id below 0 are missing.
    static constexpr uint32_t MODEL_CACHE_SIZE = 50;
    static vmk::shared_ptr<ModelLit> GetModel(const IfType& component, const SeqType* pSequence, int32_t frame,
                                              bool second, const ComponentHeadSource* pAppearance, bool* pMissing);
    // The graphic's mask (the second graphic with `second`, when it has
    // one), cached by the graphic's key.
    static constexpr uint32_t MASK_CACHE_SIZE = 8;
    static vmk::shared_ptr<GraphicMask> GetGraphicMask(const IfType& component, bool second, bool* pMissing);
    // Drops every cached resource (archives changed; tests).
    static void ClearResourceCaches();
    // Stores option text `index` (a script's); indexes past MAX_OPTIONS are
    // refused with a warning.
    static bool SetOp(IfType& component, int32_t index, std::string_view text);

    // ---- CRM views (type 11; another type is refused with a warning) ----
    // A new, empty handler takes the document bytes; when that fails the
    // component is left without one.
    static void CreateCrmView(IfType& component, const vmk::vector<uint8_t>& data, CRMUrlBuilder* pBuilder);
    // Rebuilds the children when the handler's document has just turned
    // ready (true then).
    static bool UpdateCrmView(IfType& component);
    // The view's dynamic children: a graphic per picture (sub ids from 0),
    // then a text per label; arrived pictures go into the URL graphics.
    static void RebuildCrmChildren(IfType& component);
    // A newer-format child of `parent` over the fractions (left, top,
    // width, height) of the parent's size.
    static Ptr CreateCrmChild(int32_t type, const IfType& parent, int32_t subId, const std::array<float, 4>& rectangle);
    // Whether (x, y) from the component's corner lies in the view's click
    // area; false without a handler.
    static bool CrmViewContains(const IfType& component, int32_t x, int32_t y);

    // ---- The group table ----
    // The four archives (interfaces 3, models 7, sprites 8, fonts 13). The
    // table is sized to the interface archive's groups, keeping what it
    // holds; a null interface archive empties it.
    static void SetArchives(vmk::shared_ptr<Xr4> interfaces, vmk::shared_ptr<Xr4> models,
                            vmk::shared_ptr<Xr4> sprites, vmk::shared_ptr<Xr4> fonts);
    // Empties the table and lets the archives go (before their loader).
    static void DropArchives();
    static int32_t GetGroupCount();
    static Xr4* GetModelArchive();
    static Xr4* GetSpriteArchive();
    static Xr4* GetFontArchive();
    // The component, loading its group on demand; empty when the id is
    // outside the table or the group, its file was missing or malformed,
    // or its group is not at hand yet.
    static Ptr Get(int32_t id);
    // True once the group is loaded (or has nothing to load); false while
    // its files are not at hand (asked for; call again later).
    static bool LoadGroup(int32_t group);
    static bool IsGroupLoaded(int32_t group);
    // The loaded slots of a group (empty when none).
    static const vmk::vector<Ptr>& GetGroupSlots(int32_t group);
    // Sub id < 0: the component itself; else its dynamic child.
    static Ptr GetChild(int32_t id, int32_t subId);
    static Ptr GetChildByIndex(const Ptr& pComponent, int32_t index);
    // Drops the group's components but its inventory grids, and the
    // archive's bytes of the group's files.
    static void UnloadGroup(int32_t group);
    static void SwapInventorySlots(IfType& component, int32_t slotA, int32_t slotB);

    // ---- The two layouts. Both fill the component from the packet at its
    // position; true when the whole record was there. ----
    // `pMalformed` (optional) is set when the file is outside the format (a
    // read past the end before the hook lists, a bad hook argument kind);
    // a file that ends cleanly between hook lists is not.
    static bool DecodeNewer(IfType& component, zun::CheckedPacket& packet, bool* pMalformed = nullptr);
    static bool DecodeOlder(IfType& component, zun::CheckedPacket& packet, bool* pMalformed = nullptr);
    // The same over the bytes [start, end) of a packet that holds more (a
    // whole group of files): nothing past `end` is read, and the packet
    // itself is never marked failed (its position moves).
    static bool DecodeNewer(IfType& component, zun::CheckedPacket& bytes, uint64_t start, uint64_t end,
                            bool* pMalformed);
    static bool DecodeOlder(IfType& component, zun::CheckedPacket& bytes, uint64_t start, uint64_t end,
                            bool* pMalformed);

    // The component's group (interface) and file number.
    int32_t GetGroup() const { return m_id >> 16; }
    int32_t GetFile() const { return m_id & 0xFFFF; }

    // ---- The record ----
    int32_t m_id;
    // Index among the parent's dynamic children; -1 for a static component.
    int32_t m_subId = -1;
    int32_t m_type = IfTypes::LAYER;
    int32_t m_buttonType = BUTTON_NONE;
    int32_t m_contentType = 0;
    // Part of an entity overlay's tree: its parent is an overlay root.
    bool m_isOverlay = false;
    bool m_isNewFormat = false;
    int32_t m_xMode = 0;
    int32_t m_yMode = 0;
    int32_t m_widthMode = 0;
    int32_t m_heightMode = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_resolvedX = 0;
    int32_t m_resolvedY = 0;
    int32_t m_resolvedWidth = 0;
    int32_t m_resolvedHeight = 0;
    int32_t m_aspectWidth = 1;
    int32_t m_aspectHeight = 1;
    // Combined id of the parent layer; -1 for a top-level component.
    int32_t m_layer = -1;
    bool m_hidden = false;
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
    int32_t m_scrollWidth = 0;
    int32_t m_scrollHeight = 0;
    int32_t m_overlayAnchorMode = 3;
    int32_t m_colour = 0;
    int32_t m_secondColour = 0;
    int32_t m_mouseOverColour = 0;
    int32_t m_secondMouseOverColour = 0;
    bool m_filled = false;
    bool m_lineDirection = false;
    int32_t m_fillMode = 0;
    int32_t m_transparency = 0;
    int32_t m_secondTransparency = 0;
    int32_t m_lineWidth = 1;
    int32_t m_arcStart = 0;
    int32_t m_arcEnd = 0;
    int32_t m_graphic = -1;
    int32_t m_secondGraphic = -1;
    vmk::string m_spriteUrl;
    int32_t m_graphicAngle = 0;
    int32_t m_outline = 0;
    int32_t m_shadowColour = 0;
    bool m_tiling = false;
    bool m_verticalFlip = false;
    bool m_horizontalFlip = false;
    // 1 model file, 2 NPC, 3 the local player's appearance, 4 object, 5
    // player model; 0 shows none.
    int32_t m_modelType = 1;
    int32_t m_modelId = -1;
    int32_t m_secondModelType = 1;
    int32_t m_secondModelId = -1;
    int32_t m_animation = -1;
    int32_t m_secondAnimation = -1;
    int32_t m_modelXOffset = 0;
    int32_t m_modelYOffset = 0;
    int32_t m_xAngle = 0;
    int32_t m_yAngle = 0;
    int32_t m_zAngle = 0;
    int32_t m_zoom = 100;
    int32_t m_modelReferenceWidth = 0;
    int32_t m_modelReferenceHeight = 0;
    // Older layout: high half added to the x angle, low half to the y
    // angle, once per client cycle.
    uint32_t m_rotationSpeeds = 0;
    bool m_orthographic = false;
    bool m_modelTransparency = false;
    int32_t m_quantityMode = 1;
    int32_t m_font = -1;
    vmk::string m_text;
    vmk::string m_secondText;
    int32_t m_lineHeight = 0;
    int32_t m_xAlignment = 0;
    int32_t m_yAlignment = 0;
    bool m_textShadow = false;
    int32_t m_slotGapX = 0;
    int32_t m_slotGapY = 0;
    vmk::vector<int32_t> m_slotXOffsets;
    vmk::vector<int32_t> m_slotYOffsets;
    vmk::vector<int32_t> m_slotGraphics;
    vmk::vector<vmk::string> m_inventoryOptions;
    // The event mask (the minimenu and the input read it through the
    // client's component events).
    int32_t m_flags = 0;
    bool m_hasOpKeys = false;
    vmk::unique_ptr<IfOpKeyTable> m_pOpKeys;
    vmk::string m_name;
    vmk::vector<vmk::string> m_options;
    vmk::weak_ptr<IfType> m_dragParent;
    int32_t m_dragDeadZone = 0;
    int32_t m_dragDeadTime = 0;
    bool m_dragInPlace = false;
    bool m_anyGroupWheel = false;
    bool m_hasHooks = false;
    vmk::string m_targetVerb;
    IfHookTable m_hooks;
    IfTriggerTable m_triggers;
    vmk::vector<vmk::vector<int32_t>> m_conditionScripts;
    vmk::vector<int32_t> m_conditionComparators;
    vmk::vector<int32_t> m_conditionValues;
    // Older layout: the component of the same list that is hovered while
    // the pointer is over this one; -1 this one itself.
    int32_t m_mouseOverComponent = -1;
    vmk::string m_targetName;
    vmk::string m_buttonText{"Ok"};
    // One entry per slot: object id + 1 (0 empty) and count.
    vmk::vector<int32_t> m_inventoryIds;
    vmk::vector<int32_t> m_inventoryCounts;
    int32_t m_objectId = -1;
    int32_t m_objectCount = 0;
    int32_t m_animationFrame = 0;
    int32_t m_frameTime = 0;
    vmk::vector<Ptr> m_dynamicChildren;
    bool m_mouseOver = false;
    bool m_pressed = false;
    bool m_noClickThrough = false;
    bool m_blocksWheel = false;
    bool m_minimenuFlag = false;
    // Change counters last seen by hooks 1419, 1407, 1414 and 1415.
    std::array<int32_t, 4> m_transmitCounters = {-1, 0, 0, 0};
    // The top-level rectangle the component was drawn in; -1 none.
    int32_t m_rectangleIndex = -1;
    int32_t m_lastDrawnCycle = -1;
    // The interface input's pass that last reached the component.
    int32_t m_inputStamp = 0;
    std::array<int32_t, IfOpKeyTable::SLOTS> m_opKeyNextTimes{};
    vmk::unique_ptr<CRMViewHandler> m_pCrmView;
};

} // namespace zun::tidemark
