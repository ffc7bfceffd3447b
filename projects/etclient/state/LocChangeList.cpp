#include "projects/etclient/state/LocChangeList.h"

#include "libs/vmk/Allocator.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <functional>
#include <utility>

namespace zun {

struct LocChangeList::Index {
    // Nothing depends on the order of its pairs.
    boost::unordered_flat_map<uint32_t, uint32_t, boost::hash<uint32_t>, std::equal_to<uint32_t>,
                              vmk::allocator<std::pair<const uint32_t, uint32_t>>>
        m_positions;
};

LocChangeList::LocChangeList() : m_pIndex(vmk::make_unique<Index>()) {}

LocChangeList::~LocChangeList() = default;

void LocChangeList::IndexSet(uint32_t key, size_t position)
{
    m_pIndex->m_positions[key] = uint32_t(position);
}

void LocChangeList::IndexErase(uint32_t key)
{
    m_pIndex->m_positions.erase(key);
}

LocChange* LocChangeList::Find(int32_t level, int32_t x, int32_t z, int32_t layer)
{
    if (!IsSlot(level, x, z, layer)) {
        return nullptr;
    }
    const auto found = m_pIndex->m_positions.find(KeyOf(level, x, z, layer));
    return found != m_pIndex->m_positions.end() ? &m_records[found->second] : nullptr;
}

LocChange& LocChangeList::Append(int32_t level, int32_t x, int32_t z, int32_t layer)
{
    ZUN_ASSERT_MSG(IsSlot(level, x, z, layer), "location change outside the build area");
    const bool added = m_pIndex->m_positions.emplace(KeyOf(level, x, z, layer), uint32_t(m_records.size())).second;
    ZUN_ASSERT_MSG(added, "a second location change for one slot");
    LocChange& change = m_records.emplace_back();
    change.m_level = level;
    change.m_x = x;
    change.m_z = z;
    change.m_layer = layer;
    return change;
}

void LocChangeList::Shift(int32_t dx, int32_t dz)
{
    ZUN_ASSERT_MSG(!m_walking, "the location changes moved during their walk");
    if (dx == 0 && dz == 0) {
        return;
    }
    // Every key changes: the index is made again in one pass.
    m_pIndex->m_positions.clear();
    size_t write = 0;
    for (size_t read = 0; read < m_records.size(); ++read) {
        LocChange change = m_records[read];
        change.m_x -= dx;
        change.m_z -= dz;
        if (!IsSlot(change.m_level, change.m_x, change.m_z, change.m_layer)) {
            continue;
        }
        m_records[write] = change;
        m_pIndex->m_positions.emplace(KeyOf(change), uint32_t(write));
        ++write;
    }
    m_records.resize(write);
}

void LocChangeList::Clear()
{
    m_records.clear();
    m_pIndex->m_positions.clear();
    ++m_clears;
}

} // namespace zun
