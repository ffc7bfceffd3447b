#include "libs/graphics/kestrel7/model/BillboardBatch.h"

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/model/BillboardVertexLowPrecision.h"
#include "libs/graphics/kestrel7/model/ModelPools.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/render/VertexElementDesc.h"
#include "libs/math/colour/ColourUtils.h"

#include <array>

namespace zun::graphics {

namespace {

// Attribute names are hashed with 32-bit FNV-1, as the shader input table
// hashes them.
constexpr uint32_t HashBillboardAttributeName(const char* pName)
{
    uint32_t hash = 2166136261u;
    for (const char* p = pName; *p != '\0'; ++p) {
        hash *= 16777619u;
        hash ^= static_cast<uint8_t>(*p);
    }
    return hash;
}

constexpr const char* BILLBOARD_POSITION_NAME = "aVertexPositionDepthOffset";
constexpr const char* BILLBOARD_COLOUR_NAME = "aVertexColour";
constexpr const char* BILLBOARD_SIZE_NAME = "aBillboardSize";
constexpr const char* BILLBOARD_SLOT_NAME = "aMaterialSettingsSlotXY_UV";
constexpr const char* BILLBOARD_BONE_LABEL_NAME = "aBone_Label_BillboardLabel";
constexpr const char* BILLBOARD_SPARE_NAME = "aBillboardSpare";

VertexElementDesc MakeBillboardElement(const char* pName, uint32_t format, uint8_t normalised, uint32_t usage,
                              uint32_t usageIndex)
{
    VertexElementDesc desc;
    desc.m_Stream = 0;
    desc.m_Name = pName;
    desc.m_Format = format;
    desc.m_Normalised = normalised;
    desc.m_UsageSemantic = usage;
    desc.m_UsageIndex = usageIndex;
    desc.m_NameHash = HashBillboardAttributeName(pName);
    return desc;
}

// The two layouts differ only in how the centre and depth offset are
// stored; the spare last byte is padding the shader does not read.
std::array<VertexElementDesc, 6> MakeBillboardElements(bool lowPrecision)
{
    return {
        MakeBillboardElement(BILLBOARD_POSITION_NAME, lowPrecision ? SHADER_INPUT_FORMAT_SHORT4 : SHADER_INPUT_FORMAT_FLOAT4, 0,
                    VERTEX_USAGE_POSITION, 0),
        MakeBillboardElement(BILLBOARD_COLOUR_NAME, SHADER_INPUT_FORMAT_UBYTE4, 1, VERTEX_USAGE_COLOUR, 0),
        MakeBillboardElement(BILLBOARD_SIZE_NAME, SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 0),
        MakeBillboardElement(BILLBOARD_SLOT_NAME, SHADER_INPUT_FORMAT_UBYTE4, 0, VERTEX_USAGE_TEXCOORD, 1),
        MakeBillboardElement(BILLBOARD_BONE_LABEL_NAME, SHADER_INPUT_FORMAT_UBYTE3, 0, VERTEX_USAGE_TEXCOORD, 2),
        MakeBillboardElement(BILLBOARD_SPARE_NAME, SHADER_INPUT_FORMAT_UBYTE1, 0, VERTEX_USAGE_DUMMY, 0),
    };
}

const VertexDeclaration& BuildBillboardDeclaration(bool lowPrecision)
{
    // Program-wide and never destroyed: batches hold pointers to it until
    // the process ends.
    auto* pDeclaration = new VertexDeclaration();
    const std::array<VertexElementDesc, 6> elements = MakeBillboardElements(lowPrecision);
    pDeclaration->Init(elements.data(), static_cast<uint32_t>(elements.size()));
    return *pDeclaration;
}

// Finds the per-batch index of an id, adding it when the batch still has
// room: a batch maps fewer ids than `limit`, index 0 being none. False when
// the id would break the limit.
bool MapBillboardID(BillboardBatch::IDMap& map, uint8_t& count, uint16_t key, int32_t limit, uint16_t& index)
{
    if (map.empty()) {
        // A batch that uses ids at all gets room for its limit at once.
        map.reserve(static_cast<size_t>(limit - 1));
    }
    const auto it = map.lower_bound(key);
    if (it != map.end() && it->first == key) {
        index = it->second;
        return true;
    }
    if (static_cast<int32_t>(map.size()) + 1 >= limit) {
        return false;
    }
    map.emplace_hint(it, key, count);
    index = count;
    ++count;
    return true;
}

bool BillboardCoordinateFits(float value)
{
    // Written so that NaN does not fit.
    return value >= -32768.0f && value <= 32767.0f;
}

int16_t TruncateBillboardCoordinate(float value)
{
    // Toward zero, then the low 16 bits; callers checked the range.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(value))));
}

struct BillboardCornerLayout {
    bool m_negativeWidth;
    bool m_negativeHeight;
    uint8_t m_u;
    uint8_t m_v;
};

constexpr std::array<BillboardCornerLayout, BillboardBatch::VERTICES_PER_BILLBOARD> BILLBOARD_CORNERS = {{
    {true, true, 0, 1},
    {false, true, 1, 1},
    {false, false, 1, 0},
    {true, false, 0, 0},
}};

constexpr std::array<uint16_t, BillboardBatch::INDICES_PER_BILLBOARD> BILLBOARD_CORNER_INDICES = {0, 2, 1, 0, 3, 2};

} // namespace

const char* BillboardBatch::GetDecodeResultName(DecodeResult result)
{
    switch (result) {
    case DecodeResult::OK:
        return "ok";
    case DecodeResult::TRUNCATED:
        return "billboard section ends early";
    case DecodeResult::TOO_MANY_VERTICES:
        return "too many billboards for 16-bit indices";
    case DecodeResult::TOO_MANY_FACE_LABELS:
        return "too many face labels in a billboard section";
    case DecodeResult::TOO_MANY_BONES:
        return "too many bones in a billboard section";
    case DecodeResult::TOO_MANY_BILLBOARD_LABELS:
        return "too many billboard labels in a billboard section";
    }
    return "unknown";
}

BillboardBatch::BillboardBatch() = default;

BillboardBatch::BillboardBatch(const BillboardBatch& other)
    : m_boundingBox(other.m_boundingBox.GetMin(), other.m_boundingBox.GetMax())
    , m_transformed(other.m_transformed)
    , m_faceLabelCount(other.m_faceLabelCount)
    , m_faceLabelIDMap(other.m_faceLabelIDMap)
    , m_boneCount(other.m_boneCount)
    , m_boneIDMap(other.m_boneIDMap)
    , m_boneVertexMap(other.m_boneVertexMap)
    , m_billboardLabelCount(other.m_billboardLabelCount)
    , m_billboardLabelIDMap(other.m_billboardLabelIDMap)
    , m_indexDataBuffer(other.m_indexDataBuffer)
    , m_billboardColours(other.m_billboardColours)
    , m_billboardAlphas(other.m_billboardAlphas)
    , m_vertexDataBuffer(other.m_vertexDataBuffer)
    , m_lowPrecision(other.m_lowPrecision)
{
}

BillboardBatch::~BillboardBatch()
{
    ReleaseGPUResources();
}

vmk::shared_ptr<BillboardBatch> BillboardBatch::CreateShared()
{
    return ModelPools::CreateShared<BillboardBatch>();
}

vmk::shared_ptr<BillboardBatch> BillboardBatch::CreateShared(const BillboardBatch& source)
{
    return ModelPools::CreateShared<BillboardBatch>(source);
}

void BillboardBatch::Clear()
{
    m_faceLabelCount = 1;
    m_boneCount = 1;
    m_billboardLabelCount = 1;
    m_faceLabelIDMap.clear();
    m_boneIDMap.clear();
    m_billboardLabelIDMap.clear();
    m_boneVertexMap.clear();
    m_indexDataBuffer.clear();
    m_billboardColours.clear();
    m_billboardAlphas.clear();
    m_vertexDataBuffer.clear();
}

BillboardBatch::DecodeResult BillboardBatch::Decode(CheckedPacket& packet)
{
    m_transformed = 0;
    // Buffers of earlier billboards would draw stale data after the upload
    // step sees them and skips this batch.
    if (m_indexBuffer.IsCreated() || m_vertexBuffer.IsCreated()) {
        ReleaseGPUResources();
    }
    Clear();

    const uint16_t count = packet.GetLE<uint16_t>();
    if (packet.HasFailed()) {
        return DecodeResult::TRUNCATED;
    }
    if (uint32_t(count) * VERTICES_PER_BILLBOARD >= VERTEX_LIMIT) {
        return DecodeResult::TOO_MANY_VERTICES;
    }
    // Memory follows the bytes present: the records must all be there
    // before anything is sized by the count.
    if (uint64_t(count) * RECORD_SIZE > packet.GetRemaining()) {
        return DecodeResult::TRUNCATED;
    }

    m_indexDataBuffer.resize(size_t(count) * INDICES_PER_BILLBOARD);
    m_billboardColours.resize(count);
    m_billboardAlphas.resize(count);
    m_vertexDataBuffer.resize(size_t(count) * VERTICES_PER_BILLBOARD);

    // Billboards per local bone (bone indices stay below the batch limit).
    std::array<uint32_t, AnimationConstants::MAX_BONES_IN_BATCH> boneBillboards{};
    DecodeResult result = DecodeResult::OK;
    for (uint32_t p = 0; p < count; ++p) {
        const float x = packet.GetLE<float>();
        const float y = packet.GetLE<float>();
        const float z = packet.GetLE<float>();
        const float width = packet.GetLE<float>();
        const float height = packet.GetLE<float>();
        const uint16_t colour = packet.GetLE<uint16_t>();
        const uint8_t alpha = packet.GetUInt8();
        const uint16_t faceLabelID = packet.GetLE<uint16_t>();
        const uint16_t boneID = packet.GetLE<uint16_t>();
        const uint16_t billboardLabelID = packet.GetLE<uint16_t>();
        const int8_t depthOffset = packet.GetInt8();
        if (packet.HasFailed()) {
            result = DecodeResult::TRUNCATED;
            break;
        }
        m_billboardColours[p] = colour;
        m_billboardAlphas[p] = alpha;

        // Face-label and bone keys are the ids' low bytes; billboard labels
        // keep the whole id.
        uint16_t faceLabelIndex = 0;
        if (faceLabelID != NO_ID &&
            !MapBillboardID(m_faceLabelIDMap, m_faceLabelCount, faceLabelID & 0xFF, AnimationConstants::MAX_LABELS_IN_BATCH,
                   faceLabelIndex)) {
            result = DecodeResult::TOO_MANY_FACE_LABELS;
            break;
        }
        uint16_t boneIndex = 0;
        if (boneID != NO_ID &&
            !MapBillboardID(m_boneIDMap, m_boneCount, boneID & 0xFF, AnimationConstants::MAX_BONES_IN_BATCH, boneIndex)) {
            result = DecodeResult::TOO_MANY_BONES;
            break;
        }
        uint16_t billboardLabelIndex = 0;
        if (billboardLabelID != NO_ID &&
            !MapBillboardID(m_billboardLabelIDMap, m_billboardLabelCount, billboardLabelID,
                   AnimationConstants::MAX_BILLBOARDLABELS_IN_BATCH, billboardLabelIndex)) {
            result = DecodeResult::TOO_MANY_BILLBOARD_LABELS;
            break;
        }

        ++boneBillboards[boneIndex];
        const uint32_t firstVertex = p * VERTICES_PER_BILLBOARD;
        for (uint32_t j = 0; j < VERTICES_PER_BILLBOARD; ++j) {
            const BillboardCornerLayout& corner = BILLBOARD_CORNERS[j];
            BillboardVertex& vertex = m_vertexDataBuffer[firstVertex + j];
            vertex.m_x = x;
            vertex.m_y = y;
            vertex.m_z = z;
            vertex.m_depthOffset = static_cast<float>(depthOffset);
            vertex.m_width = corner.m_negativeWidth ? -width : width;
            vertex.m_height = corner.m_negativeHeight ? -height : height;
            vertex.m_u = corner.m_u;
            vertex.m_v = corner.m_v;
            vertex.m_bone = static_cast<uint8_t>(boneIndex);
            vertex.m_faceLabel = static_cast<uint8_t>(faceLabelIndex);
            vertex.m_billboardLabel = static_cast<uint8_t>(billboardLabelIndex * 2);
        }
        uint16_t* pIndices = &m_indexDataBuffer[size_t(p) * INDICES_PER_BILLBOARD];
        for (uint32_t k = 0; k < INDICES_PER_BILLBOARD; ++k) {
            pIndices[k] = static_cast<uint16_t>(firstVertex + BILLBOARD_CORNER_INDICES[k]);
        }
    }
    if (result != DecodeResult::OK) {
        Clear();
        return result;
    }
    // The bone lists, each sized once by its count, in vertex order.
    size_t bonesInUse = 0;
    for (const uint32_t billboards : boneBillboards) {
        bonesInUse += billboards != 0 ? 1 : 0;
    }
    m_boneVertexMap.reserve(bonesInUse);
    for (uint32_t bone = 0; bone < boneBillboards.size(); ++bone) {
        if (boneBillboards[bone] != 0) {
            m_boneVertexMap.emplace_hint(m_boneVertexMap.end(), static_cast<uint16_t>(bone), vmk::vector<uint16_t>())
                ->second.reserve(size_t(boneBillboards[bone]) * VERTICES_PER_BILLBOARD);
        }
    }
    for (uint32_t vertex = 0; vertex < m_vertexDataBuffer.size(); ++vertex) {
        m_boneVertexMap.find(m_vertexDataBuffer[vertex].m_bone)->second.push_back(static_cast<uint16_t>(vertex));
    }
    return result;
}

namespace {

// The ids of `other` that `map` does not hold yet.
size_t CountNewBillboardIDs(const BillboardBatch::IDMap& map, const BillboardBatch::IDMap& other)
{
    size_t added = 0;
    for (const auto& [id, index] : other) {
        (void)index;
        added += map.find(id) == map.end() ? 1 : 0;
    }
    return added;
}

// Per-batch index to id, for indices below `count`.
vmk::vector<int32_t> InvertBillboardIDMap(const BillboardBatch::IDMap& map, uint8_t count)
{
    vmk::vector<int32_t> ids(count, -1);
    for (const auto& [id, index] : map) {
        if (index < ids.size()) {
            ids[index] = id;
        }
    }
    return ids;
}

// The index of `id` in `map`, added as `count` (then counted) when new.
uint16_t MapAppendedBillboardID(BillboardBatch::IDMap& map, uint8_t& count, uint16_t id)
{
    const auto found = map.find(id);
    if (found != map.end()) {
        return found->second;
    }
    const uint16_t index = count;
    map.emplace(id, index);
    ++count;
    return index;
}

} // namespace

void BillboardBatch::Reserve(uint32_t indices, uint32_t vertices)
{
    m_indexDataBuffer.reserve(indices);
    m_billboardColours.reserve(indices / INDICES_PER_BILLBOARD);
    m_billboardAlphas.reserve(indices / INDICES_PER_BILLBOARD);
    m_vertexDataBuffer.reserve(vertices);
}

bool BillboardBatch::Append(const BillboardBatch& other, bool keepAnimation)
{
    if (&other == this) {
        return true;
    }
    const size_t v0 = m_vertexDataBuffer.size();
    if (v0 + other.m_vertexDataBuffer.size() >= VERTEX_LIMIT) {
        return false;
    }
    if (keepAnimation &&
        (m_boneCount + CountNewBillboardIDs(m_boneIDMap, other.m_boneIDMap) >
             size_t(AnimationConstants::MAX_BONES_IN_BATCH) ||
         m_faceLabelCount + CountNewBillboardIDs(m_faceLabelIDMap, other.m_faceLabelIDMap) >
             size_t(AnimationConstants::MAX_LABELS_IN_BATCH) ||
         m_billboardLabelCount + CountNewBillboardIDs(m_billboardLabelIDMap, other.m_billboardLabelIDMap) >
             size_t(AnimationConstants::MAX_BILLBOARDLABELS_IN_BATCH))) {
        return false;
    }
    ReleaseGPUResources();
    if (other.m_boundingBox.IsValid()) {
        m_boundingBox.Merge(other.m_boundingBox);
    }
    m_transformed |= other.m_transformed;
    m_indexDataBuffer.reserve(m_indexDataBuffer.size() + other.m_indexDataBuffer.size());
    for (const uint16_t index : other.m_indexDataBuffer) {
        m_indexDataBuffer.push_back(static_cast<uint16_t>(index + v0));
    }
    m_billboardColours.insert(m_billboardColours.end(), other.m_billboardColours.begin(),
                              other.m_billboardColours.end());
    m_billboardAlphas.insert(m_billboardAlphas.end(), other.m_billboardAlphas.begin(), other.m_billboardAlphas.end());
    m_vertexDataBuffer.insert(m_vertexDataBuffer.end(), other.m_vertexDataBuffer.begin(),
                              other.m_vertexDataBuffer.end());

    if (!keepAnimation) {
        // The bytes would index transforms that are no longer uploaded.
        for (BillboardVertex& vertex : m_vertexDataBuffer) {
            vertex.m_bone = 0;
            vertex.m_faceLabel = 0;
            vertex.m_billboardLabel = 0;
        }
        m_boneCount = 1;
        m_faceLabelCount = 1;
        m_billboardLabelCount = 1;
        m_boneIDMap.clear();
        m_faceLabelIDMap.clear();
        m_billboardLabelIDMap.clear();
        m_boneVertexMap.clear();
        return true;
    }

    const vmk::vector<int32_t> bones = InvertBillboardIDMap(other.m_boneIDMap, other.m_boneCount);
    const vmk::vector<int32_t> faceLabels = InvertBillboardIDMap(other.m_faceLabelIDMap, other.m_faceLabelCount);
    const vmk::vector<int32_t> billboardLabels =
        InvertBillboardIDMap(other.m_billboardLabelIDMap, other.m_billboardLabelCount);
    const auto lookUp = [](const vmk::vector<int32_t>& ids, uint32_t index) {
        return index < ids.size() ? ids[index] : -1;
    };
    for (size_t i = 0; i < other.m_vertexDataBuffer.size(); ++i) {
        const size_t at = v0 + i;
        BillboardVertex& vertex = m_vertexDataBuffer[at];
        const int32_t bone = other.m_boneCount >= 2 && vertex.m_bone != 0 ? lookUp(bones, vertex.m_bone) : -1;
        if (bone >= 0) {
            const uint16_t index = MapAppendedBillboardID(m_boneIDMap, m_boneCount, static_cast<uint16_t>(bone));
            vertex.m_bone = static_cast<uint8_t>(index);
            m_boneVertexMap[index].push_back(static_cast<uint16_t>(at));
        } else {
            vertex.m_bone = 0;
        }
        const int32_t label =
            other.m_faceLabelCount >= 2 && vertex.m_faceLabel != 0 ? lookUp(faceLabels, vertex.m_faceLabel) : -1;
        vertex.m_faceLabel =
            label >= 0 ? static_cast<uint8_t>(
                             MapAppendedBillboardID(m_faceLabelIDMap, m_faceLabelCount, static_cast<uint16_t>(label)))
                       : uint8_t(0);
        const int32_t billboardLabel = other.m_billboardLabelCount >= 2 && vertex.m_billboardLabel != 0
                                           ? lookUp(billboardLabels, vertex.m_billboardLabel / 2u)
                                           : -1;
        vertex.m_billboardLabel =
            billboardLabel >= 0
                ? static_cast<uint8_t>(2 * MapAppendedBillboardID(m_billboardLabelIDMap, m_billboardLabelCount,
                                                                  static_cast<uint16_t>(billboardLabel)))
                : uint8_t(0);
    }
    return true;
}

void BillboardBatch::ApplyColours(uint32_t first, uint32_t end)
{
    const size_t indexCount = m_indexDataBuffer.size();
    const size_t last = end < indexCount ? end : indexCount;
    for (size_t i = first; i < last; ++i) {
        const size_t billboard = i / INDICES_PER_BILLBOARD;
        const uint16_t vertexIndex = m_indexDataBuffer[i];
        if (billboard >= m_billboardColours.size() || vertexIndex >= m_vertexDataBuffer.size()) {
            continue;
        }
        const uint32_t rgb = ColourUtils::HSLToRGB(m_billboardColours[billboard]);
        BillboardVertex& vertex = m_vertexDataBuffer[vertexIndex];
        vertex.m_colour[0] = static_cast<uint8_t>(rgb >> 16);
        vertex.m_colour[1] = static_cast<uint8_t>(rgb >> 8);
        vertex.m_colour[2] = static_cast<uint8_t>(rgb);
        vertex.m_colour[3] = m_billboardAlphas[billboard];
    }
}

void BillboardBatch::Recolour(std::span<const uint16_t> sourceColours, std::span<const uint16_t> targetColours)
{
    const size_t pairs = sourceColours.size() < targetColours.size() ? sourceColours.size() : targetColours.size();
    for (size_t i = 0; i < pairs; ++i) {
        for (uint16_t& colour : m_billboardColours) {
            if (colour == sourceColours[i]) {
                colour = targetColours[i];
            }
        }
    }
}

bool BillboardBatch::ReorderByParts(std::span<const BatchPartRecord> oldParts,
                                    std::span<const BatchPartRecord> newParts, std::span<const int32_t> order)
{
    if (order.size() != newParts.size()) {
        return false;
    }
    const int64_t indexCount = static_cast<int64_t>(m_indexDataBuffer.size());
    const int64_t vertexCount = static_cast<int64_t>(m_vertexDataBuffer.size());
    size_t newIndexCount = 0;
    size_t newVertexCount = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (order[k] < 0 || static_cast<size_t>(order[k]) >= oldParts.size()) {
            return false;
        }
        const BatchPartRecord& from = oldParts[static_cast<size_t>(order[k])];
        const BatchPartRecord& to = newParts[k];
        // Whole billboards of the batch, moved without changing size.
        if (from.GetIndexStart() < 0 || from.GetIndexStart() > from.GetIndexEnd() ||
            from.GetIndexEnd() > indexCount || from.GetIndexStart() % INDICES_PER_BILLBOARD != 0 ||
            from.GetIndexEnd() % INDICES_PER_BILLBOARD != 0 || from.m_firstVertex < 0 ||
            from.m_firstVertex > from.m_vertexEnd || from.m_vertexEnd > vertexCount ||
            to.GetIndexCount() != from.GetIndexCount() || to.GetVertexCount() != from.GetVertexCount()) {
            return false;
        }
        newIndexCount += static_cast<size_t>(from.GetIndexCount());
        newVertexCount += static_cast<size_t>(from.GetVertexCount());
    }
    if (newVertexCount >= VERTEX_LIMIT) {
        return false;
    }

