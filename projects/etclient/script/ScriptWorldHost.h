#pragma once
// What the world-facing script ranges (highlights, the minimenu, the
// minimap scale and the world map) ask of the client. The client answers
// from what it has (ClientScriptWorld); tests put a recording stand-in in
// its place. Every answer here is "nothing there" until overridden, so a
// client without a world map or a minimenu runs the scripts harmlessly.
// Logic thread only.

#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class IfType;
} // namespace tidemark

// One highlighted thing: the category (0-7) and its key. Category 0 keys
// an NPC by index | identity << 32 (both as unsigned 32-bit halves), 2 and
// 4 a location or object by id | packed coordinate << 32, 7 a tile by its
// packed coordinate, 1, 3 and 5 a type by its id; 6 keys a player by name.
struct HighlightKey {
    int32_t m_category = 0;
    uint64_t m_key = 0;
    vmk::string m_name;
};

// A minimenu entry as the scripts read it.
struct MinimenuEntryView {
    vmk::string m_optionText;
    vmk::string m_targetText;
    int32_t m_targetKind = 0;
    uint64_t m_typecode = 0;
    int32_t m_objectCount = 0;
    // Kind 7: the component it refers to (null when it has gone).
    vmk::shared_ptr<tidemark::IfType> m_pComponent;
};

// A world-map area as the scripts read it.
struct WorldMapAreaView {
    int32_t m_id = -1;
    vmk::string m_displayName;
    game::Coord m_origin;
    int32_t m_minSquareX = 0;
    int32_t m_minSquareZ = 0;
    int32_t m_maxSquareX = 0;
    int32_t m_maxSquareZ = 0;
    int32_t m_zoom = -1;
};

class ScriptWorldHost {
public:
    static constexpr int32_t HIGHLIGHT_CATEGORIES = 8;
    static constexpr int32_t HIGHLIGHT_CHANNELS = 32;
    static constexpr int32_t MINIMENU_OPTION_KINDS = 5;

    virtual ~ScriptWorldHost() = default;

    // ---- Highlights (channel 0-31, checked by the caller) ----
    virtual void SetHighlightChannelStyle(int32_t category, int32_t channel, uint16_t colour, uint16_t outline,
                                          uint8_t opacity, uint16_t flags)
    {
        (void)category, (void)channel, (void)colour, (void)outline, (void)opacity, (void)flags;
    }
    virtual void AddHighlight(const HighlightKey& key, int32_t channel) { (void)key, (void)channel; }
    virtual void RemoveHighlight(const HighlightKey& key, int32_t channel) { (void)key, (void)channel; }
    // The key's channel mask, 0 when it has none.
    virtual uint32_t GetHighlightMask(const HighlightKey& key) const
    {
        (void)key;
        return 0;
    }
    // Whether the key is in the channel (0-31).
    virtual bool HasHighlight(const HighlightKey& key, int32_t channel) const
    {
        return ((GetHighlightMask(key) >> channel) & 1) != 0;
    }
    virtual void ClearHighlightChannel(int32_t category, int32_t channel) { (void)category, (void)channel; }

    // ---- Minimenu ----
    virtual int32_t GetMinimenuEntryCount() const { return 0; }
    // False for an index outside the entries.
    virtual bool GetMinimenuEntry(int32_t index, MinimenuEntryView& entry) const
    {
        (void)index, (void)entry;
        return false;
    }
    // The hovered entry while the menu is open, else the default one; -1
    // when the menu is empty.
    virtual int32_t GetActiveEntryIndex() const { return -1; }
    virtual bool IsMinimenuOpen() const { return false; }
    // The scripts' own options per target kind (0-4): one per key, sorted
    // by key. False when the list is full.
    virtual bool SetMinimenuOption(int32_t kind, int32_t key, vmk::string text, int32_t value)
    {
        (void)kind, (void)key, (void)text, (void)value;
        return true;
    }
    virtual void RemoveMinimenuOption(int32_t kind, int32_t key) { (void)kind, (void)key; }
    // The scene tile under the pointer at the last world draw (build-area
    // coordinates); -1, -1 until one was found.
    virtual void GetPointerTile(int32_t& x, int32_t& z) const { x = z = -1; }

