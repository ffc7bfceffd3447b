// Packing a geometry batch to 8-byte positions, uploading it to the GPU and
// releasing what it holds.

#include "libs/graphics/kestrel7/model/GeometryBatch.h"

#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zun::graphics {

namespace {

// Toward zero within the 16-bit range; a position that is not a number
// packs as 0 rather than reaching an undefined conversion.
[[maybe_unused]] int16_t PackGeometryCoordinate(float value)
{
    if (!(value == value)) {
        return 0;
    }
    const float truncated = std::trunc(value);
    return static_cast<int16_t>(std::clamp(truncated, -32768.0f, 32767.0f));
}

// Whether each of `count` indices is below `limit`: one test of the
// largest index (SSE2 compares signed 16-bit lanes, so the top bit is
// flipped to order unsigned values the same way).
bool AllIndicesBelow(const uint16_t* pIndices, size_t count, size_t limit)
{
    if (limit > 0xFFFF) {
        return true;
    }
    uint32_t largest = 0;
    size_t i = 0;
#if defined(__SSE2__)
    if (count >= 8) {
        const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
        __m128i high = flip;
        for (; i + 8 <= count; i += 8) {
            high = _mm_max_epi16(high, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pIndices + i)), flip));
        }
        alignas(16) uint16_t highs[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), _mm_xor_si128(high, flip));
        for (const uint16_t lane : highs) {
            largest = std::max<uint32_t>(largest, lane);
        }
    }
#endif
    for (; i < count; ++i) {
        largest = std::max<uint32_t>(largest, pIndices[i]);
    }
    return count == 0 || largest < limit;
}

VertexElementDesc GeometryElement(int32_t stream, const char* name, uint32_t format, uint8_t normalised, uint32_t usage,
                          uint32_t usageIndex = 0)
{
    VertexElementDesc desc;
    desc.m_Stream = stream;
    desc.m_Name = name;
    desc.m_Format = format;
    desc.m_Normalised = normalised;
    desc.m_UsageSemantic = usage;
    desc.m_UsageIndex = usageIndex;
    return desc;
}

} // namespace

const VertexDeclaration& GeometryBatch::GetVertexDeclaration()
{
    static const VertexDeclaration* const s_declaration = [] {
        const VertexElementDesc elements[] = {
            GeometryElement(0, "aVertexPosition_BoneLabel", SHADER_INPUT_FORMAT_SHORT4, 0, VERTEX_USAGE_POSITION),
            GeometryElement(1, "aTextureUV", SHADER_INPUT_FORMAT_HALF2, 0, VERTEX_USAGE_TEXCOORD),
            GeometryElement(1, "aVertexNormal_BatchFlags", SHADER_INPUT_FORMAT_BYTE4, 1, VERTEX_USAGE_NORMAL),
            GeometryElement(1, "aVertexTangent", SHADER_INPUT_FORMAT_BYTE4, 1, VERTEX_USAGE_NORMAL, 1),
            GeometryElement(1, "aVertexColour", SHADER_INPUT_FORMAT_UBYTE4, 1, VERTEX_USAGE_COLOUR),
            GeometryElement(1, "aVertexColourUnwhitenedRGB_TilePositionLevel", SHADER_INPUT_FORMAT_UBYTE4, 1,
                    VERTEX_USAGE_COLOUR, 1),
            GeometryElement(1, "aMaterialSettingsSlotXY_TilePositionXZ", SHADER_INPUT_FORMAT_UBYTE4, 0,
                    VERTEX_USAGE_TEXCOORD, 1),
        };
        // Lives for the program: shader programs and input-assembler
        // states of every batch point at it.
        auto* declaration = new VertexDeclaration();
        declaration->Init(elements, static_cast<uint32_t>(std::size(elements)));
        return declaration;
    }();
    return *s_declaration;
}

