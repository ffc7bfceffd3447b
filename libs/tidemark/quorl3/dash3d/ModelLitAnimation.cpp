// Applying frame and skeletal animations to a lit model (a scratch copy
// made for this frame; never a cached model).

#include "libs/math/Matrix4x4.h"
#include "libs/tidemark/quorl3/dash3d/AnimFrameGroup.h"
#include "libs/tidemark/quorl3/dash3d/ModelGeometry.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/dash3d/SkeletalAnim.h"
#include "libs/tidemark/quorl3/dash3d/Skeleton.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zun::tidemark {

namespace {

// The origin that rotations and scales turn about; set by origin
// transforms, reset at the start of every frame application.
int32_t g_animOriginX = 0;
int32_t g_animOriginY = 0;
int32_t g_animOriginZ = 0;

bool g_warnedFrameOutsideGroup = false;

void ResetAnimOrigin()
{
    g_animOriginX = 0;
    g_animOriginY = 0;
    g_animOriginZ = 0;
}

// The frame `frame` of the group, or null (warned once) when the group has
// no such frame.
const AnimFrame* FrameOf(const AnimFrameGroup& group, int32_t frame)
{
    if (frame < 0 || uint64_t(frame) >= group.m_frames.size()) {
        if (!g_warnedFrameOutsideGroup) {
            g_warnedFrameOutsideGroup = true;
            g_modelWarnings.Warn("frame %d asked of animation group %d, which has %d frames", frame, group.m_id,
                                 int32_t(group.m_frames.size()));
        }
        return nullptr;
    }
    return &group.m_frames[frame];
}

// Stores a moved vertex, each coordinate limited to the model's range as
// StoreCoordinate limits it. The usual case, all three well inside, is
// told by one test: each x + LIMIT below 2 LIMIT (a power of two); the
// rest, the bounds themselves included, take the clamps.
inline void StoreVertex(int32_t* pX, int32_t* pY, int32_t* pZ, int32_t v, int64_t x, int64_t y, int64_t z)
{
    constexpr int64_t LIMIT = MODEL_COORDINATE_LIMIT;
    static_assert((LIMIT & (LIMIT - 1)) == 0, "the range test takes a power of two");
    if (((uint64_t(x + LIMIT) | uint64_t(y + LIMIT) | uint64_t(z + LIMIT)) & ~uint64_t(2 * LIMIT - 1)) == 0) {
        pX[v] = int32_t(x);
        pY[v] = int32_t(y);
        pZ[v] = int32_t(z);
    } else {
        pX[v] = StoreCoordinate(x);
        pY[v] = StoreCoordinate(y);
        pZ[v] = StoreCoordinate(z);
    }
}

// The per-vertex loops of the frame transforms, over one label's vertex
// list [pV, pEnd). The coordinate arrays are never the lists themselves,
// so the stores need not be read back; every argument is a local of the
// loop.

void TranslateList(int32_t* __restrict pX, int32_t* __restrict pY, int32_t* __restrict pZ,
                   const int32_t* __restrict pV, const int32_t* pEnd, int64_t a, int64_t b, int64_t c)
{
    for (; pV != pEnd; ++pV) {
        const int32_t v = *pV;
        StoreVertex(pX, pY, pZ, v, pX[v] + a, pY[v] + b, pZ[v] + c);
    }
}

// A scale's factors (128ths) and origin.
struct Scaling {
    int64_t x;
    int64_t y;
    int64_t z;
    int64_t originX;
    int64_t originY;
    int64_t originZ;
};

void ScaleList(int32_t* __restrict pX, int32_t* __restrict pY, int32_t* __restrict pZ,
               const int32_t* __restrict pV, const int32_t* pEnd, const Scaling& scaling)
{
    const Scaling s = scaling;
    for (; pV != pEnd; ++pV) {
        const int32_t v = *pV;
        StoreVertex(pX, pY, pZ, v, (pX[v] - s.originX) * s.x / 128 + s.originX,
                    (pY[v] - s.originY) * s.y / 128 + s.originY, (pZ[v] - s.originZ) * s.z / 128 + s.originZ);
    }
}

// One turn of a rotation: its table entries in the form TurnPairBy takes.
struct TurnBy {
    int64_t cos;
    int64_t sinMinusCos;
    int64_t cosPlusSin;
};

TurnBy TurnByEntries(int64_t sin, int64_t cos)
{
    return {cos, sin - cos, cos + sin};
}

// Turns (u, v) by the table entries sin and cos: u' = (v sin + u cos) >> 16,
// v' = (v cos - u sin) >> 16, with three products instead of four (the
// multiplier is the rotation's busy unit): with k = cos (u + v), v sin +
// u cos is k + v (sin - cos) and v cos - u sin is k - u (cos + sin), the
// same integers, shifted alike.
inline void TurnPairBy(int64_t& u, int64_t& v, const TurnBy& turn)
{
    const int64_t k = turn.cos * (u + v);
    const int64_t turnedU = (k + v * turn.sinMinusCos) >> 16;
    v = (k - u * turn.cosPlusSin) >> 16;
    u = turnedU;
}

// A rotation's turns about z (roll), x (pitch) and y (yaw), and its origin.
struct Turn {
    TurnBy roll;
    TurnBy pitch;
    TurnBy yaw;
    int64_t originX;
    int64_t originY;
    int64_t originZ;
};

// The rotation with its turns in that order; a loop per set of turns, so
// that none tests its angles per vertex. The pitch turns (z, y) as the
// others turn (x, y) and (x, z).
template <bool ROLL, bool PITCH, bool YAW>
void TurnList(int32_t* __restrict pX, int32_t* __restrict pY, int32_t* __restrict pZ,
              const int32_t* __restrict pV, const int32_t* pEnd, const Turn& turn)
{
    const Turn t = turn;
    for (; pV != pEnd; ++pV) {
        const int32_t v = *pV;
        int64_t x = int64_t(pX[v]) - t.originX;
        int64_t y = int64_t(pY[v]) - t.originY;
        int64_t z = int64_t(pZ[v]) - t.originZ;
        if constexpr (ROLL) {
            TurnPairBy(x, y, t.roll);
        }
        if constexpr (PITCH) {
            TurnPairBy(z, y, t.pitch);
        }
        if constexpr (YAW) {
            TurnPairBy(x, z, t.yaw);
        }
        StoreVertex(pX, pY, pZ, v, x + t.originX, y + t.originY, z + t.originZ);
    }
}

using TurnListFn = void (*)(int32_t*, int32_t*, int32_t*, const int32_t*, const int32_t*, const Turn&);

// By the turns a rotation makes: bit 0 roll, bit 1 pitch, bit 2 yaw.
constexpr TurnListFn TURN_LISTS[8] = {
    TurnList<false, false, false>, TurnList<true, false, false>, TurnList<false, true, false>,
    TurnList<true, true, false>,   TurnList<false, false, true>, TurnList<true, false, true>,
    TurnList<false, true, true>,   TurnList<true, true, true>,
};

#if defined(__x86_64__)
// The wide loops: four listed vertices at a time, on processors with AVX2.
#define ZUN_WIDE __attribute__((target("avx2")))

struct WideTurn {
    __m256i cos;
    __m256i sinMinusCos;
    __m256i cosPlusSin;
};

ZUN_WIDE inline WideTurn Spread(const TurnBy& turn)
{
    return {_mm256_set1_epi64x(turn.cos), _mm256_set1_epi64x(turn.sinMinusCos), _mm256_set1_epi64x(turn.cosPlusSin)};
}

ZUN_WIDE inline void TurnPairWide(__m256i& u, __m256i& v, const WideTurn& turn)
{
    const __m256i k = _mm256_mul_epi32(turn.cos, _mm256_add_epi64(u, v));
    const __m256i turnedU = _mm256_srli_epi64(_mm256_add_epi64(k, _mm256_mul_epi32(v, turn.sinMinusCos)), 16);
    v = _mm256_srli_epi64(_mm256_sub_epi64(k, _mm256_mul_epi32(u, turn.cosPlusSin)), 16);
    u = turnedU;
}

// How four listed vertices can move together: not at all (not in
// ascending order: one listed twice, or an order the plain loop must keep),
// from scattered places, or as one run of consecutive vertices (the usual
// case: decoders number a label's vertices together), loaded and stored
// whole.
enum class Chunk { PLAIN, SCATTERED, RUN };

inline Chunk ChunkOf(const int32_t* pV)
{
    if (!(pV[0] < pV[1] && pV[1] < pV[2] && pV[2] < pV[3])) {
        return Chunk::PLAIN;
    }
    return int64_t(pV[3]) - pV[0] == 3 ? Chunk::RUN : Chunk::SCATTERED;
}

ZUN_WIDE inline __m128i LoadLanes(const int32_t* pCoordinates, const int32_t* pV, Chunk chunk)
{
    if (chunk == Chunk::RUN) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pCoordinates + pV[0]));
    }
    return _mm_i32gather_epi32(pCoordinates, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pV)), 4);
}

