#include "libs/game/kestrel5/config/meltype/Triangulate.h"

#include "libs/vmk/Assert.h"
#include "libs/vmk/SmallContainers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace zun::game {

namespace {

__extension__ typedef __int128 Int128;

// Corner turns are exact in 64 bits while every coordinate lies within
// 2^30 (differences below 2^31, products below 2^62); decoded outlines lie
// within 2^24. Wider outlines take 128 bits.
constexpr int64_t NARROW_LIMIT = int64_t(1) << 30;

// The working list of one ConvertPolygon call: the corners not cut off yet,
// in outline order (a circular list over the input indices, so that the
// list's order is the order of the indices), with each corner's ear state.
// A corner is a candidate when it turns the outline's way; a candidate is
// an ear unless another corner of the list blocks it. Removing a corner
// changes the turns of its two neighbours only, and can only unblock: a
// blocked candidate keeps one known blocker (its witness) and is looked at
// again only when that corner goes. Corners are looked at lazily: a changed
// corner is only marked open, and the search for the first ear looks at
// open corners in list order until it finds one.
template <class WIDE>
class WorkingList {
public:
    WorkingList(std::span<const PolygonPoint> points, bool reverse)
        : m_pPoints(points.data())
        , m_count(uint32_t(points.size()))
        , m_reverse(reverse)
        , m_size(uint32_t(points.size()))
        , m_corners(m_count)
        , m_openWords((m_count + 63) / 64, 0)
        , m_live(m_count)
    {
        for (uint32_t i = 0; i < m_count; ++i) {
            m_corners[i].prev = i == 0 ? m_count - 1 : i - 1;
            m_corners[i].next = i + 1 == m_count ? 0 : i + 1;
            m_live[i] = {m_pPoints[i].x, m_pPoints[i].y, i};
        }
        std::sort(m_live.begin(), m_live.end(), [](const LivePoint& a, const LivePoint& b) { return a.x < b.x; });
        m_liveCount = m_count;
        for (uint32_t i = 0; i < m_count; ++i) {
            SetOpen(i, true);
        }
    }

    uint32_t Size() const { return m_size; }
    bool Reverse() const { return m_reverse; }

    // The first ear in list order, or NONE. Corners are looked at lazily,
    // in list order, up to the first ear.
    int64_t FirstEar()
    {
        for (size_t w = 0; w < m_openWords.size(); ++w) {
            while (m_openWords[w] != 0) {
                const uint32_t corner = uint32_t(w * 64 + uint64_t(std::countr_zero(m_openWords[w])));
                if (!m_corners[corner].known) {
                    Evaluate(corner);
                }
                if (m_corners[corner].known) {
                    return corner;
                }
            }
        }
        return NONE;
    }

    uint32_t Prev(uint32_t corner) const { return m_corners[corner].prev; }
    uint32_t Next(uint32_t corner) const { return m_corners[corner].next; }

    // Takes the corner out of the list and brings the ear states that this
    // can change up to date.
    void Remove(uint32_t corner)
    {
        const uint32_t prev = m_corners[corner].prev;
        const uint32_t next = m_corners[corner].next;
        SetOpen(corner, false);
        Detach(corner);
        m_corners[prev].next = next;
        m_corners[next].prev = prev;
        m_corners[corner].next = m_corners[corner].prev = corner;
        --m_size;
        PackLive();
        if (m_size < 3) {
            return;
        }
        Reopen(prev);
        Reopen(next);
        while (m_corners[corner].blockedHead != NONE) {
            Reopen(uint32_t(m_corners[corner].blockedHead));
        }
    }

private:
    static constexpr int32_t NONE = -1;

    struct Corner {
        uint32_t prev;
        // A removed corner is its own next.
        uint32_t next;
        int32_t witness = NONE;
        // Per witness, the corners it blocks (intrusive, doubly linked).
        int32_t blockedHead = NONE;
        int32_t blockedNext = NONE;
        int32_t blockedPrev = NONE;
        // Looked at, and an ear (open and not known: to look at).
        bool known = false;
    };

    struct LivePoint {
        int32_t x;
        int32_t y;
        uint32_t index;
    };

