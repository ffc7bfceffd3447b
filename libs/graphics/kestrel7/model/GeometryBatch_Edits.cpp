// Colour and tile data, geometric edits, welding and bounds of a geometry
// batch. All of them run on the model's build worker before the batch is
// packed; each geometric edit marks the batch dirty so that the model
// refreshes its bounds.

#include "libs/graphics/kestrel7/model/GeometryBatch.h"

#include "libs/math/colour/ColourUtils.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/SmallContainers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zun::graphics {

namespace {

// The negation of a signed byte that stays a byte (-128 gives 127).
int8_t NegateGeometryByte(int8_t value)
{
    return value == -128 ? int8_t{127} : static_cast<int8_t>(-value);
}

// A unit component times 127, toward zero, within a signed byte.
int8_t GeometryUnitToByte(float value)
{
    if (!(value == value)) {
        return 0;
    }
    return static_cast<int8_t>(std::clamp(std::trunc(value * 127.0f), -128.0f, 127.0f));
}

// Gives each of the first `vertexCount` vertices that is not part of a flat
// triangle (three equal normals, by the LOD-0 `indices`) the unit normal
// that `weldedOf(v)` names, when that holds more than one vertex and is not
// zero.
template <class WeldedOf>
void WeldVertices(std::span<GeometryBatch::VertexRecord> vertices, std::span<const uint16_t> indices,
                  size_t vertexCount, WeldedOf&& weldedOf)
{
    vmk::vector<uint8_t> flat(vertices.size(), 0);
    const auto sameNormal = [vertices](uint16_t a, uint16_t b) {
        const int8_t* na = vertices[a].normal;
        const int8_t* nb = vertices[b].normal;
        return na[0] == nb[0] && na[1] == nb[1] && na[2] == nb[2];
    };
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        if (sameNormal(indices[t], indices[t + 1]) && sameNormal(indices[t], indices[t + 2])) {
            flat[indices[t]] = flat[indices[t + 1]] = flat[indices[t + 2]] = 1;
        }
    }
    for (size_t v = 0; v < vertexCount; ++v) {
        if (flat[v] != 0) {
            continue;
        }
        const WeldedNormal* welded = weldedOf(v);
        if (welded == nullptr || welded->count <= 1 || (welded->x == 0.0f && welded->y == 0.0f && welded->z == 0.0f)) {
            continue;
        }
        int8_t* normal = vertices[v].normal;
        normal[0] = GeometryUnitToByte(welded->x);
        normal[1] = GeometryUnitToByte(welded->y);
        normal[2] = GeometryUnitToByte(welded->z);
    }
}

struct GeometryRotation {
    float x, y, z, w;

    // p + 2w (q x p) + 2 q x (q x p).
    void Apply(float& px, float& py, float& pz) const
    {
        const float cx = y * pz - z * py;
        const float cy = z * px - x * pz;
        const float cz = x * py - y * px;
        const float ccx = y * cz - z * cy;
        const float ccy = z * cx - x * cz;
        const float ccz = x * cy - y * cx;
        px += 2.0f * w * cx + 2.0f * ccx;
        py += 2.0f * w * cy + 2.0f * ccy;
        pz += 2.0f * w * cz + 2.0f * ccz;
    }

    void ApplyToBytes(int8_t* v) const
    {
        constexpr float BYTE_TO_UNIT = 0.007874016f;
        float px = v[0] * BYTE_TO_UNIT;
        float py = v[1] * BYTE_TO_UNIT;
        float pz = v[2] * BYTE_TO_UNIT;
        Apply(px, py, pz);
        v[0] = GeometryUnitToByte(px);
        v[1] = GeometryUnitToByte(py);
        v[2] = GeometryUnitToByte(pz);
    }
};

// (x, z) by a quarter turn about the vertical axis.
template <class T, class Negate>
void GeometryQuarterTurn(T& x, T& z, int32_t turns, Negate negate)
{
    const T ox = x;
    const T oz = z;
    switch (turns) {
    case 1:
        x = oz;
        z = negate(ox);
        break;
    case 2:
        x = negate(ox);
        z = negate(oz);
        break;
    case 3:
        x = negate(oz);
        z = ox;
        break;
    default:
        break;
    }
}

[[maybe_unused]] uint8_t GeometryTileOf(float coordinate, int32_t tileOffset, int32_t firstTile, int32_t size)
{
    const double tile = std::floor((static_cast<double>(coordinate) + 512.0 * tileOffset) / 512.0);
    // A position that is not a number (a placement's transform from
    // content can make one) would pass both clamps and convert to an
    // integer undefined: it takes the window's first tile.
    if (std::isnan(tile))
        return static_cast<uint8_t>(std::min(firstTile, 63));
    const double clamped = std::clamp(tile, static_cast<double>(firstTile), static_cast<double>(firstTile + size - 1));
    return static_cast<uint8_t>(std::min(clamped, 63.0));
}

} // namespace

