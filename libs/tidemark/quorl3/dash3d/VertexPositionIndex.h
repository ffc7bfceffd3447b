#pragma once
// Finds vertices by position in time independent of the vertex count: an
// open hash of chains over vertex indices, sized once for the most
// vertices it will hold. Merging models and merging their normals look up
// every vertex of one model among the vertices of another; a scan would
// make that quadratic (12.5 million compares for 5,000 vertices).
//
// Chains keep their vertices in the order they were added at the front,
// so a caller that wants ascending indices adds them in descending order.

#include "libs/vmk/Array.h"

#include <cstdint>

namespace zun::tidemark {

class VertexPositionIndex {
public:
    static constexpr int32_t NONE = -1;

    // Empties the index and makes room for vertices 0 .. capacity-1 of
    // coordinate arrays that the caller keeps alive and in place.
    void Reset(int32_t capacity, const int32_t* pX, const int32_t* pY, const int32_t* pZ);
    // Adds vertex `vertex` (below the capacity) at the front of its chain.
    void Add(int32_t vertex);
    // The first vertex added last-first at (x, y, z), or NONE.
    int32_t Find(int32_t x, int32_t y, int32_t z) const { return Next(Head(x, y, z), x, y, z); }
    // The vertex after `vertex` in its chain at (x, y, z), or NONE.
    int32_t FindNext(int32_t vertex, int32_t x, int32_t y, int32_t z) const
    {
        return Next(m_next[vertex], x, y, z);
    }

private:
    int32_t Head(int32_t x, int32_t y, int32_t z) const { return m_heads[Slot(x, y, z)]; }
    uint32_t Slot(int32_t x, int32_t y, int32_t z) const;
    int32_t Next(int32_t vertex, int32_t x, int32_t y, int32_t z) const
    {
        while (vertex != NONE && (m_pX[vertex] != x || m_pY[vertex] != y || m_pZ[vertex] != z)) {
            vertex = m_next[vertex];
        }
        return vertex;
    }

    vmk::Array<int32_t> m_heads;
    vmk::Array<int32_t> m_next;
    uint32_t m_mask = 0;
    const int32_t* m_pX = nullptr;
    const int32_t* m_pY = nullptr;
    const int32_t* m_pZ = nullptr;
};

} // namespace zun::tidemark
