#include "projects/etclient/highlighting/HighlightManager.h"

#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/highlighting/HighlightHost.h"

#include <algorithm>
#include <array>
#include <bit>

namespace zun {

namespace {

constinit WarningChannel g_highlightWarnings{"highlights"};

constexpr uint32_t Bit(int32_t channel)
{
    return uint32_t(1) << uint32_t(channel);
}

constexpr bool IsSingleThingCategory(HighlightCategory category)
{
    return category == HighlightCategory::NPC || category == HighlightCategory::LOC ||
           category == HighlightCategory::OBJ || category == HighlightCategory::PLAYER ||
           category == HighlightCategory::TILE;
}

// Every field cut to its packed width, so any coordinate keys one table.
game::Coord Normalised(const game::Coord& coord)
{
    return game::Coord{coord.level & 3, coord.x & 0x3fff, coord.z & 0x3fff};
}

uint64_t KeyOf(const game::Coord& coord, uint32_t id)
{
    return uint64_t(uint32_t(Normalised(coord).ToPacked())) | (uint64_t(id) << 32);
}

} // namespace

HighlightManager::HighlightManager(HighlightHost& host)
    : m_host(host)
    , m_locSquares(size_t(SQUARE_COUNT))
    , m_objSquares(size_t(SQUARE_COUNT))
    , m_tileSquares(size_t(SQUARE_COUNT))
    , m_squareFilled(size_t(SQUARE_COUNT), 0)
    , m_buildTileMasks(size_t(LEVELS * BUILD_AREA_SIZE * BUILD_AREA_SIZE), 0)
{
    for (int32_t category = 0; category < CATEGORIES; ++category) {
        const bool single = IsSingleThingCategory(HighlightCategory(category));
        for (int32_t channel = 0; channel < CHANNELS; ++channel) {
            m_channels[size_t(category)][size_t(channel)].m_priority = uint8_t(single ? channel : 32 + channel);
        }
    }
}

HighlightManager::~HighlightManager()
{
    SaveAll();
}

bool HighlightManager::CheckChannel(int32_t channel, const char* operation) const
{
    if (uint32_t(channel) < uint32_t(CHANNELS)) {
        return true;
    }
    g_highlightWarnings.Warn("Highlight channel ID %d is too large. Must be between 0 and %d (%s ignored)", channel,
                             CHANNELS - 1, operation);
    return false;
}

bool HighlightManager::CheckRoom(HighlightCategory category)
{
    if (m_entryCounts[size_t(category)] < MAX_ENTRIES_PER_CATEGORY) {
        return true;
    }
    g_highlightWarnings.Warn("Highlight category %d holds %zu entries: new entry refused", int32_t(category),
                             MAX_ENTRIES_PER_CATEGORY);
    return false;
}

int32_t HighlightManager::GetEffectiveChannel(HighlightCategory category, uint32_t mask) const
{
    const auto& channels = m_channels[size_t(category)];
    while (mask != 0) {
        const int32_t channel = std::countr_zero(mask);
        if (channels[size_t(channel)].IsActive()) {
            return channel;
        }
        mask &= mask - 1;
    }
    return -1;
}

const HighlightChannel* HighlightManager::GetEffective(HighlightCategory category, uint32_t mask) const
{
    const int32_t channel = GetEffectiveChannel(category, mask);
    return channel >= 0 ? &m_channels[size_t(category)][size_t(channel)] : nullptr;
}

bool HighlightManager::AddBit(HighlightCategory category, uint32_t& mask, int32_t channel) const
{
    if (mask == 0) {
        mask = Bit(channel);
        return m_channels[size_t(category)][size_t(channel)].IsActive();
    }
    const int32_t before = GetEffectiveChannel(category, mask);
    mask |= Bit(channel);
    return before != GetEffectiveChannel(category, mask);
}

bool HighlightManager::RemoveBit(HighlightCategory category, uint32_t& mask, int32_t channel) const
{
    const int32_t before = GetEffectiveChannel(category, mask);
    if (mask == Bit(channel)) {
        mask = 0;
        return before != -1;
    }
    mask &= ~Bit(channel);
    return before != GetEffectiveChannel(category, mask);
}

int32_t HighlightManager::GetSquareIndex(const game::Coord& coord)
{
    const game::Coord c = Normalised(coord);
    if (c.x >= SOURCE_TILES_X) {
        return -1;
    }
    return (c.z >> 6) * SQUARES_X + (c.x >> 6);
}

game::Coord HighlightManager::Resolve(const game::Coord& coord, bool isTemplate) const
{
    return Normalised(isTemplate ? m_host.GetTemplateCoord(Normalised(coord)) : coord);
}

HighlightManager::KeyTable& HighlightManager::KeyTableOf(HighlightCategory category, const game::Coord& coord)
{
    const int32_t square = GetSquareIndex(coord);
    switch (category) {
    case HighlightCategory::LOC: return square >= 0 ? m_locSquares[size_t(square)] : m_locInstance;
    case HighlightCategory::OBJ: return square >= 0 ? m_objSquares[size_t(square)] : m_objInstance;
    default: return square >= 0 ? m_tileSquares[size_t(square)] : m_tileInstance;
    }
}

const HighlightManager::KeyTable* HighlightManager::FindKeyTable(HighlightCategory category,
                                                                 const game::Coord& coord) const
{
    return &const_cast<HighlightManager*>(this)->KeyTableOf(category, coord);
}

HighlightManager::TileTable& HighlightManager::TileTableOf(const game::Coord& coord)
{
    return KeyTableOf(HighlightCategory::TILE, coord);
}

void HighlightManager::MarkSquare(HighlightCategory category, const game::Coord& coord, int32_t channel)
{
    if (GetSquareIndex(coord) < 0 || !m_channels[size_t(category)][size_t(channel)].IsPersisted()) {
        return;
    }
    m_saveHandler.QueueSquare(int32_t(category), coord.x >> 6, coord.z >> 6);
}

void HighlightManager::MarkCategory(HighlightCategory category, int32_t channel)
{
    if (m_channels[size_t(category)][size_t(channel)].IsPersisted()) {
        m_saveHandler.MarkCategory(int32_t(category));
    }
}

// ---- Single things at a tile ----

bool HighlightManager::AddAt(HighlightCategory category, uint32_t id, const game::Coord& coord, int32_t channel,
                             bool isTemplate, bool loading)
{
    if (!CheckChannel(channel, "add")) {
        return false;
    }
    const game::Coord c = Resolve(coord, isTemplate);
    KeyTable& table = KeyTableOf(category, c);
    const uint64_t key = category == HighlightCategory::TILE ? KeyOf(c, 0) : KeyOf(c, id);
    auto found = table.find(key);
    if (found == table.end()) {
        if (!CheckRoom(category)) {
            return false;
        }
        found = table.emplace(key, 0).first;
        ++m_entryCounts[size_t(category)];
        const int32_t square = GetSquareIndex(c);
        if (square >= 0 && m_squareFilled[size_t(square)] == 0) {
            m_squareFilled[size_t(square)] = 1;
            m_filledSquares.push_back(square);
        }
    }
    const bool changed = AddBit(category, found->second, channel);
    if (category == HighlightCategory::TILE) {
        SetBuildTileMask(c, found->second);
    }
    if (changed) {
        ApplyKey(category, key);
    }
    if (!loading) {
        MarkSquare(category, c, channel);
    }
    return true;
}

bool HighlightManager::RemoveAt(HighlightCategory category, uint32_t id, const game::Coord& coord, int32_t channel,
                                bool isTemplate)
{
    if (!CheckChannel(channel, "remove")) {
        return false;
    }
    const game::Coord c = Resolve(coord, isTemplate);
    KeyTable& table = KeyTableOf(category, c);
    const uint64_t key = category == HighlightCategory::TILE ? KeyOf(c, 0) : KeyOf(c, id);
    const auto found = table.find(key);
    if (found != table.end()) {
        const bool changed = RemoveBit(category, found->second, channel);
        if (category == HighlightCategory::TILE) {
            SetBuildTileMask(c, found->second);
        }
        if (found->second == 0) {
            table.erase(found);
            --m_entryCounts[size_t(category)];
        }
        if (changed) {
            ApplyKey(category, key);
        }
    }
    MarkSquare(category, c, channel);
    return true;
}

bool HighlightManager::HasAt(HighlightCategory category, uint32_t id, int32_t packed, int32_t channel,
                             bool isTemplate) const
{
    if (!CheckChannel(channel, "test")) {
        return false;
    }
    const game::Coord c = Resolve(game::Coord::FromPacked(packed), isTemplate);
    const KeyTable& table = *FindKeyTable(category, c);
    const auto found = table.find(category == HighlightCategory::TILE ? KeyOf(c, 0) : KeyOf(c, id));
    return found != table.end() && (found->second & Bit(channel)) != 0;
}

void HighlightManager::ApplyKey(HighlightCategory category, uint64_t key)
{
    switch (category) {
    case HighlightCategory::LOC: ApplyLoc(key); break;
    case HighlightCategory::OBJ: ApplyObj(key); break;
    default: ApplyTile(uint32_t(key)); break;
    }
}

bool HighlightManager::AddLoc(int32_t locId, const game::Coord& coord, int32_t channel, bool isTemplate,
                              bool loading)
{
    return AddAt(HighlightCategory::LOC, uint32_t(locId), coord, channel, isTemplate, loading);
}

bool HighlightManager::RemoveLoc(int32_t locId, const game::Coord& coord, int32_t channel, bool isTemplate)
{
    return RemoveAt(HighlightCategory::LOC, uint32_t(locId), coord, channel, isTemplate);
}

bool HighlightManager::HasLoc(int32_t locId, int32_t packed, int32_t channel, bool isTemplate) const
{
    return HasAt(HighlightCategory::LOC, uint32_t(locId), packed, channel, isTemplate);
}

bool HighlightManager::AddObj(int32_t objId, const game::Coord& coord, int32_t channel, bool isTemplate,
                              bool loading)
{
    return AddAt(HighlightCategory::OBJ, uint32_t(objId), coord, channel, isTemplate, loading);
}

bool HighlightManager::RemoveObj(int32_t objId, const game::Coord& coord, int32_t channel, bool isTemplate)
{
    return RemoveAt(HighlightCategory::OBJ, uint32_t(objId), coord, channel, isTemplate);
}

bool HighlightManager::HasObj(int32_t objId, int32_t packed, int32_t channel, bool isTemplate) const
{
    return HasAt(HighlightCategory::OBJ, uint32_t(objId), packed, channel, isTemplate);
}

bool HighlightManager::AddTile(const game::Coord& coord, int32_t channel, bool isTemplate, bool loading)
{
    return AddAt(HighlightCategory::TILE, 0, coord, channel, isTemplate, loading);
}

bool HighlightManager::RemoveTile(const game::Coord& coord, int32_t channel, bool isTemplate)
{
    return RemoveAt(HighlightCategory::TILE, 0, coord, channel, isTemplate);
}

bool HighlightManager::HasTile(int32_t packed, int32_t channel, bool isTemplate) const
{
    return HasAt(HighlightCategory::TILE, 0, packed, channel, isTemplate);
}

// ---- NPCs and players ----

bool HighlightManager::AddNpc(uint32_t keyLow, uint32_t tag, int32_t channel)
{
    if (!CheckChannel(channel, "add")) {
        return false;
    }
    const uint64_t key = uint64_t(keyLow) | (uint64_t(tag) << 32);
    auto found = m_npcs.find(key);
    if (found == m_npcs.end()) {
        if (!CheckRoom(HighlightCategory::NPC)) {
            return false;
        }
        found = m_npcs.emplace(key, 0).first;
        ++m_entryCounts[size_t(HighlightCategory::NPC)];
    }
    if (AddBit(HighlightCategory::NPC, found->second, channel)) {
        RefreshNpc(key);
    }
    return true;
}

bool HighlightManager::RemoveNpc(uint32_t keyLow, uint32_t tag, int32_t channel)
{
    if (!CheckChannel(channel, "remove")) {
        return false;
    }
    const uint64_t key = uint64_t(keyLow) | (uint64_t(tag) << 32);
    const auto found = m_npcs.find(key);
    if (found == m_npcs.end()) {
        return true;
    }
    const bool changed = RemoveBit(HighlightCategory::NPC, found->second, channel);
    if (found->second == 0) {
        m_npcs.erase(found);
        --m_entryCounts[size_t(HighlightCategory::NPC)];
    }
    if (changed) {
        RefreshNpc(key);
    }
    return true;
}

bool HighlightManager::HasNpc(uint32_t keyLow, uint32_t tag, int32_t channel) const
{
    if (!CheckChannel(channel, "test")) {
        return false;
    }
    const auto found = m_npcs.find(uint64_t(keyLow) | (uint64_t(tag) << 32));
    return found != m_npcs.end() && (found->second & Bit(channel)) != 0;
}

bool HighlightManager::AddPlayer(std::string_view name, int32_t channel, bool loading)
{
    if (!CheckChannel(channel, "add")) {
        return false;
    }
    const vmk::string key(name);
    auto found = m_players.find(key);
    if (found == m_players.end()) {
        if (!CheckRoom(HighlightCategory::PLAYER)) {
            return false;
        }
        found = m_players.emplace(key, 0).first;
        ++m_entryCounts[size_t(HighlightCategory::PLAYER)];
    }
    if (AddBit(HighlightCategory::PLAYER, found->second, channel)) {
        RefreshPlayers(name);
    }
    if (!loading) {
        MarkCategory(HighlightCategory::PLAYER, channel);
    }
    return true;
}

void HighlightManager::LoadPlayer(std::string_view name, int32_t channel)
{
    AddPlayer(name, channel, true);
}

bool HighlightManager::RemovePlayer(std::string_view name, int32_t channel)
{
    if (!CheckChannel(channel, "remove")) {
        return false;
    }
    const auto found = m_players.find(vmk::string(name));
    if (found != m_players.end()) {
        const bool changed = RemoveBit(HighlightCategory::PLAYER, found->second, channel);
        if (found->second == 0) {
            m_players.erase(found);
            --m_entryCounts[size_t(HighlightCategory::PLAYER)];
        }
        if (changed) {
            RefreshPlayers(name);
        }
    }
    MarkCategory(HighlightCategory::PLAYER, channel);
    return true;
}

bool HighlightManager::HasPlayer(std::string_view name, int32_t channel) const
{
    if (!CheckChannel(channel, "test")) {
        return false;
    }
    const auto found = m_players.find(vmk::string(name));
    return found != m_players.end() && (found->second & Bit(channel)) != 0;
}

// ---- Types ----

template <class Entry>
bool HighlightManager::AddTypeBit(HighlightCategory category, vmk::unordered_map<uint32_t, Entry>& table,
                                  int32_t id, int32_t channel, bool loading)
{
    // A type add ignores a channel outside 0-31.
    if (uint32_t(channel) >= uint32_t(CHANNELS)) {
        return false;
    }
    auto found = table.find(uint32_t(id));
    if (found == table.end()) {
        if (!CheckRoom(category)) {
            return false;
        }
        found = table.emplace(uint32_t(id), Entry{}).first;
        ++m_entryCounts[size_t(category)];
    }
    Entry& entry = found->second;
    if (entry.m_mask != 0) {
        if (AddBit(category, entry.m_mask, channel)) {
            RefreshType(category, uint32_t(id));
        }
    } else {
        entry.m_mask = Bit(channel);
        if constexpr (std::is_same_v<Entry, NpcTypeEntry>) {
            FillNpcType(id, entry);
        } else if constexpr (std::is_same_v<Entry, LocTypeEntry>) {
            FillLocType(id, entry);
        } else {
            FillObjType(id, entry);
        }
        if (m_channels[size_t(category)][size_t(channel)].IsActive()) {
            RefreshType(category, uint32_t(id));
        }
    }
    if (!loading) {
        MarkCategory(category, channel);
    }
    return true;
}

template <class Entry>
bool HighlightManager::RemoveTypeBit(HighlightCategory category, vmk::unordered_map<uint32_t, Entry>& table,
                                     int32_t id, int32_t channel)
{
    if (!CheckChannel(channel, "remove")) {
        return false;
    }
    const auto found = table.find(uint32_t(id));
    if (found == table.end()) {
        return true;
    }
    Entry& entry = found->second;
    if (entry.m_mask == Bit(channel)) {
        if (GetEffectiveChannel(category, entry.m_mask) >= 0) {
            entry.m_mask = 0;
            RefreshType(category, uint32_t(id));
        }
        table.erase(found);
        --m_entryCounts[size_t(category)];
    } else {
        const int32_t before = GetEffectiveChannel(category, entry.m_mask);
        entry.m_mask &= ~Bit(channel);
        if (before != GetEffectiveChannel(category, entry.m_mask)) {
            RefreshType(category, uint32_t(id));
        }
    }
    MarkCategory(category, channel);
    return true;
}

void HighlightManager::RefreshType(HighlightCategory category, uint32_t id)
{
    switch (category) {
    case HighlightCategory::NPC_TYPE: {
        const auto found = m_npcTypes.find(id);
        if (found != m_npcTypes.end()) {
            RefreshNpcType(int32_t(id), found->second);
        }
        break;
    }
    case HighlightCategory::LOC_TYPE: {
        const auto found = m_locTypes.find(id);
        if (found != m_locTypes.end()) {
            RefreshLocType(int32_t(id), found->second);
        }
        break;
    }
    default: {
        const auto found = m_objTypes.find(id);
        if (found != m_objTypes.end()) {
            RefreshObjType(int32_t(id), found->second);
        }
        break;
    }
    }
}

bool HighlightManager::AddNpcType(int32_t typeId, int32_t channel, bool loading)
{
    return AddTypeBit(HighlightCategory::NPC_TYPE, m_npcTypes, typeId, channel, loading);
}

bool HighlightManager::RemoveNpcType(int32_t typeId, int32_t channel)
{
    return RemoveTypeBit(HighlightCategory::NPC_TYPE, m_npcTypes, typeId, channel);
}

bool HighlightManager::HasNpcType(int32_t typeId, int32_t channel) const
{
    if (!CheckChannel(channel, "test")) {
        return false;
    }
    const auto found = m_npcTypes.find(uint32_t(typeId));
    return found != m_npcTypes.end() && (found->second.m_mask & Bit(channel)) != 0;
}

bool HighlightManager::AddLocType(int32_t locId, int32_t channel, bool loading)
{
    return AddTypeBit(HighlightCategory::LOC_TYPE, m_locTypes, locId, channel, loading);
}

bool HighlightManager::RemoveLocType(int32_t locId, int32_t channel)
{
    return RemoveTypeBit(HighlightCategory::LOC_TYPE, m_locTypes, locId, channel);
}

bool HighlightManager::HasLocType(int32_t locId, int32_t channel) const
{
    if (!CheckChannel(channel, "test")) {
        return false;
    }
    const auto found = m_locTypes.find(uint32_t(locId));
    return found != m_locTypes.end() && (found->second.m_mask & Bit(channel)) != 0;
}

bool HighlightManager::AddObjType(int32_t objId, int32_t channel, bool loading)
{
    return AddTypeBit(HighlightCategory::OBJ_TYPE, m_objTypes, objId, channel, loading);
}

bool HighlightManager::RemoveObjType(int32_t objId, int32_t channel)
{
    return RemoveTypeBit(HighlightCategory::OBJ_TYPE, m_objTypes, objId, channel);
}

bool HighlightManager::HasObjType(int32_t objId, int32_t channel) const
{
    if (!CheckChannel(channel, "test")) {
        return false;
    }
    const auto found = m_objTypes.find(uint32_t(objId));
    return found != m_objTypes.end() && (found->second.m_mask & Bit(channel)) != 0;
}

// ---- Channels ----

bool HighlightManager::ShouldRefresh(HighlightCategory category, uint32_t mask, int32_t channel,
                                     bool wasActive) const
{
    const int32_t effective = GetEffectiveChannel(category, mask);
    if (effective == channel) {
        return true;
    }
    return wasActive && (mask & Bit(channel)) != 0 && (effective == -1 || effective > channel);
}

bool HighlightManager::SetChannel(int32_t category, int32_t channel, uint16_t colour, uint16_t outlineWidth,
                                  uint8_t fillOpacity, uint16_t flags)
{
    if (uint32_t(category) >= uint32_t(CATEGORIES)) {
        g_highlightWarnings.Warn("Invalid highlight category %d: channel style ignored", category);
        return false;
    }
    if (uint32_t(channel) >= uint32_t(CHANNELS)) {
        g_highlightWarnings.Warn("Highlight channel ID must be between 0 and %d (inclusive) - Got %d", CHANNELS - 1,
                                 channel);
        return false;
    }
    const HighlightCategory c = HighlightCategory(category);
    HighlightChannel& settings = m_channels[size_t(category)][size_t(channel)];
    const bool wasActive = settings.IsActive();
    settings.m_colour = colour;
    settings.m_outlineWidth = outlineWidth;
    settings.m_fillOpacity = fillOpacity;
    settings.m_flags = flags;

    switch (c) {
    case HighlightCategory::NPC: {
        // A refresh may erase a stale entry: the keys are taken first.
        vmk::vector<uint64_t> keys;
        for (const auto& [key, mask] : m_npcs) {
            if (ShouldRefresh(c, mask, channel, wasActive)) {
                keys.push_back(key);
            }
        }
        for (const uint64_t key : keys) {
            RefreshNpc(key);
        }
        break;
    }
    case HighlightCategory::NPC_TYPE:
        for (auto& [id, entry] : m_npcTypes) {
            if (ShouldRefresh(c, entry.m_mask, channel, wasActive)) {
                RefreshNpcType(int32_t(id), entry);
            }
        }
        break;
    case HighlightCategory::LOC_TYPE:
        for (auto& [id, entry] : m_locTypes) {
            if (ShouldRefresh(c, entry.m_mask, channel, wasActive)) {
                RefreshLocType(int32_t(id), entry);
            }
        }
        break;
    case HighlightCategory::OBJ_TYPE:
        for (auto& [id, entry] : m_objTypes) {
            if (ShouldRefresh(c, entry.m_mask, channel, wasActive)) {
                RefreshObjType(int32_t(id), entry);
            }
        }
        break;
    case HighlightCategory::PLAYER:
        for (const auto& [name, mask] : m_players) {
            if (ShouldRefresh(c, mask, channel, wasActive)) {
                RefreshPlayers(name);
            }
        }
        break;
    default: {
        auto applySelected = [&](const KeyTable& table) {
            for (const auto& [key, mask] : table) {
                if (ShouldRefresh(c, mask, channel, wasActive)) {
                    ApplyKey(c, key);
                }
            }
        };
        if (m_host.IsMapBuildRegionMode()) {
            applySelected(KeyTableOf(c, game::Coord{0, SOURCE_TILES_X, 0}));
        } else {
            // The build area's squares, kept inside the source map whatever
            // origin the server sent.
            for (int32_t x = std::max(m_minSquareX, 0); x <= std::min(m_maxSquareX, SQUARES_X - 1); ++x) {
                for (int32_t z = std::max(m_minSquareZ, 0); z <= std::min(m_maxSquareZ, SQUARES_Z - 1); ++z) {
                    applySelected(KeyTableOf(c, game::Coord{0, x * 64, z * 64}));
                }
            }
        }
        break;
    }
    }
    if (m_host.IsMapBuildRegionMode()) {
        ReapplyRegion();
    }
    return true;
}

bool HighlightManager::ClearChannel(int32_t category, int32_t channel)
{
    if (uint32_t(channel) >= uint32_t(CHANNELS)) {
        g_highlightWarnings.Warn("Highlight channel ID must be between 0 and %d (inclusive) - Got %d", CHANNELS - 1,
                                 channel);
        return false;
    }
    if (uint32_t(category) >= uint32_t(CATEGORIES)) {
        g_highlightWarnings.Warn("Invalid highlight category %d", category);
        return false;
    }
    // The keys are taken first: a removal may erase its entry.
    const uint32_t bit = Bit(channel);
    switch (HighlightCategory(category)) {
    case HighlightCategory::NPC: {
        vmk::vector<uint64_t> keys;
        for (const auto& [key, mask] : m_npcs) {
            keys.push_back(key);
        }
        for (const uint64_t key : keys) {
            RemoveNpc(uint32_t(key), uint32_t(key >> 32), channel);
        }
        break;
    }
    case HighlightCategory::NPC_TYPE:
    case HighlightCategory::LOC_TYPE:
    case HighlightCategory::OBJ_TYPE: {
        vmk::vector<uint32_t> ids;
        auto collect = [&](const auto& table) {
            for (const auto& [id, entry] : table) {
                ids.push_back(id);
            }
        };
        const HighlightCategory c = HighlightCategory(category);
        if (c == HighlightCategory::NPC_TYPE) {
            collect(m_npcTypes);
        } else if (c == HighlightCategory::LOC_TYPE) {
            collect(m_locTypes);
        } else {
            collect(m_objTypes);
        }
        for (const uint32_t id : ids) {
            if (c == HighlightCategory::NPC_TYPE) {
                RemoveNpcType(int32_t(id), channel);
            } else if (c == HighlightCategory::LOC_TYPE) {
                RemoveLocType(int32_t(id), channel);
            } else {
                RemoveObjType(int32_t(id), channel);
            }
        }
        break;
    }
    case HighlightCategory::PLAYER: {
        vmk::vector<vmk::string> names;
        for (const auto& [name, mask] : m_players) {
            names.push_back(name);
        }
        for (const vmk::string& name : names) {
            RemovePlayer(name, channel);
        }
        break;
    }
    default: {
        const HighlightCategory c = HighlightCategory(category);
        vmk::vector<uint64_t> keys;
        auto removeAll = [&](const KeyTable& table) {
            keys.clear();
            for (const auto& [key, mask] : table) {
                keys.push_back(key);
            }
            for (const uint64_t key : keys) {
                RemoveAt(c, uint32_t(key >> 32), game::Coord::FromPacked(int32_t(uint32_t(key))), channel, false);
            }
        };
        vmk::vector<KeyTable>& squares =
            c == HighlightCategory::LOC ? m_locSquares : (c == HighlightCategory::OBJ ? m_objSquares : m_tileSquares);
        for (const KeyTable& table : squares) {
            if (!table.empty()) {
                removeAll(table);
            }
        }
        removeAll(KeyTableOf(c, game::Coord{0, SOURCE_TILES_X, 0}));
        break;
    }
    }
    (void)bit;
    return true;
}

void HighlightManager::SetBuildArea(int32_t x, int32_t z, int32_t width, int32_t height)
{
    m_originX = x;
    m_originZ = z;
    m_minSquareX = x >> 6;
    m_maxSquareX = (x + width - 1) >> 6;
    m_minSquareZ = z >> 6;
    m_maxSquareZ = (z + height - 1) >> 6;
    if (x + width <= SOURCE_TILES_X) {
        m_entryCounts[size_t(HighlightCategory::LOC)] -= m_locInstance.size();
        m_entryCounts[size_t(HighlightCategory::OBJ)] -= m_objInstance.size();
        m_entryCounts[size_t(HighlightCategory::TILE)] -= m_tileInstance.size();
        m_locInstance.clear();
        m_objInstance.clear();
        m_tileInstance.clear();
    }
    RebuildBuildTileMasks();
}

void HighlightManager::SetBuildTileMask(const game::Coord& coord, uint32_t mask)
{
    // Keys keep 14 bits of x and z, so the area's squares are found modulo
    // 16384, as the tile pass's own keys are made.
    const uint32_t x = uint32_t(coord.x - m_originX) & 0x3fff;
    const uint32_t z = uint32_t(coord.z - m_originZ) & 0x3fff;
    if (x < uint32_t(BUILD_AREA_SIZE) && z < uint32_t(BUILD_AREA_SIZE)) {
        m_buildTileMasks[(size_t(coord.level & 3) * BUILD_AREA_SIZE + x) * BUILD_AREA_SIZE + z] = mask;
    }
}

void HighlightManager::RebuildBuildTileMasks()
{
    std::fill(m_buildTileMasks.begin(), m_buildTileMasks.end(), 0);
    // The tables that can hold the area's squares: at most a few map squares
    // a side, or the instance table. A tile's table changes only where x or
    // z crosses a multiple of 64 (a map square's edge; the instance table's
    // edge and the wrap of the coordinates are such multiples too), so the
    // area's first row and column and those crossings find them all, in the
    // order a walk of every tile would.
    std::array<int32_t, 3> startsX{};
    std::array<int32_t, 3> startsZ{};
    const auto squareStarts = [](int32_t origin, std::array<int32_t, 3>& starts) {
        size_t count = 0;
        starts[count++] = 0;
        for (int32_t at = 64 - (origin & 63); at < BUILD_AREA_SIZE; at += 64) {
            starts[count++] = at;
        }
        return count;
    };
    const size_t countX = squareStarts(m_originX, startsX);
    const size_t countZ = squareStarts(m_originZ, startsZ);
    vmk::vector<const TileTable*> tables;
    for (size_t i = 0; i < countX; ++i) {
        for (size_t j = 0; j < countZ; ++j) {
            const game::Coord absolute{0, m_originX + startsX[i], m_originZ + startsZ[j]};
            const TileTable* pTable = FindKeyTable(HighlightCategory::TILE, absolute);
            if (std::find(tables.begin(), tables.end(), pTable) == tables.end()) {
                tables.push_back(pTable);
            }
        }
    }
    for (const TileTable* pTable : tables) {
        for (const auto& [key, mask] : *pTable) {
            SetBuildTileMask(game::Coord::FromPacked(int32_t(uint32_t(key))), mask);
        }
    }
}

void HighlightManager::SaveAll()
{
    m_saveHandler.Save(m_host.GetHighlightFolder(), *this);
}

void HighlightManager::LoadAll()
{
    HighlightSaveHandler::Load(m_host.GetHighlightFolder(), *this);
}

void HighlightManager::ClearAll()
{
    m_npcs.clear();
    m_npcTypes.clear();
    m_locTypes.clear();
    m_objTypes.clear();
    m_players.clear();
    for (const int32_t square : m_filledSquares) {
        m_locSquares[size_t(square)].clear();
        m_objSquares[size_t(square)].clear();
        m_tileSquares[size_t(square)].clear();
        m_squareFilled[size_t(square)] = 0;
    }
    m_filledSquares.clear();
    m_locInstance.clear();
    m_objInstance.clear();
    m_tileInstance.clear();
    m_entryCounts.fill(0);
    std::fill(m_buildTileMasks.begin(), m_buildTileMasks.end(), 0);
}

GroundObjHighlight HighlightManager::MakeGroundObjHighlight(const HighlightChannel& channel)
{
    GroundObjHighlight highlight;
    highlight.m_type = channel.m_priority;
    highlight.m_bytes[0] = uint8_t(channel.m_colour);
    highlight.m_bytes[1] = uint8_t(channel.m_colour >> 8);
    highlight.m_bytes[2] = uint8_t(channel.m_outlineWidth);
    highlight.m_bytes[3] = uint8_t(channel.m_outlineWidth >> 8);
    highlight.m_bytes[4] = channel.m_fillOpacity;
    highlight.m_bytes[5] = uint8_t(channel.m_flags);
    highlight.m_bytes[6] = uint8_t(channel.m_flags >> 8);
    return highlight;
}

tidemark::HighlightRecord HighlightManager::ToRecord(const GroundObjHighlight& highlight)
{
    tidemark::HighlightRecord record;
    record.m_colour = uint16_t(highlight.m_bytes[0] | (highlight.m_bytes[1] << 8));
    record.m_outlineWidth = uint16_t(highlight.m_bytes[2] | (highlight.m_bytes[3] << 8));
    record.m_fillAlpha = highlight.m_bytes[4];
    record.m_flags = uint16_t(highlight.m_bytes[5] | (highlight.m_bytes[6] << 8));
    return record;
}

} // namespace zun