void GeometryBatch::ApplyColours(uint32_t firstIndex, uint32_t endIndex, int32_t lightness, int32_t amount,
                                 int32_t brightness)
{
    const auto& indices = m_vertexIndexBuffers[0];
    ZUN_ASSERT(!m_vertexDataBuffer.empty());
    endIndex = std::min<uint32_t>(endIndex, static_cast<uint32_t>(indices.size()));
    for (uint32_t i = firstIndex; i < endIndex; ++i) {
        const uint32_t face = i / 3;
        const uint16_t hsl = face < m_faceColours.size() ? m_faceColours[face] : NO_COLOUR;
        const uint32_t raw = ColourUtils::HSLToRGB(hsl);
        const uint32_t tinted = ColourUtils::TintRGB(raw, lightness, amount, brightness);
        VertexRecord& vertex = m_vertexDataBuffer[indices[i]];
        vertex.colour[0] = static_cast<uint8_t>(tinted >> 16);
        vertex.colour[1] = static_cast<uint8_t>(tinted >> 8);
        vertex.colour[2] = static_cast<uint8_t>(tinted);
        vertex.alpha = face < m_faceAlphas.size() ? m_faceAlphas[face] : 255;
        vertex.untintedColour[0] = static_cast<uint8_t>(raw >> 16);
        vertex.untintedColour[1] = static_cast<uint8_t>(raw >> 8);
        vertex.untintedColour[2] = static_cast<uint8_t>(raw);
    }
}

void GeometryBatch::SetTilePositions(uint32_t firstIndex, uint32_t endIndex, uint8_t level, int32_t tileOffsetX,
                                     int32_t tileOffsetZ, uint8_t firstTileX, uint8_t firstTileZ, uint16_t windowSize)
{
    const auto& indices = m_vertexIndexBuffers[0];
    ZUN_ASSERT(!m_vertexDataBuffer.empty() && !m_vertexDataBufferPos.empty());
    // A window of width or height 0 would put the upper clamp below the
    // lower one.
    const int32_t width = std::max(windowSize & 0xFF, 1);
    const int32_t height = std::max(windowSize >> 8, 1);
    endIndex = std::min<uint32_t>(endIndex, static_cast<uint32_t>(indices.size()));
    // A vertex's tiles follow from its position alone, and most vertices
    // are named by several triangles: each is worked out once (the index
    // pass spent about two of every three tile computations on repeats).
    // The marks of most batches fit on the stack: a heap block per call cost
    // about 500 instructions once a worker's buckets were full of the
    // blocks its models keep, a tenth of the tile pass.
    const size_t vertexCount = m_vertexDataBuffer.size();
    vmk::small_vector<uint8_t, 4096> done(vertexCount, boost::container::default_init);
    std::memset(done.data(), 0, vertexCount);
    // Plain pointers: a byte store may alias anything, so through the
    // vectors every mark reloaded their bounds (a third of the index pass).
    uint8_t* const pDone = done.data();
    const uint16_t* const pIndices = indices.data();
    const PositionRecord* const pPositions = m_vertexDataBufferPos.data();
    VertexRecord* const pVertices = m_vertexDataBuffer.data();
#if defined(__SSE2__)
    // Two tiles a vertex took about 80 instructions one at a time, a fifth
    // of the combined-location worker.
    const __m128d offsets = _mm_setr_pd(512.0 * tileOffsetX, 512.0 * tileOffsetZ);
    const __m128d inverseTile = _mm_set1_pd(1.0 / 512.0);
    const __m128d lows = _mm_setr_pd(double(firstTileX), double(firstTileZ));
    const __m128d highs = _mm_setr_pd(double(std::min(firstTileX + width - 1, 63)),
                                      double(std::min(firstTileZ + height - 1, 63)));
#endif
    for (uint32_t i = firstIndex; i < endIndex; ++i) {
        const uint16_t index = pIndices[i];
        if (index < vertexCount) {
            if (pDone[index] != 0)
                continue;
            pDone[index] = 1;
        }
        const PositionRecord& position = pPositions[index];
        VertexRecord& vertex = pVertices[index];
        vertex.level = level;
#if defined(__SSE2__)
        // x and z side by side, with GeometryTileOf's arithmetic: the sum
        // in double, over 512 (exact as a product), then clamped to the
        // window before rounding down. Both bounds are whole and not
        // negative, so the clamped value truncates to what its floor would
        // clamp to; maxpd gives the lower bound for a value that is not a
        // number, as GeometryTileOf does.
        const __m128d tile = _mm_mul_pd(
            _mm_add_pd(_mm_cvtps_pd(_mm_setr_ps(position.x, position.z, 0.0f, 0.0f)), offsets), inverseTile);
        const __m128i tiles = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(tile, lows), highs));
        vertex.tileX = static_cast<uint8_t>(_mm_cvtsi128_si32(tiles));
        vertex.tileZ = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_srli_si128(tiles, 4)));