// Four coordinates limited to the model's range, stored at the four listed
// vertices.
ZUN_WIDE inline void StoreLanes(int32_t* pCoordinates, __m128i value, const int32_t* pV, Chunk chunk)
{
    const __m128i limited = _mm_min_epi32(_mm_max_epi32(value, _mm_set1_epi32(-int32_t(MODEL_COORDINATE_LIMIT))),
                                          _mm_set1_epi32(int32_t(MODEL_COORDINATE_LIMIT)));
    if (chunk == Chunk::RUN) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pCoordinates + pV[0]), limited);
        return;
    }
    pCoordinates[pV[0]] = _mm_cvtsi128_si32(limited);
    pCoordinates[pV[1]] = _mm_extract_epi32(limited, 1);
    pCoordinates[pV[2]] = _mm_extract_epi32(limited, 2);
    pCoordinates[pV[3]] = _mm_extract_epi32(limited, 3);
}

// The low 32 bits of each 64-bit lane.
ZUN_WIDE inline __m128i LowHalves(__m256i value)
{
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(value, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// Whether each coordinate of four vertices is within the model's range.
ZUN_WIDE inline bool InRange(__m128i x, __m128i y, __m128i z)
{
    const __m128i upper = _mm_set1_epi32(int32_t(MODEL_COORDINATE_LIMIT));
    const __m128i lower = _mm_set1_epi32(-int32_t(MODEL_COORDINATE_LIMIT));
    __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(x, upper), _mm_cmplt_epi32(x, lower));
    outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi32(y, upper), _mm_cmplt_epi32(y, lower)));
    outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi32(z, upper), _mm_cmplt_epi32(z, lower)));
    return _mm_testz_si128(outside, outside) != 0;
}