    static WIDE Turn(int32_t px, int32_t py, int32_t qx, int32_t qy, int32_t rx, int32_t ry)
    {
        return (WIDE(px) - rx) * (WIDE(qy) - ry) - (WIDE(py) - ry) * (WIDE(qx) - rx);
    }

    // Open: an ear, or not looked at since its state may have changed.
    void SetOpen(uint32_t corner, bool open)
    {
        const uint64_t bit = uint64_t(1) << (corner % 64);
        if (open) {
            m_openWords[corner / 64] |= bit;
        } else {
            m_openWords[corner / 64] &= ~bit;
        }
    }

    void Reopen(uint32_t corner)
    {
        Detach(corner);
        m_corners[corner].known = false;
        SetOpen(corner, true);
    }

    // Off the blocked list of its witness.
    void Detach(uint32_t corner)
    {
        const int32_t witness = m_corners[corner].witness;
        if (witness == NONE) {
            return;
        }
        const int32_t before = m_corners[corner].blockedPrev;
        const int32_t after = m_corners[corner].blockedNext;
        if (before == NONE) {
            m_corners[uint32_t(witness)].blockedHead = after;
        } else {
            m_corners[uint32_t(before)].blockedNext = after;
        }
        if (after != NONE) {
            m_corners[uint32_t(after)].blockedPrev = before;
        }
        m_corners[corner].witness = NONE;
        m_corners[corner].blockedNext = m_corners[corner].blockedPrev = NONE;
    }

    void Attach(uint32_t corner, uint32_t witness)
    {
        m_corners[corner].witness = int32_t(witness);
        const int32_t head = m_corners[witness].blockedHead;
        m_corners[corner].blockedPrev = NONE;
        m_corners[corner].blockedNext = head;
        if (head != NONE) {
            m_corners[uint32_t(head)].blockedPrev = int32_t(corner);
        }
        m_corners[witness].blockedHead = int32_t(corner);
    }

    void Evaluate(uint32_t corner)
    {
        Detach(corner);
        const uint32_t prev = m_corners[corner].prev;
        const uint32_t next = m_corners[corner].next;
        const PolygonPoint& p = m_pPoints[prev];
        const PolygonPoint& c = m_pPoints[corner];
        const PolygonPoint& n = m_pPoints[next];
        const WIDE turn = Turn(p.x, p.y, c.x, c.y, n.x, n.y);
        const bool candidate = m_reverse ? turn < 0 : turn > 0;
        if (!candidate) {
            SetOpen(corner, false);
            return;
        }
        const int64_t blocker = FindBlocker(prev, corner, next);
        if (blocker == NONE) {
            m_corners[corner].known = true;
        } else {
            SetOpen(corner, false);
            Attach(corner, uint32_t(blocker));
        }
    }

    // A corner of the list other than the three that lies in the triangle
    // (prev, corner, next): its three turns against the triangle's sides are
    // all negative or all not negative. The three turns sum to the
    // triangle's own, which is not 0, so such a corner lies in the closed
    // triangle and therefore in its bounding box: the box test is exact.
    int64_t FindBlocker(uint32_t prev, uint32_t corner, uint32_t next) const
    {
        const PolygonPoint& p = m_pPoints[prev];
        const PolygonPoint& c = m_pPoints[corner];
        const PolygonPoint& n = m_pPoints[next];
        const int32_t minX = std::min({p.x, c.x, n.x});
        const int32_t maxX = std::max({p.x, c.x, n.x});
        const int32_t minY = std::min({p.y, c.y, n.y});
        const int32_t maxY = std::max({p.y, c.y, n.y});
        const auto end = m_live.begin() + m_liveCount;
        auto from = std::lower_bound(m_live.begin(), end, minX, [](const LivePoint& a, int32_t x) { return a.x < x; });
        for (; from != end; ++from) {
            const LivePoint& j = *from;
            if (j.x > maxX) {
                break;
            }
            if (j.y < minY || j.y > maxY) {
                continue;
            }
            if (j.index == prev || j.index == corner || j.index == next || m_corners[j.index].next == j.index) {
                continue;
            }
            const WIDE a = Turn(j.x, j.y, p.x, p.y, c.x, c.y);
            const WIDE b = Turn(j.x, j.y, c.x, c.y, n.x, n.y);
            const WIDE d = Turn(j.x, j.y, n.x, n.y, p.x, p.y);
            if ((a < 0 && b < 0 && d < 0) || (a >= 0 && b >= 0 && d >= 0)) {
                return j.index;
            }
        }
        return NONE;
    }

