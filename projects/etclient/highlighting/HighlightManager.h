#pragma once
// Marks things of the scene for the scene to draw with an outline, a fill or
// both: single NPCs, NPC types, locs at a tile, loc types, ground objects at
// a tile, object types, players by name and tiles. Each of the eight
// categories has 32 channels of one style each; a thing shows the style of
// the lowest active channel it is in, a single-thing entry before its type's.
// The client owns one manager; the script machine, the scene build, the NPC
// and player lists and the zone messages call it. Logic thread only
// (docs/highlights.md).

#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/highlighting/HighlightChannel.h"
#include "projects/etclient/highlighting/HighlightSaveHandler.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zun {

class GroundObject;
class HighlightHost;
class NPC;
class Player;
struct GroundObjHighlight;
namespace tidemark {
struct GroundDecor;
struct Loc;
struct Wall;
struct WallDecor;
} // namespace tidemark

class HighlightManager {
public:
    static constexpr int32_t CATEGORIES = 8;
    static constexpr int32_t CHANNELS = 32;
    // Map squares of the source map; tile x 6400 and beyond is the instance
    // area.
    static constexpr int32_t SQUARES_X = 100;
    static constexpr int32_t SQUARES_Z = 256;
    static constexpr int32_t SQUARE_COUNT = SQUARES_X * SQUARES_Z;
    static constexpr int32_t SOURCE_TILES_X = SQUARES_X * 64;
    // Entries per category: scripts choose the keys, so adds of new keys past
    // it are refused (warned).
    static constexpr size_t MAX_ENTRIES_PER_CATEGORY = 65536;
    static constexpr int32_t BUILD_AREA_SIZE = 104;
    static constexpr int32_t LEVELS = 4;

    // The loc layers of a loc type's reference lists.
    enum LocLayer { LAYER_WALL = 0, LAYER_WALL_DECOR = 1, LAYER_GROUND_DECOR = 2, LAYER_SCENERY = 3 };

    // An NPC of a type's list: the block of its references and its slot in
    // the client's table. A style change writes to the NPC only while its
    // slot still holds that block: the slot's reference keeps the NPC alive,
    // and no lock is taken per NPC. The entry's weak reference to each NPC
    // (`m_pins`, in the same order) keeps the block, so no later NPC can come
    // with the same one.
    struct NpcRef {
        const void* m_pOwner = nullptr;
        uint32_t m_index = 0;
    };
    struct NpcTypeEntry {
        uint32_t m_mask = 0;
        vmk::vector<NpcRef> m_npcs;
        vmk::vector<vmk::weak_ptr<NPC>> m_pins;
    };
    struct LocTypeEntry {
        uint32_t m_mask = 0;
        vmk::vector<std::pair<uint32_t, vmk::weak_ptr<tidemark::Wall>>> m_walls;
        vmk::vector<std::pair<uint32_t, vmk::weak_ptr<tidemark::WallDecor>>> m_wallDecors;
        vmk::vector<std::pair<uint32_t, vmk::weak_ptr<tidemark::GroundDecor>>> m_groundDecors;
        vmk::vector<std::pair<uint32_t, vmk::weak_ptr<tidemark::Loc>>> m_scenery;
    };
    struct ObjTypeEntry {
        uint32_t m_mask = 0;
        vmk::vector<std::pair<uint32_t, vmk::weak_ptr<GroundObject>>> m_objects;
    };
    using KeyTable = vmk::unordered_map<uint64_t, uint32_t>;
    using TileTable = KeyTable;

    explicit HighlightManager(HighlightHost& host);
    // Saves first.
    ~HighlightManager();
    HighlightManager(const HighlightManager&) = delete;
    HighlightManager& operator=(const HighlightManager&) = delete;