// The rotation in 64-bit lanes. Exact as the plain loop is: every value
// fits 32 bits (coordinates and origins within +-2^20, so a turned offset
// stays within 2^25), the products are full 32 x 32 -> 64-bit ones, and a
// logical shift leaves the low 32 bits of the arithmetic one, the only
// bits the next product, the origin's sum and the narrowing read. A turn
// by angle 0 (sin 0, cos 65536) gives back its pair. Four vertices that
// cannot move together take the plain loop, which moves them one by one.
// Returns where it stopped: fewer than four vertices before pEnd (so do
// the other wide loops).
ZUN_WIDE const int32_t* TurnListWide(int32_t* pX, int32_t* pY, int32_t* pZ, const int32_t* pV,
                                     const int32_t* pEnd, const Turn& t, TurnListFn plain)
{
    const WideTurn roll = Spread(t.roll);
    const WideTurn pitch = Spread(t.pitch);
    const WideTurn yaw = Spread(t.yaw);
    const __m256i originX = _mm256_set1_epi64x(t.originX);
    const __m256i originY = _mm256_set1_epi64x(t.originY);
    const __m256i originZ = _mm256_set1_epi64x(t.originZ);
    for (; pEnd - pV >= 4; pV += 4) {
        const Chunk chunk = ChunkOf(pV);
        if (chunk == Chunk::PLAIN) {
            plain(pX, pY, pZ, pV, pV + 4, t);
            continue;
        }
        const __m128i x32 = LoadLanes(pX, pV, chunk);
        const __m128i y32 = LoadLanes(pY, pV, chunk);
        const __m128i z32 = LoadLanes(pZ, pV, chunk);
        if (!InRange(x32, y32, z32)) {
            plain(pX, pY, pZ, pV, pV + 4, t);
            continue;
        }
        __m256i x = _mm256_sub_epi64(_mm256_cvtepi32_epi64(x32), originX);
        __m256i y = _mm256_sub_epi64(_mm256_cvtepi32_epi64(y32), originY);
        __m256i z = _mm256_sub_epi64(_mm256_cvtepi32_epi64(z32), originZ);
        TurnPairWide(x, y, roll);
        TurnPairWide(z, y, pitch);
        TurnPairWide(x, z, yaw);
        StoreLanes(pX, LowHalves(_mm256_add_epi64(x, originX)), pV, chunk);
        StoreLanes(pY, LowHalves(_mm256_add_epi64(y, originY)), pV, chunk);
        StoreLanes(pZ, LowHalves(_mm256_add_epi64(z, originZ)), pV, chunk);
    }
    return pV;
}