    vmk::vector<uint16_t> indices;
    vmk::vector<uint16_t> colours;
    vmk::vector<uint8_t> alphas;
    vmk::vector<BillboardVertex> vertices;
    indices.reserve(newIndexCount);
    colours.reserve(newIndexCount / INDICES_PER_BILLBOARD);
    alphas.reserve(newIndexCount / INDICES_PER_BILLBOARD);
    vertices.reserve(newVertexCount);
    for (size_t k = 0; k < order.size(); ++k) {
        const BatchPartRecord& from = oldParts[static_cast<size_t>(order[k])];
        const int32_t shift = newParts[k].m_firstVertex - from.m_firstVertex;
        for (int32_t i = from.GetIndexStart(); i < from.GetIndexEnd(); ++i) {
            const int32_t moved = int32_t(m_indexDataBuffer[size_t(i)]) + shift;
            // An index that left the batch would make the GPU read outside
            // the vertex buffer.
            if (moved < 0 || size_t(moved) >= newVertexCount) {
                return false;
            }
            indices.push_back(static_cast<uint16_t>(moved));
        }
        const size_t firstBillboard = size_t(from.GetIndexStart()) / INDICES_PER_BILLBOARD;
        const size_t endBillboard = size_t(from.GetIndexEnd()) / INDICES_PER_BILLBOARD;
        if (endBillboard > m_billboardColours.size() || endBillboard > m_billboardAlphas.size()) {
            return false;
        }
        colours.insert(colours.end(), m_billboardColours.begin() + ptrdiff_t(firstBillboard),
                       m_billboardColours.begin() + ptrdiff_t(endBillboard));
        alphas.insert(alphas.end(), m_billboardAlphas.begin() + ptrdiff_t(firstBillboard),
                      m_billboardAlphas.begin() + ptrdiff_t(endBillboard));
        vertices.insert(vertices.end(), m_vertexDataBuffer.begin() + from.m_firstVertex,
                        m_vertexDataBuffer.begin() + from.m_vertexEnd);
    }
    m_indexDataBuffer = std::move(indices);
    m_billboardColours = std::move(colours);
    m_billboardAlphas = std::move(alphas);
    m_vertexDataBuffer = std::move(vertices);