void GeometryBatch::CreateSecondaryVertexBuffers()
{
    ZUN_ASSERT(!VertexBuffersInitialised());
    const size_t vertexDataBufferSize = m_vertexDataBufferPos.size();
    ZUN_ASSERT(vertexDataBufferSize > 0);

    // The scale is decided from the positions themselves: a box that was
    // never recomputed after an edit would otherwise let large coordinates
    // wrap. Nearly every batch lies within the 16-bit range, where the
    // factor is 1 (and x * 1 is x, bit for bit, NaN and -0 included): the
    // positions are packed as that case in the pass that finds the bounds,
    // and packed again only when they turn out to reach past it.
    m_vertexDataBufferPosLP.clear();
    m_vertexDataBufferPosLP.reserve(vertexDataBufferSize);
    float smallest = 0.0f;
    float largest = 0.0f;
#if defined(__SSE2__)
    // x, y and z of a record in three lanes at once, the fourth (bone,
    // label and padding) cleared; with the lane results taken in the same
    // order the scalar loop would, the answers are bit for bit the loop's.
    // One record per step: the scalar version cost about 150 instructions
    // a vertex of the merge bench, most of the merge.
    static_assert(sizeof(PositionRecord) == 16 && offsetof(PositionRecord, x) == 0);
    static_assert(sizeof(PackedPosition) == 8 && offsetof(PackedPosition, x) == 0 &&
                  offsetof(PackedPosition, z) == 4);
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 top = _mm_set1_ps(32767.0f);
    const __m128 bottom = _mm_set1_ps(-32768.0f);
    // PackGeometryCoordinate on three lanes: a NaN lane becomes 0, the
    // lanes are held to the 16-bit range and truncated (clamping before
    // truncating gives the same integers), and the saturating pack turns
    // them into int16 x, y, z with a zero fourth lane.
    const auto pack = [&](const PositionRecord& position, __m128 value) __attribute__((always_inline)) {
        value = _mm_and_ps(value, _mm_cmpeq_ps(value, value));
        value = _mm_max_ps(_mm_min_ps(value, top), bottom);
        const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(value), _mm_setzero_si128());
        PackedPosition packed;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&packed), words);
        packed.bone = position.bone;
        packed.label = position.label;
        m_vertexDataBufferPosLP.push_back(packed);
    };
    {
        // minps and maxps answer their second operand when either is NaN
        // or both are zeros, as std::min and std::max keep the first.
        __m128 low = _mm_setzero_ps();
        __m128 high = _mm_setzero_ps();
        for (const PositionRecord& position : m_vertexDataBufferPos) {
            const __m128 value = _mm_and_ps(_mm_loadu_ps(&position.x), xyz);
            low = _mm_min_ps(value, low);
            high = _mm_max_ps(value, high);
            pack(position, value);
        }
        alignas(16) float lows[4];
        alignas(16) float highs[4];
        _mm_store_ps(lows, low);
        _mm_store_ps(highs, high);
        smallest = std::min({lows[0], lows[1], lows[2]});
        largest = std::max({highs[0], highs[1], highs[2]});
    }
#else
    for (const PositionRecord& position : m_vertexDataBufferPos) {
        smallest = std::min({smallest, position.x, position.y, position.z});
        largest = std::max({largest, position.x, position.y, position.z});
        PackedPosition packed;
        packed.x = PackGeometryCoordinate(position.x);
        packed.y = PackGeometryCoordinate(position.y);
        packed.z = PackGeometryCoordinate(position.z);
        packed.bone = position.bone;
        packed.label = position.label;
        m_vertexDataBufferPosLP.push_back(packed);
    }