// The move four vertices at a time, in 32-bit lanes: the arguments within
// the model's range (the caller's test) and the coordinates too (each
// chunk's), no sum leaves 32 bits.
ZUN_WIDE const int32_t* TranslateListWide(int32_t* pX, int32_t* pY, int32_t* pZ, const int32_t* pV,
                                          const int32_t* pEnd, int32_t a, int32_t b, int32_t c)
{
    const __m128i moveX = _mm_set1_epi32(a);
    const __m128i moveY = _mm_set1_epi32(b);
    const __m128i moveZ = _mm_set1_epi32(c);
    for (; pEnd - pV >= 4; pV += 4) {
        const Chunk chunk = ChunkOf(pV);
        const __m128i x = chunk == Chunk::PLAIN ? __m128i() : LoadLanes(pX, pV, chunk);
        const __m128i y = chunk == Chunk::PLAIN ? __m128i() : LoadLanes(pY, pV, chunk);
        const __m128i z = chunk == Chunk::PLAIN ? __m128i() : LoadLanes(pZ, pV, chunk);
        if (chunk == Chunk::PLAIN || !InRange(x, y, z)) {
            TranslateList(pX, pY, pZ, pV, pV + 4, a, b, c);
            continue;
        }
        StoreLanes(pX, _mm_add_epi32(x, moveX), pV, chunk);
        StoreLanes(pY, _mm_add_epi32(y, moveY), pV, chunk);
        StoreLanes(pZ, _mm_add_epi32(z, moveZ), pV, chunk);
    }
    return pV;
}

// Adds the coordinates of the listed vertices, four at a time, to sums;
// any order and repeats alike (the sums are exact).
ZUN_WIDE const int32_t* SumListWide(const int32_t* pX, const int32_t* pY, const int32_t* pZ, const int32_t* pV,
                                    const int32_t* pEnd, int64_t (&sums)[3])
{
    __m256i sumX = _mm256_setzero_si256();
    __m256i sumY = _mm256_setzero_si256();
    __m256i sumZ = _mm256_setzero_si256();
    for (; pEnd - pV >= 4; pV += 4) {
        const Chunk chunk = ChunkOf(pV) == Chunk::RUN ? Chunk::RUN : Chunk::SCATTERED;
        sumX = _mm256_add_epi64(sumX, _mm256_cvtepi32_epi64(LoadLanes(pX, pV, chunk)));
        sumY = _mm256_add_epi64(sumY, _mm256_cvtepi32_epi64(LoadLanes(pY, pV, chunk)));
        sumZ = _mm256_add_epi64(sumZ, _mm256_cvtepi32_epi64(LoadLanes(pZ, pV, chunk)));
    }
    alignas(32) int64_t lanes[3][4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), sumX);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), sumY);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[2]), sumZ);
    for (int32_t k = 0; k < 3; ++k) {
        sums[k] += lanes[k][0] + lanes[k][1] + lanes[k][2] + lanes[k][3];
    }
    return pV;
}

