// The world list of the title screen: its download, its orders (the world
// select's four columns and the scripts' one- or two-key sort), the
// scripts' iteration, the start world and the logo of a world's flags.

#include "projects/etclient/titlescreen/TitleScreen.h"

#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/titlescreen/WorldListFetch.h"
#include "projects/etclient/titlescreen/WorldListOrder.h"

#include <algorithm>
#include <cstring>

namespace zun {

vmk::vector<vmk::unique_ptr<WorldEntry>> TitleScreen::m_worldList;
int32_t TitleScreen::m_worldCount = 0;
int32_t TitleScreen::m_worldSortKeys[WORLD_SORT_KEYS] = {0, 1, 2, 3};
int32_t TitleScreen::m_worldSortDirections[WORLD_SORT_KEYS] = {1, 1, 1, 1};
int32_t TitleScreen::m_worldIterPos = 0;
vmk::unique_ptr<WorldListFetch> TitleScreen::m_pWorldListFetch;

namespace {

constinit WarningChannel g_titleLogoWarnings{"title logo"};

WorldSortFields SortFieldsOf(const WorldEntry& entry)
{
    WorldSortFields fields;
    fields.m_id = entry.id;
    fields.m_flags = entry.flags;
    fields.m_population = entry.players;
    fields.m_location = entry.location;
    fields.m_activity = entry.activity;
    return fields;
}

constexpr int32_t LOGO_SPRITE_ARCHIVE = 8;
// Counted this way when the players column ascends, so that offline worlds
// come after every full one.
constexpr int32_t OFFLINE_ASCENDING_PLAYERS = 2001;

int32_t ColumnValue(const WorldEntry& entry, int32_t key, bool ascending)
{
    switch (key) {
    case 1:
        if (entry.players == WorldEntry::PLAYERS_OFFLINE) {
            return ascending ? OFFLINE_ASCENDING_PLAYERS : WorldEntry::PLAYERS_OFFLINE;
        }
        return entry.players;
    case 2:
        return entry.listIndex;
    case 3:
        return entry.flags & WorldEntry::FLAG_MEMBERS;
    default:
        return entry.id;
    }
}

// One world's four column values folded into two words that compare as
// the whole order: each value flipped to compare unsigned, and inverted for
// a descending column. Sorting these in a flat array spares the sort the
// pointer chase and the per-key switch of every comparison.
struct KeyedWorld {
    uint64_t m_high = 0;
    uint64_t m_low = 0;
    uint32_t m_index = 0;
};

uint64_t ColumnWord(const WorldEntry& entry, int32_t key, int32_t direction)
{
    const bool ascending = direction == 1;
    const uint32_t value = static_cast<uint32_t>(ColumnValue(entry, key, ascending)) ^ 0x80000000u;
    return ascending ? value : ~value;
}

} // namespace

bool TitleScreen::UpdateWorldList(Client& client)
{
    return FetchWorldList(client);
}

bool TitleScreen::FetchWorldList(Client& client)
{
    if (m_pWorldListFetch == nullptr) {
        m_pWorldListFetch = vmk::make_unique<WorldListFetch>();
    }
    WorldListParser::Entries entries;
    if (!m_pWorldListFetch->Poll(client.GetConfig().GetWorldListUrl(), Client::NowMs(), entries)) {
        return false;
    }
    InstallWorldList(std::move(entries));
    return true;
}

void TitleScreen::InstallWorldList(vmk::vector<vmk::unique_ptr<WorldEntry>> entries)
{
    m_worldList = std::move(entries);
    m_worldCount = static_cast<int32_t>(m_worldList.size());
    m_hoveredWorld = -1;
    SortWorldList(0, m_worldCount - 1, m_worldSortKeys, m_worldSortDirections);
}

const WorldEntry* TitleScreen::GetWorld(int32_t index)
{
    if (index < 0 || index >= m_worldCount || static_cast<size_t>(index) >= m_worldList.size()) {
        return nullptr;
    }
    return m_worldList[static_cast<size_t>(index)].get();
}

void TitleScreen::SelectStartWorld(Client& client, int32_t defaultWorldId, int32_t lastWorldId)
{
    const auto find = [](int32_t id) -> const WorldEntry* {
        for (const vmk::unique_ptr<WorldEntry>& pEntry : m_worldList) {
            if (pEntry->id == id) {
                return pEntry.get();
            }
        }
        return nullptr;
    };
    const WorldEntry* pEntry = find(defaultWorldId);
    if (pEntry == nullptr) {
        pEntry = find(lastWorldId);
    }
    if (pEntry != nullptr) {
        client.SetCurrentWorld(*pEntry);
    }
}

void TitleScreen::OnWorldApplied(Client& client, int32_t flags, bool flagsChanged)
{
    if (flagsChanged) {
        SetLogo(client, flags);
    }
    m_worldWarningAccepted = false;
    m_defaultWorldChecked =
        client.GetServices().m_pDeviceOptions->GetValue("DefaultWorldId", -1) == client.GetConfig().GetWorldId();
}

void TitleScreen::SetLogo(Client& client, int32_t flags)
{
    std::string_view name = "logo_etsv";
    if ((flags & WorldEntry::FLAG_GAME_MODE_1) != 0) {
        name = "logo_etsv_mode1";
    } else if ((flags & WorldEntry::FLAG_GAME_MODE_2) != 0) {
        name = "logo_etsv_mode2";
    }
    tidemark::Xr4* pSprites = client.GetArchive(LOGO_SPRITE_ARCHIVE);
    m_logo = pSprites != nullptr ? tidemark::IndexedSprite::LoadByName(*pSprites, "", name) : nullptr;
    if (m_logo == nullptr) {
        g_titleLogoWarnings.Warn("The title logo \"%.*s\" is missing; it is left out.", static_cast<int>(name.size()),
                                 name.data());
    }
}

void TitleScreen::SortWorldList(int32_t lo, int32_t hi, const int32_t (&keys)[WORLD_SORT_KEYS],
                                const int32_t (&directions)[WORLD_SORT_KEYS])
{
    lo = std::max(lo, 0);
    hi = std::min(hi, static_cast<int32_t>(m_worldList.size()) - 1);
    if (lo >= hi) {
        return;
    }
    const size_t count = size_t(hi - lo + 1);
    vmk::vector<KeyedWorld> keyed(count);
    for (size_t i = 0; i < count; ++i) {
        const WorldEntry& entry = *m_worldList[size_t(lo) + i];
        KeyedWorld& k = keyed[i];
        k.m_high = ColumnWord(entry, keys[0], directions[0]) << 32 | ColumnWord(entry, keys[1], directions[1]);
        k.m_low = ColumnWord(entry, keys[2], directions[2]) << 32 | ColumnWord(entry, keys[3], directions[3]);
        k.m_index = static_cast<uint32_t>(i);
    }
    // An introsort: O(n log n) with a bounded depth whatever the keys.
    std::sort(keyed.begin(), keyed.end(), [](const KeyedWorld& a, const KeyedWorld& b) {
        return a.m_high != b.m_high ? a.m_high < b.m_high : a.m_low < b.m_low;
    });
    vmk::vector<vmk::unique_ptr<WorldEntry>> sorted;
    sorted.reserve(count);
    for (const KeyedWorld& k : keyed) {
        sorted.push_back(std::move(m_worldList[size_t(lo) + k.m_index]));
    }
    std::move(sorted.begin(), sorted.end(), m_worldList.begin() + lo);
}

int32_t TitleScreen::CompareWorlds(const WorldEntry& a, const WorldEntry& b, int32_t key, bool reverse)
{
    return zun::CompareWorlds(SortFieldsOf(a), SortFieldsOf(b), key, reverse);
}

void TitleScreen::SortWorlds(int32_t key1, bool descending1, int32_t key2, bool descending2)
{
    if (m_worldList.empty()) {
        return;
    }
    SortWorldRange(0, static_cast<int32_t>(m_worldList.size()) - 1, key1, descending1, key2, descending2);
}

void TitleScreen::SortWorldRange(int32_t lo, int32_t hi, int32_t key1, bool descending1, int32_t key2,
                                 bool descending2)
{
    lo = std::max(lo, 0);
    hi = std::min(hi, static_cast<int32_t>(m_worldList.size()) - 1);
    if (lo >= hi) {
        return;
    }
    // The scripts' sort, the same one the script tests' lists use.
    SortWorldsBy(m_worldList.data() + lo, size_t(hi - lo + 1), key1, descending1, key2, descending2,
                 [](const vmk::unique_ptr<WorldEntry>& pEntry) { return SortFieldsOf(*pEntry); });
}

const WorldEntry* TitleScreen::FirstWorld()
{
    m_worldIterPos = 0;
    if (m_worldCount <= 0) {
        return nullptr;
    }
    m_worldIterPos = 1;
    return GetWorld(0);
}

const WorldEntry* TitleScreen::NextWorld()
{
    if (m_worldIterPos >= m_worldCount) {
        return nullptr;
    }
    return GetWorld(m_worldIterPos++);
}

namespace {

bool ViewOf(const WorldEntry* pEntry, TitleScreenService::WorldView& world)
{
    if (pEntry == nullptr) {
        return false;
    }
    world.m_id = pEntry->id;
    world.m_flags = pEntry->flags;
    world.m_activity = pEntry->activity;
    world.m_location = pEntry->location;
    world.m_population = pEntry->players;
    world.m_host = pEntry->host;
    return true;
}

} // namespace

bool TitleScreen::FirstWorld(WorldView& world)
{
    return ViewOf(FirstWorld(), world);
}

bool TitleScreen::NextWorld(WorldView& world)
{
    return ViewOf(NextWorld(), world);
}

bool TitleScreen::GetWorldAt(int32_t index, WorldView& world)
{
    return ViewOf(GetWorld(index), world);
}

bool TitleScreen::FindWorld(int32_t id, WorldView& world)
{
    for (int32_t i = 0; i < m_worldCount; ++i) {
        const WorldEntry* pEntry = GetWorld(i);
        if (pEntry != nullptr && pEntry->id == id) {
            return ViewOf(pEntry, world);
        }
    }
    return false;
}

void TitleScreen::SortWorldListBy(int32_t key1, bool descending1, int32_t key2, bool descending2)
{
    SortWorlds(key1, descending1, key2, descending2);
}

} // namespace zun
