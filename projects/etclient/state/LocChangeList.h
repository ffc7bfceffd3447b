#pragma once
// The pending changes of the locations on the build area's tiles: at most
// one record per slot (level, tile, layer), kept in the order the slots were
// first changed, which is the order in which the in-game tick's change step
// applies them. The zone messages look a slot's record up by its key, so a
// message costs the same however many changes are pending; the list never
// holds more records than the build area has slots.
//
// The client holds one for its lifetime: the zone messages add and update
// records, the change step walks and ends them, the map build keeps only the
// permanent ones, a region rebuild moves them with the build area and logout
// empties the list. Logic thread only.

#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstddef>
#include <cstdint>

namespace zun {

// A pending change of the location on a tile's layer.
struct LocChange {
    int32_t m_level = 0;
    int32_t m_x = 0;
    int32_t m_z = 0;
    // 0 wall, 1 wall decoration, 2 scenery, 3 ground decoration.
    int32_t m_layer = 0;
    // What stood there when the record was made (-1: nothing).
    int32_t m_previousId = -1;
    int32_t m_previousRotation = 0;
    int32_t m_previousShape = 0;
    // What goes there (-1: nothing).
    int32_t m_newId = -1;
    int32_t m_newRotation = 0;
    int32_t m_newShape = 0;
    // Ticks until the change applies (-1 once it has); until the previous
    // location comes back (negative: never).
    int32_t m_startDelay = 0;
    int32_t m_duration = -1;
};

class LocChangeList {
public:
    LocChangeList();
    ~LocChangeList();
    LocChangeList(const LocChangeList&) = delete;
    LocChangeList& operator=(const LocChangeList&) = delete;

    static constexpr int32_t LEVEL_COUNT = 4;
    static constexpr int32_t AREA_SIZE = 104;
    static constexpr int32_t LAYER_COUNT = 4;
    // Every slot of the build area: the list never holds more records.
    static constexpr size_t SLOT_COUNT = size_t(LEVEL_COUNT) * AREA_SIZE * AREA_SIZE * LAYER_COUNT;

    static bool IsSlot(int32_t level, int32_t x, int32_t z, int32_t layer)
    {
        return uint32_t(level) < uint32_t(LEVEL_COUNT) && uint32_t(x) < uint32_t(AREA_SIZE) &&
               uint32_t(z) < uint32_t(AREA_SIZE) && uint32_t(layer) < uint32_t(LAYER_COUNT);
    }

    // The slot's record; null when it has none or lies outside the area.
    LocChange* Find(int32_t level, int32_t x, int32_t z, int32_t layer);
    // Appends a record with the defaults for a slot inside the area that
    // has none.
    LocChange& Append(int32_t level, int32_t x, int32_t z, int32_t layer);
    // The record at a position of the walk order.
    LocChange& At(size_t position) { return m_records[position]; }

    // Walks the records in order. `step` gets each record's position (a
    // reference taken with At does not outlive a call that may append) and
    // answers whether the record is done: done records leave the list, the
    // others keep their order. The step may find, change and append records
    // (appended ones are walked too); a Clear ends the walk. Neither a
    // second walk nor RemoveIf or Shift may start inside a step.
    template <class Step>
    void Advance(Step&& step);
    // Removes the records `done` answers true for; the others keep their
    // order.
    template <class Predicate>
    void RemoveIf(Predicate&& done);
    // The build area's base moved by (dx, dz) tiles: every record moves by
    // (-dx, -dz), and those that leave the area go.
    void Shift(int32_t dx, int32_t dz);
    void Clear();

    // A read-only view in walk order.
    size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    const LocChange& operator[](size_t position) const { return m_records[position]; }
    const LocChange* begin() const { return m_records.data(); }
    const LocChange* end() const { return m_records.data() + m_records.size(); }
    void clear() { Clear(); }

private:
    static uint32_t KeyOf(int32_t level, int32_t x, int32_t z, int32_t layer)
    {
        return ((uint32_t(level) * AREA_SIZE + uint32_t(x)) * AREA_SIZE + uint32_t(z)) * LAYER_COUNT + uint32_t(layer);
    }
    static uint32_t KeyOf(const LocChange& change)
    {
        return KeyOf(change.m_level, change.m_x, change.m_z, change.m_layer);
    }
    // Drops the records `done` answers for, moving the others forward.
    template <class Done>
    void Compact(Done&& done);

    // The index's operations, out of line so that the hash map's header
    // stays out of the client's.
    void IndexSet(uint32_t key, size_t position);
    void IndexErase(uint32_t key);

    vmk::vector<LocChange> m_records;
    // Slot key -> position in m_records.
    struct Index;
    vmk::unique_ptr<Index> m_pIndex;
    // Raised by Clear, so that a walk sees that its records went.
    uint64_t m_clears = 0;
    bool m_walking = false;
};

template <class Done>
void LocChangeList::Compact(Done&& done)
{
    ZUN_ASSERT_MSG(!m_walking, "a walk of the location changes started inside another");
    m_walking = true;
    const uint64_t clears = m_clears;
    size_t write = 0;
    for (size_t read = 0; read < m_records.size(); ++read) {
        const bool isDone = done(read);
        if (m_clears != clears) {
            m_walking = false;
            return;
        }
        const uint32_t key = KeyOf(m_records[read]);
        if (isDone) {
            IndexErase(key);
            continue;
        }
        if (write != read) {
            m_records[write] = m_records[read];
            IndexSet(key, write);
        }
        ++write;
    }
    m_records.resize(write);
    m_walking = false;
}

template <class Step>
void LocChangeList::Advance(Step&& step)
{
    Compact(step);
}

template <class Predicate>
void LocChangeList::RemoveIf(Predicate&& done)
{
    Compact([this, &done](size_t position) { return done(m_records[position]); });
}

} // namespace zun