#undef ZUN_WIDE

bool HasWideLoops()
{
    static const bool s_has = __builtin_cpu_supports("avx2") != 0;
    return s_has;
}
#else
const int32_t* TurnListWide(int32_t*, int32_t*, int32_t*, const int32_t* pV, const int32_t*, const Turn&,
                            TurnListFn)
{
    return pV;
}

const int32_t* TranslateListWide(int32_t*, int32_t*, int32_t*, const int32_t* pV, const int32_t*, int32_t,
                                 int32_t, int32_t)
{
    return pV;
}

const int32_t* SumListWide(const int32_t*, const int32_t*, const int32_t*, const int32_t* pV, const int32_t*,
                           int64_t (&)[3])
{
    return pV;
}

bool HasWideLoops()
{
    return false;
}
#endif

bool g_wideLoopsAllowed = true;

// Calls visit(first, end) with the vertex list of each label that names a
// group.
template <class Visit>
inline void ForEachList(const ModelLit::IntArrayList& groups, std::span<const int32_t> labels, Visit&& visit)
{
    const uint64_t count = groups.size();
    for (const int32_t label : labels) {
        if (label < 0 || uint64_t(label) >= count) {
            continue;
        }
        const ModelLit::IntArray& list = groups[label];
        visit(list.data(), list.data() + list.size());
    }
}

// Which entries of a frame one application applies, asked in entry order:
// all of them, or under a mask (ascending transform indices) those in it
// (flag set) or not in it (flag clear), origins always.
class FramePass {
public:
    FramePass(const AnimFrame& frame, std::span<const int32_t> mask, bool masked, bool flag)
        : m_frame(frame), m_base(*frame.m_base), m_mask(mask), m_masked(masked), m_flag(flag)
    {
    }

    // The kind of transform entry `e` applies, or -1 when it applies none.
    int32_t KindOf(int32_t e)
    {
        const int32_t t = m_frame.m_transforms[e];
        if (t < 0 || uint64_t(t) >= m_base.m_types.size() || uint64_t(t) >= m_base.m_labels.size()) {
            return -1;
        }
        const int32_t kind = m_base.m_types[uint64_t(t)];
        if (!m_masked) {
            return kind;
        }
        while (m_cursor < m_mask.size() && t > m_mask[m_cursor]) {
            ++m_cursor;
        }
        // A cursor past the mask's end counts as not in the mask.
        const bool inMask = m_cursor < m_mask.size() && m_mask[m_cursor] == t;
        return kind == AnimBase::ORIGIN || inMask == m_flag ? kind : -1;
    }

    // Whether the origin that entry `e` sets is used: a rotation or scale
    // applies after it before the next origin. An unused origin is not
    // worked out (nothing else reads it: every application starts from
    // the zero origin).
    bool OriginUsedAfter(int32_t e) const
    {
        FramePass ahead = *this;
        for (int32_t next = e + 1; next < m_frame.m_count; ++next) {
            const int32_t kind = ahead.KindOf(next);
            if (kind == AnimBase::ORIGIN) {
                return false;
            }
            if (kind == AnimBase::ROTATE || kind == AnimBase::SCALE) {
                return true;
            }
        }
        return false;
    }

    const AnimBase& Base() const { return m_base; }

private:
    const AnimFrame& m_frame;
    const AnimBase& m_base;
    std::span<const int32_t> m_mask;
    bool m_masked;
    bool m_flag;
    uint64_t m_cursor = 0;
};

// A skinned coordinate back to model units: truncated, within the cap;
// NaN leaves the coordinate as it was.
inline int32_t SkinnedCoordinate(float value, int32_t previous)
{
    if (std::isnan(value)) {
        return previous;
    }
    constexpr float LIMIT = float(MODEL_COORDINATE_LIMIT);
    return int32_t(std::clamp(value, -LIMIT, LIMIT));
}

} // namespace

void ModelLit::SetWideLoops(bool allowed)
{
    g_wideLoopsAllowed = allowed;
}