    // ---- Channels. A channel outside 0-31 or a category outside 0-7 is
    // refused with a warning (scripts pass them): false. ----
    bool SetChannel(int32_t category, int32_t channel, uint16_t colour, uint16_t outlineWidth, uint8_t fillOpacity,
                    uint16_t flags);
    bool ClearChannel(int32_t category, int32_t channel);
    const HighlightChannel& GetChannel(HighlightCategory category, int32_t channel) const
    {
        return m_channels[size_t(category)][size_t(channel)];
    }

    // ---- Entries. Adds and removes answer false when refused (a channel
    // outside 0-31, a full category); the type adds ignore such a channel
    // silently. Has answers false then. ----
    bool AddNpc(uint32_t keyLow, uint32_t tag, int32_t channel);
    bool RemoveNpc(uint32_t keyLow, uint32_t tag, int32_t channel);
    bool HasNpc(uint32_t keyLow, uint32_t tag, int32_t channel) const;
    bool AddNpcType(int32_t typeId, int32_t channel, bool loading);
    bool RemoveNpcType(int32_t typeId, int32_t channel);
    bool HasNpcType(int32_t typeId, int32_t channel) const;
    bool AddLoc(int32_t locId, const game::Coord& coord, int32_t channel, bool isTemplate, bool loading);
    bool RemoveLoc(int32_t locId, const game::Coord& coord, int32_t channel, bool isTemplate);
    bool HasLoc(int32_t locId, int32_t packed, int32_t channel, bool isTemplate) const;
    bool AddLocType(int32_t locId, int32_t channel, bool loading);
    bool RemoveLocType(int32_t locId, int32_t channel);
    bool HasLocType(int32_t locId, int32_t channel) const;
    bool AddObj(int32_t objId, const game::Coord& coord, int32_t channel, bool isTemplate, bool loading);
    bool RemoveObj(int32_t objId, const game::Coord& coord, int32_t channel, bool isTemplate);
    bool HasObj(int32_t objId, int32_t packed, int32_t channel, bool isTemplate) const;
    bool AddObjType(int32_t objId, int32_t channel, bool loading);
    bool RemoveObjType(int32_t objId, int32_t channel);
    bool HasObjType(int32_t objId, int32_t channel) const;
    bool AddPlayer(std::string_view name, int32_t channel, bool loading);
    bool RemovePlayer(std::string_view name, int32_t channel);
    bool HasPlayer(std::string_view name, int32_t channel) const;
    bool AddTile(const game::Coord& coord, int32_t channel, bool isTemplate, bool loading);
    bool RemoveTile(const game::Coord& coord, int32_t channel, bool isTemplate);
    bool HasTile(int32_t packed, int32_t channel, bool isTemplate) const;

    // The build area moved: its origin and size in tiles (104, 104).
    void SetBuildArea(int32_t x, int32_t z, int32_t width, int32_t height);
    int32_t GetOriginX() const { return m_originX; }
    int32_t GetOriginZ() const { return m_originZ; }
    void SaveAll();
    // Reads the account's highlight files into the tables.
    void LoadAll();
    // Empties every table; settings, build area and dirty state stay.
    void ClearAll();

    // ---- The scene (apply and refresh) ----
    void ApplyLoc(uint64_t key);
    void ApplyObj(uint64_t key);
    void ApplyTile(uint32_t key);
    void RefreshNpc(uint64_t key);
    void RefreshNpcType(int32_t typeId, NpcTypeEntry& entry);
    void RefreshLocType(int32_t locId, LocTypeEntry& entry);
    void RefreshObjType(int32_t objId, ObjTypeEntry& entry);
    void RefreshPlayers(std::string_view name);
    void ReapplyRegion();
    // The next build position of an absolute coordinate after `previous`
    // (level -1: none left).
    game::Coord NextBuildCoord(const game::Coord& coord, const game::Coord& previous, bool first) const;