#else
        vertex.tileX = GeometryTileOf(position.x, tileOffsetX, firstTileX, width);
        vertex.tileZ = GeometryTileOf(position.z, tileOffsetZ, firstTileZ, height);
#endif
    }
}

void GeometryBatch::WeldNormals(const ModelNormalTable& table)
{
    ZUN_ASSERT(!m_vertexDataBuffer.empty() && !m_vertexDataBufferPos.empty());
    const size_t vertexCount = std::min(m_vertexDataBufferPos.size(), m_vertexDataBuffer.size());
    WeldVertices(m_vertexDataBuffer, m_vertexIndexBuffers[0], vertexCount, [&](size_t v) {
        const PositionRecord& position = m_vertexDataBufferPos[v];
        return table.Find(position.x, position.y, position.z);
    });
}

void GeometryBatch::WeldNormals(std::span<const WeldedNormal* const> perVertex)
{
    ZUN_ASSERT(!m_vertexDataBuffer.empty() && !m_vertexDataBufferPos.empty());
    const size_t vertexCount = std::min({m_vertexDataBufferPos.size(), m_vertexDataBuffer.size(), perVertex.size()});
    WeldVertices(m_vertexDataBuffer, m_vertexIndexBuffers[0], vertexCount, [&](size_t v) { return perVertex[v]; });
}

void GeometryBatch::WeldNormals(std::span<const WeldedNormal> sums, std::span<const uint32_t> entryOfVertex)
{
    ZUN_ASSERT(!m_vertexDataBuffer.empty() && !m_vertexDataBufferPos.empty());
    const size_t vertexCount =
        std::min({m_vertexDataBufferPos.size(), m_vertexDataBuffer.size(), entryOfVertex.size()});
    WeldVertices(m_vertexDataBuffer, m_vertexIndexBuffers[0], vertexCount, [&](size_t v) {
        const uint32_t entry = entryOfVertex[v];
        return entry < sums.size() ? &sums[entry] : nullptr;
    });
}

uint32_t GeometryBatch::ShareBones(ModelBoneTable& table)
{
    ZUN_ASSERT(!m_vertexDataBufferPos.empty());
    std::array<uint16_t, 256> reverse;
    reverse.fill(NO_ID);
    for (const IdMapEntry& entry : m_boneIDMap) {
        reverse[entry.local & 0xFF] = entry.id;
    }
    uint32_t unplaced = 0;
    bool changed = false;
    for (PositionRecord& position : m_vertexDataBufferPos) {
        const uint16_t own = position.bone == 0 ? NO_ID : reverse[position.bone];
        const auto [shared, inserted] = table.Insert(position.x, position.y, position.z, own);
        if (inserted) {
            continue;
        }
        int32_t local = LocalBone(*shared);
        if (local < 0) {
            // No room for another bone id: the vertex stays unskinned rather
            // than taking a bone that is not its own.
            local = 0;
            ++unplaced;
        } else if (*shared != NO_ID) {
            reverse[local] = *shared;
        }
        if (position.bone != local) {
            position.bone = static_cast<uint8_t>(local);
            changed = true;
        }
    }
    if (changed && !m_boneVertexLists.empty()) {
        RebuildBoneVertexLists();
    }
    return unplaced;
}

void GeometryBatch::TransformByMatrix(const Matrix4x4& matrix)
{
    ZUN_ASSERT(!m_vertexDataBufferPos.empty());
    for (PositionRecord& position : m_vertexDataBufferPos) {
        const Vector4 moved = matrix.TransformPoint({position.x, position.y, position.z});
        position.x = moved.x;
        position.y = moved.y;
        position.z = moved.z;
    }
    m_dirty = 1;
}

void GeometryBatch::Translate(const Vector3& offset)
{
    ZUN_ASSERT(!m_vertexDataBufferPos.empty());
    for (PositionRecord& position : m_vertexDataBufferPos) {
        position.x += offset.x;
        position.y += offset.y;
        position.z += offset.z;
    }
    m_dirty = 1;
}