#endif
    m_dequantisationScale = 1.0f;
    if (smallest < -32768.0f || largest > 32767.0f) {
        const float factor = 32767.0f / std::max(-smallest, largest);
        m_dequantisationScale = 1.0f / factor;
        m_vertexDataBufferPosLP.clear();
#if defined(__SSE2__)
        const __m128 scale = _mm_set1_ps(factor);
        for (const PositionRecord& position : m_vertexDataBufferPos) {
            pack(position, _mm_mul_ps(_mm_and_ps(_mm_loadu_ps(&position.x), xyz), scale));
        }
#else
        for (const PositionRecord& position : m_vertexDataBufferPos) {
            PackedPosition packed;
            packed.x = PackGeometryCoordinate(position.x * factor);
            packed.y = PackGeometryCoordinate(position.y * factor);
            packed.z = PackGeometryCoordinate(position.z * factor);
            packed.bone = position.bone;
            packed.label = position.label;
            m_vertexDataBufferPosLP.push_back(packed);
        }
#endif
    }
    ModelArray<PositionRecord>().swap(m_vertexDataBufferPos);

    // The positions LOD 0 leaves unnamed, for the screen pick: one byte per
    // position an index can name (16-bit indices), then one pass over them.
    // A byte store per index depends on nothing before it (bits in shared
    // words made each index read what the one before had written, or wait
    // on a word change), and the pass tests sixteen positions a step.
    m_coveredIndexCount = 0;
    m_coveredVertexCount = 0;
    m_unusedPackedPositions.clear();
    const auto& indices = m_vertexIndexBuffers[0];
    constexpr size_t NAMEABLE = size_t{1} << 16;
    const size_t marked = std::min(vertexDataBufferSize, NAMEABLE);
    if (!AllIndicesBelow(indices.data(), indices.size(), marked)) {
        return;
    }
    vmk::vector<uint8_t> used(marked, uint8_t{0});
    uint8_t* const pUsed = used.data();
    // Four a step: the loop's own count and test were as much as the marks.
    const uint16_t* const pIndices = indices.data();
    const size_t indexCount = indices.size();
    size_t i = 0;
    for (; i + 4 <= indexCount; i += 4) {
        pUsed[pIndices[i]] = 1;
        pUsed[pIndices[i + 1]] = 1;
        pUsed[pIndices[i + 2]] = 1;
        pUsed[pIndices[i + 3]] = 1;
    }
    for (; i < indexCount; ++i) {
        pUsed[pIndices[i]] = 1;
    }
    const size_t mostUnused = vertexDataBufferSize / 16;
    size_t v = 0;
#if defined(__SSE2__)
    for (; v + 16 <= marked; v += 16) {
        const __m128i flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pUsed + v));
        auto unused = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(flags, _mm_setzero_si128())));
        for (; unused != 0; unused &= unused - 1) {
            if (m_unusedPackedPositions.size() == mostUnused) {
                m_unusedPackedPositions.clear();
                return;
            }
            m_unusedPackedPositions.push_back(static_cast<uint32_t>(v + size_t(std::countr_zero(unused))));
        }
    }
#endif
    for (; v < vertexDataBufferSize; ++v) {
        if (v >= marked || pUsed[v] == 0) {
            if (m_unusedPackedPositions.size() == mostUnused) {
                m_unusedPackedPositions.clear();
                return;
            }
            m_unusedPackedPositions.push_back(static_cast<uint32_t>(v));
        }
    }
    m_coveredIndexCount = static_cast<uint32_t>(indices.size());
    m_coveredVertexCount = static_cast<uint32_t>(vertexDataBufferSize);
}

int32_t GeometryBatch::CountKeptLods(std::span<const uint32_t> indexCounts, int32_t numLods)
{
    numLods = std::min<int32_t>(numLods, static_cast<int32_t>(indexCounts.size()));
    while (numLods > 1) {
        const uint64_t count = indexCounts[numLods - 1];
        const uint64_t previous = indexCounts[numLods - 2];
        if (count > 0 && count + 200 <= previous && static_cast<double>(count) <= 0.98 * static_cast<double>(previous)) {
            break;
        }
        --numLods;
    }
    return numLods;
}