    // ---- Minimap ----
    virtual int32_t GetMinimapScale() const { return 4; }
    // A new scale (2-8): the image is resized, cached pieces released and
    // the current level's image rebuilt.
    virtual void SetMinimapScale(int32_t scale) { (void)scale; }

    // ---- World map ----
    virtual void JumpToPosition(const game::Coord& coord, bool force) { (void)coord, (void)force; }
    virtual bool GetAreaById(int32_t id, WorldMapAreaView& area) const
    {
        (void)id, (void)area;
        return false;
    }
    // Makes the area current (when it is not) and centres on its default
    // position.
    virtual void SetCurrentAreaById(int32_t id) { (void)id; }
    virtual int32_t GetCurrentAreaId() const { return -1; }
    virtual float GetZoom() const { return 4.0f; }
    virtual void SetZoom(float zoom) { (void)zoom; }
    virtual bool IsLoaded() const { return false; }
    virtual bool AreLabelsLoaded() const { return false; }
    // Map positions (absolute); nothing without a current area.
    virtual void SetTarget(int32_t x, int32_t z) { (void)x, (void)z; }
    virtual void SetPosition(int32_t x, int32_t z) { (void)x, (void)z; }
    virtual void SetTargetWorld(const game::Coord& coord) { (void)coord; }
    virtual void SetPositionWorld(const game::Coord& coord) { (void)coord; }
    // False without a current area.
    virtual bool GetPosition(int32_t& x, int32_t& z) const
    {
        (void)x, (void)z;
        return false;
    }
    // The world coordinate at the view centre (level -1 when none).
    virtual game::Coord GetCentreWorldCoord() const { return {}; }
    // Through the current area: false / level -1 when it has none or the
    // position lies outside it.
    virtual bool WorldToMap(const game::Coord& coord, int32_t& x, int32_t& z) const
    {
        (void)coord, (void)x, (void)z;
        return false;
    }
    virtual game::Coord MapToWorld(int32_t x, int32_t z) const
    {
        (void)x, (void)z;
        return {};
    }
    // Makes the area current; centres on `preferred` when the area holds it
    // and `ignorePreferred` is false, else on `fallback`.
    virtual void SetAreaAndPosition(int32_t id, const game::Coord& preferred, const game::Coord& fallback,
                                    bool ignorePreferred)
    {
        (void)id, (void)preferred, (void)fallback, (void)ignorePreferred;
    }
    virtual bool AreaContainsWorld(int32_t id, const game::Coord& coord) const
    {
        (void)id, (void)coord;
        return false;
    }
    // The first area (table order) containing the coordinate, -1 for none.
    virtual int32_t FindAreaContaining(const game::Coord& coord) const
    {
        (void)coord;
        return -1;
    }
    // The view's size in tiles at the last draw.
    virtual void GetViewSize(int32_t& width, int32_t& height) const { width = height = 0; }
    virtual void SetFlashCount(int32_t count) { (void)count; }
    virtual void SetFlashPeriod(int32_t period) { (void)period; }
    virtual void SetFlashForever(bool forever) { (void)forever; }
    virtual void FlashElement(int32_t element) { (void)element; }
    virtual void FlashCategory(int32_t category) { (void)category; }
    virtual void StopFlashing() {}
    virtual void SetElementsShown(bool shown) { (void)shown; }
    virtual void SetElementShown(int32_t element, bool shown) { (void)element, (void)shown; }
    virtual void SetCategoryShown(int32_t category, bool shown) { (void)category, (void)shown; }
    virtual bool AreElementsShown() const { return true; }
    virtual bool IsElementShown(int32_t element) const
    {
        (void)element;
        return true;
    }
    virtual bool IsCategoryShown(int32_t category) const
    {
        (void)category;
        return true;
    }
    // Packed map coordinate of the element's instance nearest the map
    // position, -1 for none.
    virtual int32_t FindNearestElement(int32_t element, int32_t x, int32_t z)
    {
        (void)element, (void)x, (void)z;
        return -1;
    }
    // The visible elements of the current area: false at the end.
    virtual bool FirstElement(int32_t& element, int32_t& packedMap)
    {
        (void)element, (void)packedMap;
        return false;
    }
    virtual bool NextElement(int32_t& element, int32_t& packedMap)
    {
        (void)element, (void)packedMap;
        return false;
    }
};

} // namespace zun