void GeometryBatch::RotateByQuaternion(const Quaternion& rotation, bool rotateNormals)
{
    ZUN_ASSERT(!m_vertexDataBufferPos.empty());
    const GeometryRotation q{rotation.x, rotation.y, rotation.z, rotation.w};
    for (PositionRecord& position : m_vertexDataBufferPos) {
        q.Apply(position.x, position.y, position.z);
    }
    if (rotateNormals) {
        for (VertexRecord& vertex : m_vertexDataBuffer) {
            q.ApplyToBytes(vertex.normal);
            q.ApplyToBytes(vertex.tangent);
        }
    }
    m_dirty = 1;
}

void GeometryBatch::RotateQuarterTurns(int32_t turns, bool rotateNormals)
{
    ZUN_ASSERT(!m_vertexDataBufferPos.empty());
    turns &= 3;
    if (turns == 0) {
        return;
    }
    // One loop per turn, so that the turn is known inside it and the
    // negations are inlined (a switch and a call through a function pointer
    // per vertex were 8% of the combined-location worker).
    const auto turnAll = [this, rotateNormals](auto turnConstant) {
        constexpr int32_t TURNS = decltype(turnConstant)::value;
        const auto negateFloat = [](float value) { return -value; };
        const auto negateByte = [](int8_t value) { return NegateGeometryByte(value); };
        for (PositionRecord& position : m_vertexDataBufferPos) {
            GeometryQuarterTurn(position.x, position.z, TURNS, negateFloat);
        }
        if (rotateNormals) {
            for (VertexRecord& vertex : m_vertexDataBuffer) {
                GeometryQuarterTurn(vertex.normal[0], vertex.normal[2], TURNS, negateByte);
                GeometryQuarterTurn(vertex.tangent[0], vertex.tangent[2], TURNS, negateByte);
            }
        }
    };
    if (turns == 1) {
        turnAll(std::integral_constant<int32_t, 1>{});
    } else if (turns == 2) {
        turnAll(std::integral_constant<int32_t, 2>{});
    } else {
        turnAll(std::integral_constant<int32_t, 3>{});
    }
    m_dirty = 1;
}

void GeometryBatch::Mirror()
{
    ZUN_ASSERT(!m_vertexDataBuffer.empty());
    ZUN_ASSERT(!m_vertexDataBufferPos.empty());
    for (auto& list : m_vertexIndexBuffers) {
        for (size_t t = 0; t + 2 < list.size(); t += 3) {
            std::swap(list[t + 1], list[t + 2]);
        }
    }
    for (PositionRecord& position : m_vertexDataBufferPos) {
        position.z = -position.z;
    }
    for (VertexRecord& vertex : m_vertexDataBuffer) {
        vertex.normal[2] = NegateGeometryByte(vertex.normal[2]);
        vertex.tangent[2] = NegateGeometryByte(vertex.tangent[2]);
        vertex.tangent[3] = vertex.tangent[3] == 127 ? int8_t{-128} : int8_t{127};
    }
    m_dirty = 1;
}

void GeometryBatch::Recolour(std::span<const uint16_t> sourceColours, std::span<const uint16_t> targetColours)
{
    const size_t pairs = std::min(sourceColours.size(), targetColours.size());
    for (size_t i = 0; i < pairs; ++i) {
        std::replace(m_faceColours.begin(), m_faceColours.end(), sourceColours[i], targetColours[i]);
    }
}

void GeometryBatch::CalculateBounds()
{
    m_aabb.Reset();
    if (!m_vertexDataBufferPos.empty()) {
        // AddPoint's own steps, in the same order, on values kept in
        // registers (a call per vertex was most of the merge job's bounds).
        float minimum[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
        float maximum[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (const PositionRecord& position : m_vertexDataBufferPos) {
            minimum[0] = std::min(minimum[0], position.x);
            minimum[1] = std::min(minimum[1], position.y);
            minimum[2] = std::min(minimum[2], position.z);
            maximum[0] = std::max(maximum[0], position.x);
            maximum[1] = std::max(maximum[1], position.y);
            maximum[2] = std::max(maximum[2], position.z);
        }
        m_aabb = AABB(Vector3(minimum[0], minimum[1], minimum[2]), Vector3(maximum[0], maximum[1], maximum[2]));
        return;
    }
    for (const PackedPosition& packed : m_vertexDataBufferPosLP) {
        m_aabb.AddPoint({packed.x * m_dequantisationScale, packed.y * m_dequantisationScale,
                         packed.z * m_dequantisationScale});
    }
}

} // namespace zun::graphics