    // ---- Hooks: the scene gains a thing ----
    void OnNpcAdded(const vmk::shared_ptr<NPC>& pNpc);
    // A player came into view (or its name changed): one lookup of its name.
    void OnPlayerAdded(Player& player);
    void OnObjAdded(const vmk::shared_ptr<GroundObject>& pObject, int32_t level, int32_t x, int32_t z);
    void ApplyToWall(const vmk::shared_ptr<tidemark::Wall>& pWall, int32_t locId, int32_t level, int32_t x,
                     int32_t z);
    void ApplyToWallDecor(const vmk::shared_ptr<tidemark::WallDecor>& pDecor, int32_t locId, int32_t level,
                          int32_t x, int32_t z);
    void ApplyToGroundDecor(const vmk::shared_ptr<tidemark::GroundDecor>& pGroundDecor, int32_t locId,
                            int32_t level, int32_t x, int32_t z);
    void ApplyToLoc(const vmk::shared_ptr<tidemark::Loc>& pScenery, int32_t locId, int32_t level, int32_t x,
                    int32_t z);
    void ApplyToTile(int32_t level, int32_t x, int32_t z);

    // ---- For the save handler and tests ----
    // The effective channel of a mask in a category, -1 for none.
    int32_t GetEffectiveChannel(HighlightCategory category, uint32_t mask) const;
    // The square table index of a source-map coordinate, -1 in the instance
    // area.
    static int32_t GetSquareIndex(const game::Coord& coord);
    const KeyTable& GetNpcTable() const { return m_npcs; }
    const vmk::unordered_map<uint32_t, NpcTypeEntry>& GetNpcTypeTable() const { return m_npcTypes; }
    const vmk::unordered_map<uint32_t, LocTypeEntry>& GetLocTypeTable() const { return m_locTypes; }
    const vmk::unordered_map<uint32_t, ObjTypeEntry>& GetObjTypeTable() const { return m_objTypes; }
    const vmk::unordered_map<vmk::string, uint32_t>& GetPlayerTable() const { return m_players; }
    const KeyTable& GetLocSquare(int32_t square) const { return m_locSquares[size_t(square)]; }
    const KeyTable& GetObjSquare(int32_t square) const { return m_objSquares[size_t(square)]; }
    const TileTable& GetTileSquare(int32_t square) const { return m_tileSquares[size_t(square)]; }
    const KeyTable& GetLocInstance() const { return m_locInstance; }
    const KeyTable& GetObjInstance() const { return m_objInstance; }
    const TileTable& GetTileInstance() const { return m_tileInstance; }
    HighlightSaveHandler& GetSaveHandler() { return m_saveHandler; }
    // Adds a channel to a player's entry as the file reader does: no dirty
    // marking.
    void LoadPlayer(std::string_view name, int32_t channel);
    // The ground-object record of a channel: its priority, then its style.
    static GroundObjHighlight MakeGroundObjHighlight(const HighlightChannel& channel);
    static tidemark::HighlightRecord ToRecord(const GroundObjHighlight& highlight);

private:
    bool CheckChannel(int32_t channel, const char* operation) const;
    bool CheckRoom(HighlightCategory category);
    // Adds / removes a channel bit in a mask; true when the effective
    // channel changed. `erase` is set when the mask became empty.
    bool AddBit(HighlightCategory category, uint32_t& mask, int32_t channel) const;
    bool RemoveBit(HighlightCategory category, uint32_t& mask, int32_t channel) const;
    const HighlightChannel* GetEffective(HighlightCategory category, uint32_t mask) const;
    game::Coord Resolve(const game::Coord& coord, bool isTemplate) const;
    KeyTable& KeyTableOf(HighlightCategory category, const game::Coord& coord);
    const KeyTable* FindKeyTable(HighlightCategory category, const game::Coord& coord) const;
    TileTable& TileTableOf(const game::Coord& coord);
    // A removal at a persisted channel of a source-map coordinate queues
    // its square.
    void MarkSquare(HighlightCategory category, const game::Coord& coord, int32_t channel);
    void MarkCategory(HighlightCategory category, int32_t channel);
    bool AddAt(HighlightCategory category, uint32_t id, const game::Coord& coord, int32_t channel, bool isTemplate,
               bool loading);
    bool RemoveAt(HighlightCategory category, uint32_t id, const game::Coord& coord, int32_t channel,
                  bool isTemplate);
    bool HasAt(HighlightCategory category, uint32_t id, int32_t packed, int32_t channel, bool isTemplate) const;
    void ApplyKey(HighlightCategory category, uint64_t key);
    bool ShouldRefresh(HighlightCategory category, uint32_t mask, int32_t channel, bool wasActive) const;
    // The single-thing style of a loc or object key at an absolute position
    // (instance positions also look at their template tile).
    const HighlightChannel* SingleStyleAt(HighlightCategory category, const game::Coord& absolute,
                                          uint32_t id) const;
    const HighlightChannel* TileStyleAt(const game::Coord& absolute) const;
    const HighlightChannel* LocStyleForHook(uint32_t locId, int32_t level, int32_t x, int32_t z,
                                            LocTypeEntry** ppTypeEntry);
    void SetObjHighlight(GroundObject& object, const HighlightChannel* pStyle);
    void FillNpcType(int32_t typeId, NpcTypeEntry& entry);
    void FillLocType(int32_t locId, LocTypeEntry& entry);
    void FillObjType(int32_t objId, ObjTypeEntry& entry);
    template <class Entry>
    bool AddTypeBit(HighlightCategory category, vmk::unordered_map<uint32_t, Entry>& table, int32_t id,
                    int32_t channel, bool loading);
    template <class Entry>
    bool RemoveTypeBit(HighlightCategory category, vmk::unordered_map<uint32_t, Entry>& table, int32_t id,
                       int32_t channel);
    void RefreshType(HighlightCategory category, uint32_t id);
    // Keeps the build area's tile masks in step with a tile entry (mask 0:
    // none) at a normalised coordinate; positions outside the area are left.
    void SetBuildTileMask(const game::Coord& coord, uint32_t mask);
    // Fills the build area's tile masks afresh from the tables (the area
    // moved or the instance tables were emptied).
    void RebuildBuildTileMasks();
    size_t CountEntries(HighlightCategory category) const { return m_entryCounts[size_t(category)]; }

