// The build area's own work: the region's tables, the ground-object piles
// (their order, their cap and their shift with the area's origin) and the
// collision maps.

#include "projects/etclient/buildarea/ClientBuildArea.h"

#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/state/CollisionMap.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace zun {

namespace {

constinit WarningChannel g_groundListWarnings{"ground objects"};

} // namespace

ClientBuildArea::ClientBuildArea()
{
    for (vmk::unique_ptr<CollisionMap>& pMap : m_pCollisionMaps) {
        pMap = vmk::make_unique<CollisionMap>(BUILD_AREA_SIZE, BUILD_AREA_SIZE);
    }
}

ClientBuildArea::~ClientBuildArea() = default;

void ClientBuildArea::SetRegion(vmk::vector<MapSquare>& squares)
{
    m_regionSquares.swap(squares);
    m_regionInstanced = false;
}

void ClientBuildArea::SetInstancedRegion(vmk::vector<MapSquare>& squares, const ZoneTemplateTable& templates)
{
    m_regionSquares.swap(squares);
    std::copy_n(&templates[0][0][0], LEVEL_COUNT * BUILD_AREA_ZONES * BUILD_AREA_ZONES, &m_zoneTemplates[0][0][0]);
    m_regionInstanced = true;
}

GroundObjList& ClientBuildArea::GetGroundObjListOutside(int32_t level, int32_t x, int32_t z)
{
    g_groundListWarnings.Warn("no ground objects outside the build area (%d, %d, %d)", level, x, z);
    m_groundObjsOutside.clear();
    return m_groundObjsOutside;
}

void ClientBuildArea::ResetCollisionMaps()
{
    for (const vmk::unique_ptr<CollisionMap>& pMap : m_pCollisionMaps) {
        pMap->Reset();
    }
}

void ClientBuildArea::ShiftGroundObjLists(int32_t dx, int32_t dz)
{
    if (dx == 0 && dz == 0) {
        return;
    }
    // Walking away from the side the lists come from, each list is moved
    // before its own tile is overwritten. Only the heads move: the entries
    // stay where they are, and nothing is allocated. Most of the 43,264
    // tiles have no pile: an empty list onto an empty one is left alone
    // (a move or a clear of each was most of a rebuild's walk).
    const int32_t firstX = dx >= 0 ? 0 : BUILD_AREA_SIZE - 1;
    const int32_t stepX = dx >= 0 ? 1 : -1;
    const int32_t firstZ = dz >= 0 ? 0 : BUILD_AREA_SIZE - 1;
    const int32_t stepZ = dz >= 0 ? 1 : -1;
    for (int32_t level = 0; level < LEVEL_COUNT; ++level) {
        GroundObjList* pLevel = &m_groundObjs[size_t(level) * BUILD_AREA_SIZE * BUILD_AREA_SIZE];
        for (int32_t i = 0, x = firstX; i < BUILD_AREA_SIZE; ++i, x += stepX) {
            GroundObjList* pColumn = pLevel + size_t(x) * BUILD_AREA_SIZE;
            const int32_t sourceX = x + dx;
            const bool columnInside = uint32_t(sourceX) < uint32_t(BUILD_AREA_SIZE);
            GroundObjList* pSourceColumn = pLevel + size_t(columnInside ? sourceX : 0) * BUILD_AREA_SIZE;
            for (int32_t j = 0, z = firstZ; j < BUILD_AREA_SIZE; ++j, z += stepZ) {
                const int32_t sourceZ = z + dz;
                if (columnInside && uint32_t(sourceZ) < uint32_t(BUILD_AREA_SIZE)) {
                    if (!pColumn[z].empty() || !pSourceColumn[sourceZ].empty()) {
                        pColumn[z] = std::move(pSourceColumn[sourceZ]);
                    }
                } else if (!pColumn[z].empty()) {
                    pColumn[z].clear();
                }
            }
        }
    }
}

namespace {

// A pile's order key; an empty entry (never made by the client) sorts
// first.
int64_t GroundObjOrderKey(const vmk::shared_ptr<GroundObject>& pEntry)
{
    return pEntry ? ClientBuildArea::GetGroundObjValue(*pEntry) : INT64_MIN;
}

bool GroundObjKeyLess(const vmk::shared_ptr<GroundObject>& a, const vmk::shared_ptr<GroundObject>& b)
{
    return GroundObjOrderKey(a) < GroundObjOrderKey(b);
}

// Arrival order; an empty entry counts as the oldest.
bool GroundObjArrivalLess(const vmk::shared_ptr<GroundObject>& a, const vmk::shared_ptr<GroundObject>& b)
{
    return (a ? a->m_arrival : 0) < (b ? b->m_arrival : 0);
}

// Whether the pile is in order, in one pass (which works out the value of
// any object whose count changed).
bool IsGroundObjListOrdered(const GroundObjList& list)
{
    int64_t previous = INT64_MIN;
    bool ordered = true;
    for (const vmk::shared_ptr<GroundObject>& pEntry : list) {
        const int64_t key = GroundObjOrderKey(pEntry);
        ordered = ordered && key >= previous;
        previous = key;
    }
    return ordered;
}

} // namespace