void GeometryBatch::ConstructFinishAndUpload()
{
    ZUN_ASSERT_MSG(VertexBuffersInitialised(),
                   "Check CreateSecondaryVertexBuffers() is called before ConstructFinishAndUpload()");
    ZUN_ASSERT(m_uploadedLods == 0);

    // Drop trailing LODs that save too little to be worth a buffer.
    std::array<uint32_t, MAX_LOD_LEVELS> counts{};
    for (int32_t lod = 0; lod < MAX_LOD_LEVELS; ++lod) {
        counts[lod] = static_cast<uint32_t>(m_vertexIndexBuffers[lod].size());
    }
    const int32_t kept = CountKeptLods(counts, m_numLods);
    for (int32_t lod = kept; lod < MAX_LOD_LEVELS; ++lod) {
        ModelArray<uint16_t>().swap(m_vertexIndexBuffers[lod]);
    }
    m_numLods = kept;

    GPUObjects& gpu = GPU();
    for (int32_t lod = 0; lod < m_numLods; ++lod) {
        auto& list = m_vertexIndexBuffers[lod];
        ZUN_ASSERT(!list.empty());
        gpu.indexBuffers[lod].Create(static_cast<uint32_t>(list.size() * sizeof(uint16_t)), 0, list.data(),
                                     static_cast<int32_t>(INDEX_TYPE_U16));
        if (lod != 0) {
            ModelArray<uint16_t>().swap(list);
        }
    }

    const size_t vertexDataBufferSize = m_vertexDataBuffer.size();
    ZUN_ASSERT(vertexDataBufferSize > 0);
    ZUN_ASSERT(m_vertexDataBufferPosLP.size() == vertexDataBufferSize);
    gpu.positionVertexBuffer.Create(static_cast<uint32_t>(vertexDataBufferSize * POSITION_STRIDE), 0,
                                    m_vertexDataBufferPosLP.data());
    gpu.attributeVertexBuffer.Create(static_cast<uint32_t>(vertexDataBufferSize * VERTEX_STRIDE), 0,
                                     m_vertexDataBuffer.data());

    const VertexDeclaration& declaration = GetVertexDeclaration();
    VertexBuffer* const buffers[] = {&gpu.positionVertexBuffer, &gpu.attributeVertexBuffer};
    for (int32_t lod = 0; lod < m_numLods; ++lod) {
        InputAssemblerState& state = gpu.inputAssemblerStates[lod];
        state.Clear();
        state.SetVertexBuffers(&declaration, 2, buffers);
        state.SetIndexBuffer(&gpu.indexBuffers[lod]);
    }
    m_uploadedLods = m_numLods;
    ModelArray<VertexRecord>().swap(m_vertexDataBuffer);
}

void GeometryBatch::ReleaseData()
{
    ZUN_ASSERT(IsHidden());
    m_coveredIndexCount = 0;
    m_coveredVertexCount = 0;
    vmk::vector<uint32_t>().swap(m_unusedPackedPositions);
    for (auto& list : m_vertexIndexBuffers) {
        ModelArray<uint16_t>().swap(list);
    }
    ModelArray<uint16_t>().swap(m_faceColours);
    ModelArray<uint8_t>().swap(m_faceAlphas);
    ModelArray<VertexRecord>().swap(m_vertexDataBuffer);
    ModelArray<PositionRecord>().swap(m_vertexDataBufferPos);
    vmk::vector<PackedPosition>().swap(m_vertexDataBufferPosLP);
    ModelArray<BoneVertexList>().swap(m_boneVertexLists);
}

void GeometryBatch::ReleaseGPUResources()
{
    // A batch never uploaded has no GPU objects: a merge releases its
    // destination once per appended member, and every member copy when it
    // goes.
    if (m_pGPU == nullptr) {
        m_uploadedLods = 0;
        return;
    }
    GPUObjects& gpu = *m_pGPU;
    // Only the uploaded LODs' states were set (the upload sets them and the
    // count together); the others are still clear.
    for (int32_t lod = 0; lod < m_uploadedLods; ++lod) {
        gpu.inputAssemblerStates[lod].Clear();
    }
    for (IndexBuffer& buffer : gpu.indexBuffers) {
        if (buffer.IsCreated()) {
            buffer.Destroy();
        }
    }
    if (gpu.positionVertexBuffer.IsCreated()) {
        gpu.positionVertexBuffer.Destroy();
    }
    if (gpu.attributeVertexBuffer.IsCreated()) {
        gpu.attributeVertexBuffer.Destroy();
    }
    m_uploadedLods = 0;
}

} // namespace zun::graphics