    m_boneVertexMap.clear();
    for (size_t i = 0; i < m_vertexDataBuffer.size(); ++i) {
        m_boneVertexMap[m_vertexDataBuffer[i].m_bone].push_back(static_cast<uint16_t>(i));
    }
    return true;
}

bool BillboardBatch::VerticesFitLowPrecision() const
{
    for (const BillboardVertex& vertex : m_vertexDataBuffer) {
        if (!BillboardCoordinateFits(vertex.m_x) || !BillboardCoordinateFits(vertex.m_y) || !BillboardCoordinateFits(vertex.m_z) ||
            !BillboardCoordinateFits(vertex.m_depthOffset)) {
            return false;
        }
    }
    return true;
}

void BillboardBatch::CreateBuffers()
{
    if (m_indexDataBuffer.empty() || m_vertexDataBuffer.empty() || m_indexBuffer.IsCreated()) {
        return;
    }
    m_lowPrecision = 1;
    if (m_boundingBox.IsValid()) {
        const Vector3& minimum = m_boundingBox.GetMin();
        const Vector3& maximum = m_boundingBox.GetMax();
        for (int axis = 0; axis < 3; ++axis) {
            if (!BillboardCoordinateFits(minimum[axis]) || !BillboardCoordinateFits(maximum[axis])) {
                m_lowPrecision = 0;
            }
        }
    }
    // The box may never have been computed, or be stale after an edit: the
    // vertices themselves decide whether 16 bits hold them.
    if (m_lowPrecision != 0 && !VerticesFitLowPrecision()) {
        m_lowPrecision = 0;
    }

    const uint32_t indexBytes = static_cast<uint32_t>(m_indexDataBuffer.size() * sizeof(uint16_t));
    if (!m_indexBuffer.Create(indexBytes, 0, m_indexDataBuffer.data(), static_cast<int32_t>(INDEX_TYPE_U16))) {
        ReleaseGPUResources();
        return;
    }
    const uint32_t vertexCount = static_cast<uint32_t>(m_vertexDataBuffer.size());
    bool created = false;
    if (m_lowPrecision != 0) {
        vmk::vector<BillboardVertexLowPrecision> compact(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            const BillboardVertex& from = m_vertexDataBuffer[i];
            BillboardVertexLowPrecision& to = compact[i];
            to.m_position[0] = TruncateBillboardCoordinate(from.m_x);
            to.m_position[1] = TruncateBillboardCoordinate(from.m_y);
            to.m_position[2] = TruncateBillboardCoordinate(from.m_z);
            to.m_position[3] = TruncateBillboardCoordinate(from.m_depthOffset);
            for (int c = 0; c < 4; ++c) {
                to.m_colour[c] = from.m_colour[c];
            }
            to.m_width = from.m_width;
            to.m_height = from.m_height;
            to.m_slotX = from.m_slotX;
            to.m_slotY = from.m_slotY;
            to.m_u = from.m_u;
            to.m_v = from.m_v;
            to.m_bone = from.m_bone;
            to.m_faceLabel = from.m_faceLabel;
            to.m_billboardLabel = from.m_billboardLabel;
            to.m_spare = 0;
        }
        created = m_vertexBuffer.Create(vertexCount * uint32_t(sizeof(BillboardVertexLowPrecision)), 0,
                                        compact.data());
        if (created) {
            m_inputAssemblerState.SetVertexBuffer(&GetLowPrecisionVertexDeclaration(), &m_vertexBuffer);
        }
    } else {
        created =
            m_vertexBuffer.Create(vertexCount * uint32_t(sizeof(BillboardVertex)), 0, m_vertexDataBuffer.data());
        if (created) {
            m_inputAssemblerState.SetVertexBuffer(&GetVertexDeclaration(), &m_vertexBuffer);
        }
    }
    if (!created) {
        ReleaseGPUResources();
        return;
    }
    m_inputAssemblerState.SetIndexBuffer(&m_indexBuffer);
}

void BillboardBatch::ReleaseGPUResources()
{
    m_inputAssemblerState.Clear();
    m_indexBuffer.Destroy();
    m_vertexBuffer.Destroy();
}

const VertexDeclaration& BillboardBatch::GetVertexDeclaration()
{
    static const VertexDeclaration& s_declaration = BuildBillboardDeclaration(false);
    return s_declaration;
}

const VertexDeclaration& BillboardBatch::GetLowPrecisionVertexDeclaration()
{
    static const VertexDeclaration& s_declaration = BuildBillboardDeclaration(true);
    return s_declaration;
}

} // namespace zun::graphics