    // The flat copy of the corners that blocker searches walk, by x, so that
    // a search walks the triangle's x range only; removed corners are
    // skipped until they are half of it, then packed out.
    void PackLive()
    {
        if (m_size * 2 > m_liveCount || m_liveCount < 64) {
            return;
        }
        uint32_t kept = 0;
        for (uint32_t k = 0; k < m_liveCount; ++k) {
            if (m_corners[m_live[k].index].next != m_live[k].index) {
                m_live[kept++] = m_live[k];
            }
        }
        m_liveCount = kept;
    }

    const PolygonPoint* m_pPoints;
    uint32_t m_count;
    bool m_reverse;
    uint32_t m_size;
    // Outlines from records have at most 255 points: their state stays on
    // the stack (a heap allocation per array costs as much as cutting a
    // small outline).
    static constexpr size_t INLINE_CORNERS = 256;
    vmk::small_vector<Corner, INLINE_CORNERS> m_corners;
    vmk::small_vector<uint64_t, INLINE_CORNERS / 64> m_openWords;
    vmk::small_vector<LivePoint, INLINE_CORNERS> m_live;
    uint32_t m_liveCount = 0;
};

// The working list of an outline of at most 64 points, with the same rules
// and answers as WorkingList: the sets of corners (in the list, open, ears)
// are bit masks, and so is each witness's set of blocked corners; the
// corners are ranked by x once, so that a blocker search takes the corners
// within the triangle's x range as the difference of two masks instead of
// walking the list. Small outlines are the common case, and there the
// per-corner records, linked blocked lists and the walk of WorkingList cost
// 2-2.5x a plain ear clipper (bench_triangulate, 10 and 32 points); this
// list cuts them at about 1.0-1.6x.
template <class WIDE>
class SmallWorkingList {
public:
    static constexpr uint32_t CAPACITY = 64;

    SmallWorkingList(std::span<const PolygonPoint> points, bool reverse)
        : m_count(uint32_t(points.size()))
        , m_reverse(reverse)
        , m_size(uint32_t(points.size()))
    {
        ZUN_ASSERT(m_count >= 3 && m_count <= CAPACITY);
        for (uint32_t i = 0; i < m_count; ++i) {
            m_x[i] = points[i].x;
            m_y[i] = points[i].y;
            m_prev[i] = uint8_t(i == 0 ? m_count - 1 : i - 1);
            m_next[i] = uint8_t(i + 1 == m_count ? 0 : i + 1);
            m_witness[i] = NONE;
            m_blocked[i] = 0;
        }
        m_live = m_count == 64 ? ~uint64_t(0) : (uint64_t(1) << m_count) - 1;
        m_open = m_live;
        RankByX();
    }

    uint32_t Size() const { return m_size; }
    bool Reverse() const { return m_reverse; }

    int64_t FirstEar()
    {
        for (uint64_t pending = m_open; pending != 0; pending &= pending - 1) {
            const uint32_t corner = uint32_t(std::countr_zero(pending));
            const uint64_t bit = uint64_t(1) << corner;
            if ((m_ears & bit) == 0) {
                Evaluate(corner);
            }
            if ((m_ears & bit) != 0) {
                return corner;
            }
        }
        return -1;
    }

    uint32_t Prev(uint32_t corner) const { return m_prev[corner]; }
    uint32_t Next(uint32_t corner) const { return m_next[corner]; }