    HighlightHost& m_host;
    std::array<std::array<HighlightChannel, CHANNELS>, CATEGORIES> m_channels{};
    KeyTable m_npcs;
    vmk::unordered_map<uint32_t, NpcTypeEntry> m_npcTypes;
    vmk::vector<KeyTable> m_locSquares;
    KeyTable m_locInstance;
    vmk::unordered_map<uint32_t, LocTypeEntry> m_locTypes;
    vmk::vector<KeyTable> m_objSquares;
    KeyTable m_objInstance;
    vmk::unordered_map<uint32_t, ObjTypeEntry> m_objTypes;
    vmk::unordered_map<vmk::string, uint32_t> m_players;
    vmk::vector<TileTable> m_tileSquares;
    TileTable m_tileInstance;
    // The squares whose tables gained an entry since the last ClearAll (each
    // once, flagged in m_squareFilled): a clear empties only those, not all
    // 76,800 tables, most of which stay empty.
    vmk::vector<int32_t> m_filledSquares;
    vmk::vector<uint8_t> m_squareFilled;
    // The mask of the tile entry at each square of the build area, by
    // (level * 104 + x) * 104 + z, 0 for none: the map build's tile pass asks
    // for every square and finds most of them without an entry, so it reads
    // this in place of a hash lookup.
    vmk::vector<uint32_t> m_buildTileMasks;
    // Entries of the three per-square categories (all squares and the
    // instance area), for the cap.
    std::array<size_t, CATEGORIES> m_entryCounts{};
    int32_t m_minSquareX = 0;
    int32_t m_maxSquareX = 0;
    int32_t m_minSquareZ = 0;
    int32_t m_maxSquareZ = 0;
    int32_t m_originX = 0;
    int32_t m_originZ = 0;
    HighlightSaveHandler m_saveHandler;
};

} // namespace zun