void ModelLit::ApplyFrame(const AnimFrameGroup& group, int32_t frame)
{
    if (frame == -1 || !m_vertexLabelGroups) {
        return;
    }
    const AnimFrame* pFrame = FrameOf(group, frame);
    if (pFrame != nullptr && pFrame->m_base) {
        ApplyFramePass(*pFrame, {}, false, false);
    }
    InvalidateCaches();
}

void ModelLit::ApplyFrameMasked(const AnimFrameGroup& group, int32_t frame, std::span<const int32_t> mask,
                                int32_t flag)
{
    if (mask.empty()) {
        ApplyFrame(group, frame);
        return;
    }
    if (!m_vertexLabelGroups) {
        return;
    }
    const AnimFrame* pFrame = FrameOf(group, frame);
    if (pFrame == nullptr || !pFrame->m_base) {
        return;
    }
    ApplyFramePass(*pFrame, mask, true, flag != 0);
}

void ModelLit::ApplyFramePass(const AnimFrame& frame, std::span<const int32_t> mask, bool masked, bool flag)
{
    FramePass pass(frame, mask, masked, flag);
    const AnimBase& base = pass.Base();
    ResetAnimOrigin();
    for (int32_t e = 0; e < frame.m_count; ++e) {
        const int32_t kind = pass.KindOf(e);
        if (kind < 0 || (kind == AnimBase::ORIGIN && !pass.OriginUsedAfter(e))) {
            continue;
        }
        ApplyTransform(kind, base.m_labels[uint64_t(frame.m_transforms[e])], frame.m_argX[e], frame.m_argY[e],
                       frame.m_argZ[e]);
    }
}

void ModelLit::ApplyTransform(int32_t kind, std::span<const int32_t> labels, int32_t a, int32_t b, int32_t c)
{
    if (kind == AnimBase::ALPHA) {
        if (!m_faceLabelGroups || !m_faceAlphas) {
            return;
        }
        const IntArrayList& groups = *m_faceLabelGroups;
        ByteArray& alphas = *m_faceAlphas;
        const int64_t change = int64_t(a) * 8;
        for (const int32_t label : labels) {
            if (label < 0 || uint64_t(label) >= groups.size()) {
                continue;
            }
            for (const int32_t f : groups[label]) {
                if (uint64_t(f) < alphas.size()) {
                    alphas[f] = uint8_t(std::clamp<int64_t>(change + alphas[f], 0, 255));
                }
            }
        }
        return;
    }
    const IntArrayList& groups = *m_vertexLabelGroups;
    int32_t* pX = m_vertexX.data();
    int32_t* pY = m_vertexY.data();
    int32_t* pZ = m_vertexZ.data();
    switch (kind) {
    case AnimBase::ORIGIN: {
        int64_t sums[3] = {};
        int64_t count = 0;
        const bool wide = g_wideLoopsAllowed && HasWideLoops();
        ForEachList(groups, labels, [&](const int32_t* pV, const int32_t* pEnd) {
            count += pEnd - pV;
            if (wide) {
                pV = SumListWide(pX, pY, pZ, pV, pEnd, sums);
            }
            for (; pV != pEnd; ++pV) {
                sums[0] += pX[*pV];
                sums[1] += pY[*pV];
                sums[2] += pZ[*pV];
            }
        });
        const int64_t sumX = sums[0];
        const int64_t sumY = sums[1];
        const int64_t sumZ = sums[2];
        if (count > 0) {
            g_animOriginX = StoreCoordinate(a + sumX / count);
            g_animOriginY = StoreCoordinate(b + sumY / count);
            g_animOriginZ = StoreCoordinate(c + sumZ / count);
        } else {
            g_animOriginX = a;
            g_animOriginY = b;
            g_animOriginZ = c;
        }
        return;
    }
    case AnimBase::TRANSLATE: {
        constexpr int64_t LIMIT = MODEL_COORDINATE_LIMIT;
        const bool wide = g_wideLoopsAllowed && HasWideLoops() && std::abs(int64_t(a)) <= LIMIT &&
                          std::abs(int64_t(b)) <= LIMIT && std::abs(int64_t(c)) <= LIMIT;
        ForEachList(groups, labels, [&](const int32_t* pV, const int32_t* pEnd) {
            if (wide) {
                pV = TranslateListWide(pX, pY, pZ, pV, pEnd, a, b, c);
            }
            TranslateList(pX, pY, pZ, pV, pEnd, a, b, c);
        });
        return;
    }
    case AnimBase::ROTATE: {
        // One argument step is 1/256 of a turn.
        const int32_t roll = (c & 0xFF) * 8;
        const int32_t pitch = (a & 0xFF) * 8;
        const int32_t yaw = (b & 0xFF) * 8;
        const int32_t* pSin = Trig::GetSinTable();
        const int32_t* pCos = Trig::GetCosTable();
        // Each turn u' = (v sin + u cos) >> 16, v' = (v cos - u sin) >> 16.
        const Turn turn = {TurnByEntries(pSin[roll], pCos[roll]),
                           TurnByEntries(pSin[pitch], pCos[pitch]),
                           TurnByEntries(pSin[yaw], pCos[yaw]),
                           g_animOriginX,
                           g_animOriginY,
                           g_animOriginZ};
        const TurnListFn turnList = TURN_LISTS[(roll != 0 ? 1 : 0) | (pitch != 0 ? 2 : 0) | (yaw != 0 ? 4 : 0)];
        // The wide loop needs every value within 32 bits: an origin from
        // an empty group is its arguments as they are.
        constexpr int64_t LIMIT = MODEL_COORDINATE_LIMIT;
        const bool wide = g_wideLoopsAllowed && HasWideLoops() && std::abs(turn.originX) <= LIMIT &&
                          std::abs(turn.originY) <= LIMIT && std::abs(turn.originZ) <= LIMIT;
        ForEachList(groups, labels, [&](const int32_t* pV, const int32_t* pEnd) {
            if (wide) {
                pV = TurnListWide(pX, pY, pZ, pV, pEnd, turn, turnList);
            }
            turnList(pX, pY, pZ, pV, pEnd, turn);
        });
        return;
    }
    case AnimBase::SCALE: {
        const Scaling scaling = {a, b, c, g_animOriginX, g_animOriginY, g_animOriginZ};
        ForEachList(groups, labels,
                    [&](const int32_t* pV, const int32_t* pEnd) { ScaleList(pX, pY, pZ, pV, pEnd, scaling); });
        return;
    }
    default:
        return;
    }
}