    void Remove(uint32_t corner)
    {
        const uint32_t prev = m_prev[corner];
        const uint32_t next = m_next[corner];
        const uint64_t bit = uint64_t(1) << corner;
        m_next[prev] = uint8_t(next);
        m_prev[next] = uint8_t(prev);
        m_live &= ~bit;
        m_open &= ~bit;
        m_ears &= ~bit;
        --m_size;
        if (m_size < 3) {
            return;
        }
        // The neighbours turn anew; the corners it blocked may be ears now.
        // A reopened corner leaves its witness's mask when it is looked at.
        const uint64_t changed = (uint64_t(1) << prev) | (uint64_t(1) << next) | (m_blocked[corner] & m_live);
        m_blocked[corner] = 0;
        m_open |= changed;
        m_ears &= ~changed;
    }

private:
    static constexpr uint8_t NONE = 0xFF;

    static WIDE Turn(int32_t px, int32_t py, int32_t qx, int32_t qy, int32_t rx, int32_t ry)
    {
        return (WIDE(px) - rx) * (WIDE(qy) - ry) - (WIDE(py) - ry) * (WIDE(qx) - rx);
    }

    void Evaluate(uint32_t corner)
    {
        const uint64_t bit = uint64_t(1) << corner;
        if (m_witness[corner] != NONE) {
            m_blocked[m_witness[corner]] &= ~bit;
            m_witness[corner] = NONE;
        }
        const uint32_t prev = m_prev[corner];
        const uint32_t next = m_next[corner];
        const WIDE turn = Turn(m_x[prev], m_y[prev], m_x[corner], m_y[corner], m_x[next], m_y[next]);
        const bool candidate = m_reverse ? turn < 0 : turn > 0;
        if (!candidate) {
            m_open &= ~bit;
            return;
        }
        const uint32_t blocker = FindBlocker(prev, corner, next);
        if (blocker == NONE) {
            m_ears |= bit;
        } else {
            m_open &= ~bit;
            m_witness[corner] = uint8_t(blocker);
            m_blocked[blocker] |= bit;
        }
    }

    // As WorkingList::FindBlocker: a point in the closed triangle lies in
    // its box, so only corners within its x range (two masks apart) and then
    // its y range are turned.
    uint32_t FindBlocker(uint32_t prev, uint32_t corner, uint32_t next) const
    {
        const int32_t px = m_x[prev], py = m_y[prev];
        const int32_t cx = m_x[corner], cy = m_y[corner];
        const int32_t nx = m_x[next], ny = m_y[next];
        const int32_t minY = std::min({py, cy, ny});
        const int32_t maxY = std::max({py, cy, ny});
        const uint32_t lo = std::min({m_xLow[prev], m_xLow[corner], m_xLow[next]});
        const uint32_t hi = std::max({m_xHigh[prev], m_xHigh[corner], m_xHigh[next]});
        uint64_t inRange = m_xPrefix[hi] & ~m_xPrefix[lo];
        inRange &= m_live & ~((uint64_t(1) << prev) | (uint64_t(1) << corner) | (uint64_t(1) << next));
        for (; inRange != 0; inRange &= inRange - 1) {
            const uint32_t j = uint32_t(std::countr_zero(inRange));
            if (m_y[j] < minY || m_y[j] > maxY) {
                continue;
            }
            const WIDE a = Turn(m_x[j], m_y[j], px, py, cx, cy);
            const WIDE b = Turn(m_x[j], m_y[j], cx, cy, nx, ny);
            const WIDE d = Turn(m_x[j], m_y[j], nx, ny, px, py);
            if ((a < 0 && b < 0 && d < 0) || (a >= 0 && b >= 0 && d >= 0)) {
                return j;
            }
        }
        return NONE;
    }

    // The corners by x: m_xPrefix[r] holds the r leftmost, and a corner's
    // x is shared by the ranks m_xLow to m_xHigh - 1, so the corners within
    // an x range are two masks apart.
    void RankByX()
    {
        uint64_t keys[CAPACITY];
        for (uint32_t i = 0; i < m_count; ++i) {
            keys[i] = (uint64_t(uint32_t(m_x[i]) ^ 0x80000000u) << 32) | i;
        }
        std::sort(keys, keys + m_count);
        m_xPrefix[0] = 0;
        uint32_t first = 0;
        for (uint32_t r = 0; r < m_count; ++r) {
            const uint32_t i = uint32_t(keys[r]);
            m_xPrefix[r + 1] = m_xPrefix[r] | (uint64_t(1) << i);
            if (r + 1 == m_count || (keys[r + 1] >> 32) != (keys[r] >> 32)) {
                for (uint32_t k = first; k <= r; ++k) {
                    m_xLow[uint32_t(keys[k])] = uint8_t(first);
                    m_xHigh[uint32_t(keys[k])] = uint8_t(r + 1);
                }
                first = r + 1;
            }
        }
    }

