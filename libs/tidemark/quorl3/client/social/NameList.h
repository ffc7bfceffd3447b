#pragma once
// A list of player names kept in list order in a fixed number of entry
// holders, with two hash indexes by normalised name: one of the current
// names and one of the previous names (before a rename). The friend and
// ignore lists are name lists; each makes entries of its own kind.
//
// Logic thread only.

#include "libs/tidemark/quorl3/client/names/PlayerName.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace zun::tidemark {

class NameListEntry {
public:
    virtual ~NameListEntry() = default;

    PlayerName m_name;
    // May be invalid (no rename).
    PlayerName m_previousName;
};

class NameList {
public:
    // A "less" order between two entries.
    using Order = std::function<bool(const NameListEntry&, const NameListEntry&)>;

    explicit NameList(int32_t capacity);
    virtual ~NameList();
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;

    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetCount() const { return m_count; }
    bool IsFull() const { return m_count >= m_capacity; }
    // 0 <= index < count (our own index).
    NameListEntry& GetEntryAt(int32_t index) const;

    // The entry listed under the name in the current-name index, or null.
    NameListEntry* FindByName(const PlayerName& name) const;
    NameListEntry* FindByPreviousName(const PlayerName& name) const;
    // Whether the name is listed as a current or a previous name (false for
    // an invalid name).
    static bool Contains(const NameList& list, const PlayerName& name);

    // A new entry at the end with both names indexed; null when the name is
    // valid and already listed. The list must not be full.
    NameListEntry* AddEntry(const PlayerName& name, const PlayerName& previousName);
    // Removes the entry; the entries after it move up one place.
    void RemoveEntry(NameListEntry& entry);
    // Re-indexes the entry under new names.
    void UpdateNames(NameListEntry& entry, const PlayerName& name, const PlayerName& previousName);
    // Every entry destroyed, both indexes emptied; the custom order stays.
    void Clear();

    // The order the script operations chose, or none.
    void SetCustomOrder(Order order) { m_customOrder = std::move(order); }
    const Order& GetCustomOrder() const { return m_customOrder; }
    // Sorts the entries stably. A script's order need not be consistent:
    // whatever it answers, the sort stays inside the list and ends with the
    // same entries in some order.
    void Sort(const Order& less);

protected:
    virtual std::unique_ptr<NameListEntry> CreateEntry() const = 0;

private:
    // Looked up by the names' keys as views, without making a string.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    using Index = vmk::unordered_map<vmk::string, NameListEntry*, KeyHash, std::equal_to<>>;

    int32_t IndexOf(const NameListEntry& entry) const;
    void IndexNames(NameListEntry& entry);
    void UnindexNames(NameListEntry& entry);

    int32_t m_capacity;
    int32_t m_count = 0;
    vmk::vector<std::unique_ptr<NameListEntry>> m_holders;
    Index m_currentIndex;
    Index m_previousIndex;
    Order m_customOrder;
};

} // namespace zun::tidemark