void ModelLit::ApplySkeletalAnim(const SkeletalAnim& anim, int32_t frame)
{
    const vmk::shared_ptr<AnimBase>& base = anim.GetBase();
    if (base && base->m_skeleton) {
        base->m_skeleton->ApplyAnim(anim, frame);
        ApplyBonePose(*base->m_skeleton, anim.GetPoseIndex());
    }
    if (anim.HasAlphaTransform()) {
        ApplySkeletalAlpha(anim, frame);
    }
    InvalidateCaches();
}

void ModelLit::ApplySkeletalAnimMasked(const SkeletalAnim& anim, int32_t frame, std::span<const uint8_t> mask,
                                       uint8_t flag)
{
    const vmk::shared_ptr<AnimBase>& base = anim.GetBase();
    if (base && base->m_skeleton) {
        base->m_skeleton->ApplyAnimMasked(anim, frame, mask, flag);
        ApplyBonePose(*base->m_skeleton, anim.GetPoseIndex());
    }
    if (anim.HasAlphaTransform()) {
        ApplySkeletalAlpha(anim, frame);
    }
}

void ModelLit::ApplyBonePose(Skeleton& skeleton, int32_t poseSlot)
{
    if (!m_skinBones || m_vertexCount <= 0) {
        return;
    }
    const IntArrayList& bones = *m_skinBones;
    const IntArrayList* pWeights = m_skinWeights.get();
    const int32_t boneCount = skeleton.GetBoneCount();
    Matrix4x4& vertexMatrix = GetSceneScratch().m_animationMatrices[0];
    const int32_t vertices = int32_t(std::min<uint64_t>(uint64_t(m_vertexCount), bones.size()));
    for (int32_t i = 0; i < vertices; ++i) {
        const IntArray& list = bones[i];
        if (list.empty()) {
            continue;
        }
        const IntArray* pList = pWeights != nullptr && uint64_t(i) < pWeights->size() ? &(*pWeights)[i] : nullptr;
        vertexMatrix = Matrix4x4();
        bool posed = false;
        for (uint64_t j = 0; j < list.size(); ++j) {
            const int32_t id = list[j];
            // A bone the skeleton does not have, or a weight the list lacks,
            // adds nothing.
            if (id < 0 || id >= boneCount || pList == nullptr || j >= pList->size()) {
                continue;
            }
            const Matrix4x4& skin = skeleton.GetBone(id).GetSkinMatrix(poseSlot);
            const float w = float((*pList)[j]) * 0.003921569f;
            // W x T with W = diag(w, w, w, 1): rows 0 to 2 (column-vector
            // sense) scaled, the last row as it is.
            for (int32_t column = 0; column < 4; ++column) {
                vertexMatrix.m[column][0] += w * skin.m[column][0];
                vertexMatrix.m[column][1] += w * skin.m[column][1];
                vertexMatrix.m[column][2] += w * skin.m[column][2];
                vertexMatrix.m[column][3] += skin.m[column][3];
            }
            posed = true;
        }
        // A vertex none of whose bones exist keeps its place rather than
        // collapsing onto the origin.
        if (posed) {
            TransformVertex(i, vertexMatrix);
        }
    }
}