    uint32_t m_count;
    bool m_reverse;
    uint32_t m_size;
    uint64_t m_xPrefix[CAPACITY + 1];
    uint8_t m_xLow[CAPACITY];
    uint8_t m_xHigh[CAPACITY];
    uint64_t m_live = 0;
    // Open: an ear, or to be looked at. Ears: looked at, and an ear.
    uint64_t m_open = 0;
    uint64_t m_ears = 0;
    int32_t m_x[CAPACITY];
    int32_t m_y[CAPACITY];
    uint8_t m_prev[CAPACITY];
    uint8_t m_next[CAPACITY];
    // The corner that blocks each blocked candidate, and per corner the
    // candidates it blocks.
    uint8_t m_witness[CAPACITY];
    uint64_t m_blocked[CAPACITY];
};

// Cuts off the first ear: writes its three indices at `out`, turning
// counter-clockwise, moves `out` past them and answers whether a triangle is
// left to cut. `failed` is set when no corner is an ear.
template <class LIST>
bool ProcessPolygonList(uint32_t*& out, LIST& list, bool& failed)
{
    const int64_t ear = list.FirstEar();
    if (ear < 0) {
        failed = true;
        return false;
    }
    const uint32_t corner = uint32_t(ear);
    const uint32_t prev = list.Prev(corner);
    const uint32_t next = list.Next(corner);
    const bool reverse = list.Reverse();
    out[0] = reverse ? next : prev;
    out[1] = corner;
    out[2] = reverse ? prev : next;
    out += 3;
    list.Remove(corner);
    return list.Size() > 2;
}

template <class LIST>
const char* CutAll(std::span<const PolygonPoint> points, bool reverse, vmk::vector<uint32_t>& triangles)
{
    LIST list(points, reverse);
    // Every cut but a failed one writes a triangle: n - 2 of them.
    triangles.resize((points.size() - 2) * 3);
    uint32_t* out = triangles.data();
    bool failed = false;
    while (ProcessPolygonList(out, list, failed)) {
    }
    if (failed) {
        triangles.clear();
        return triangulate::NO_EAR;
    }
    return nullptr;
}

} // namespace

const char* ConvertPolygon(std::span<const PolygonPoint> points, vmk::vector<uint32_t>& triangles)
{
    triangles.clear();
    const size_t n = points.size();
    if (n < 3) {
        return triangulate::TOO_FEW_POINTS;
    }
    if (points.front() == points.back()) {
        return triangulate::FIRST_IS_LAST;
    }
    // Indices are 32-bit; outlines come from a byte count.
    ZUN_ASSERT(n <= uint64_t(std::numeric_limits<int32_t>::max()));
    Int128 twiceArea = 0;
    bool narrow = true;
    for (size_t i = 0; i < n; ++i) {
        const PolygonPoint& a = points[i];
        const PolygonPoint& b = points[i + 1 == n ? 0 : i + 1];
        twiceArea += Int128(int64_t(a.x) * b.y) - Int128(int64_t(b.x) * a.y);
        narrow = narrow && a.x >= -NARROW_LIMIT && a.x <= NARROW_LIMIT && a.y >= -NARROW_LIMIT &&
                 a.y <= NARROW_LIMIT;
    }
    if (twiceArea == 0) {
        return triangulate::NO_AREA;
    }
    const bool reverse = twiceArea < 0;
    if (n <= SmallWorkingList<int64_t>::CAPACITY) {
        return narrow ? CutAll<SmallWorkingList<int64_t>>(points, reverse, triangles)
                      : CutAll<SmallWorkingList<Int128>>(points, reverse, triangles);
    }
    return narrow ? CutAll<WorkingList<int64_t>>(points, reverse, triangles)
                  : CutAll<WorkingList<Int128>>(points, reverse, triangles);
}

} // namespace zun::game