int64_t ClientBuildArea::WorkOutGroundObjValue(GroundObject& object)
{
    // Count times unit value needs 64 bits (a stack of 2^31 - 1 objects of
    // any unit value above 1 passes 32).
    object.m_value = int64_t(object.m_count) * int64_t(tidemark::ObjType::Get(object.m_id)->cost);
    object.m_valueCount = object.m_count;
    object.m_hasValue = true;
    return object.m_value;
}

void ClientBuildArea::OrderGroundObjList(GroundObjList& list)
{
    if (!IsGroundObjListOrdered(list)) {
        std::stable_sort(list.begin(), list.end(), GroundObjKeyLess);
    }
}

vmk::shared_ptr<GroundObject> ClientBuildArea::InsertGroundObject(GroundObjList& list, vmk::shared_ptr<GroundObject> pObject)
{
    // A full pile (zone messages fill piles to the cap often) pushes out its
    // oldest entry: the first of the lowest arrival, an empty entry counting
    // as 0. The new object is the newest of all, so the oldest is found
    // among the entries already there, in the walk that checks the order.
    const bool full = list.size() >= GROUND_OBJ_PILE_CAP;
    int64_t previous = INT64_MIN;
    bool ordered = true;
    size_t oldest = 0;
    uint64_t oldestArrival = UINT64_MAX;
    for (size_t i = 0; i < list.size(); ++i) {
        GroundObject* const pEntry = list[i].get();
        const int64_t key = pEntry != nullptr ? GetGroundObjValue(*pEntry) : INT64_MIN;
        ordered = ordered && key >= previous;
        previous = key;
        if (full) {
            const uint64_t arrival = pEntry != nullptr ? pEntry->m_arrival : 0;
            if (arrival < oldestArrival) {
                oldestArrival = arrival;
                oldest = i;
            }
        }
    }
    if (!ordered) {
        std::stable_sort(list.begin(), list.end(), GroundObjKeyLess);
        if (full) {
            oldest = size_t(std::min_element(list.begin(), list.end(), GroundObjArrivalLess) - list.begin());
        }
    }
    pObject->m_arrival = ++m_groundObjArrivals;
    // After every object of the same value, as if it came last and the
    // pile were sorted again.
    const auto place = std::upper_bound(list.begin(), list.end(), pObject, GroundObjKeyLess);
    if (!full) {
        list.insert(place, std::move(pObject));
        return nullptr;
    }
    // The oldest leaves and the entries between it and the new object's
    // place close up: one move, as an insert and then an erase would leave
    // the pile.
    const auto leaving = list.begin() + std::ptrdiff_t(oldest);
    vmk::shared_ptr<GroundObject> pDropped = std::move(*leaving);
    if (leaving < place) {
        std::move(leaving + 1, place, leaving);
        *(place - 1) = std::move(pObject);
    } else {
        std::move_backward(place, leaving, leaving + 1);
        *place = std::move(pObject);
    }
    return pDropped;
}

void ClientBuildArea::SetGroundObjCount(GroundObjList& list, size_t position, int32_t count)
{
    ZUN_ASSERT(position < list.size() && list[position] != nullptr);
    const bool ordered = IsGroundObjListOrdered(list);
    GroundObject& object = *list[position];
    const int64_t before = GetGroundObjValue(object);
    object.m_count = count;
    const int64_t after = GetGroundObjValue(object);
    if (!ordered || after == before) {
        // A pile out of order is sorted whole by the stack's rebuild.
        return;
    }
    // Sorting the pile again would put it before the objects of its new
    // value when it rose (they all lay after it) and after them when it
    // fell (they all lay before it).
    const auto it = list.begin() + std::ptrdiff_t(position);
    const auto entryBelow = [](const vmk::shared_ptr<GroundObject>& entry, int64_t value) {
        return GroundObjOrderKey(entry) < value;
    };
    const auto valueBelow = [](int64_t value, const vmk::shared_ptr<GroundObject>& entry) {
        return value < GroundObjOrderKey(entry);
    };
    if (after > before) {
        std::rotate(it, it + 1, std::lower_bound(it + 1, list.end(), after, entryBelow));
    } else {
        std::rotate(std::upper_bound(list.begin(), it, after, valueBelow), it, it + 1);
    }
}

} // namespace zun