void ModelLit::TransformVertex(int32_t vertex, const Matrix4x4& matrix)
{
    const float px = float(m_vertexX[vertex]);
    const float py = -float(m_vertexY[vertex]);
    const float pz = -float(m_vertexZ[vertex]);
    // Element (row r, column c) of the column-vector matrix is m[c][r].
    const Matrix4x4& m = matrix;
    const float x = m.m[0][0] * px + m.m[1][0] * py + m.m[2][0] * pz + m.m[3][0];
    const float y = m.m[0][1] * px + m.m[1][1] * py + m.m[2][1] * pz + m.m[3][1];
    const float z = m.m[0][2] * px + m.m[1][2] * py + m.m[2][2] * pz + m.m[3][2];
    m_vertexX[vertex] = SkinnedCoordinate(x, m_vertexX[vertex]);
    m_vertexY[vertex] = -SkinnedCoordinate(y, -m_vertexY[vertex]);
    m_vertexZ[vertex] = -SkinnedCoordinate(z, -m_vertexZ[vertex]);
}

void ModelLit::ApplySkeletalAlpha(const SkeletalAnim& anim, int32_t frame)
{
    const vmk::shared_ptr<AnimBase>& pBase = anim.GetBase();
    if (!pBase || !m_faceLabelGroups || !m_faceAlphas) {
        return;
    }
    const AnimBase& base = *pBase;
    const IntArrayList& groups = *m_faceLabelGroups;
    ByteArray& alphas = *m_faceAlphas;
    const uint64_t transforms = std::min(base.m_types.size(), base.m_labels.size());
    for (uint64_t t = 0; t < transforms && t < anim.m_transformCurves.size(); ++t) {
        const SkeletalAnim::CurveSlots& curves = anim.m_transformCurves[t];
        if (base.m_types[t] != AnimBase::ALPHA || curves.empty() || !curves[0]) {
            continue;
        }
        const float change = curves[0]->GetValue(frame) * 255.0f;
        for (const int32_t label : base.m_labels[t]) {
            if (label < 0 || uint64_t(label) >= groups.size()) {
                continue;
            }
            for (const int32_t f : groups[label]) {
                if (uint64_t(f) >= alphas.size()) {
                    continue;
                }
                const float sum = change + float(alphas[f]);
                if (std::isnan(sum)) {
                    continue;
                }
                // Rounded half away from zero, then limited to a byte.
                const float rounded = sum + (sum < 0.0f ? -0.5f : 0.5f);
                alphas[f] = uint8_t(std::clamp(std::trunc(rounded), 0.0f, 255.0f));
            }
        }
    }
}

} // namespace zun::tidemark
