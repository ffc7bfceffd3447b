#pragma once
// The triangle geometry of one part of a runtime model: per-face colours and
// alphas, up to five level-of-detail index lists, per-vertex attributes, the
// bone and label maps of skinned animation and, once uploaded, the vertex
// buffers, index buffers and input-assembler states that draw it.
//
// A batch is decoded from one geometry section of a model packet, then
// recoloured, edited and merged by its model on a build worker, packed to
// 8-byte positions (CreateSecondaryVertexBuffers) and uploaded on the main
// thread (ConstructFinishAndUpload). Instances share a batch through shared
// pointers; the model's pools own the storage.
//
// Everything that comes from the packet is checked in Decode, which answers
// a status and never stops the program; Append and ExtractParts refuse a
// result that would break the 16-bit or animation limits instead of stopping.
// What remains fatal are broken invariants of the model's own calling order
// (an edit on a packed batch, an upload before packing, a second packing).
//
// Vertex stream 0 holds 8-byte positions (x, y, z as int16, bone byte, label
// byte); stream 1 holds 24-byte attribute records (VertexRecord). Both are
// described by the one program-wide declaration of GetVertexDeclaration().

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/model/ModelArena.h"
#include "libs/graphics/kestrel7/model/ModelPositionTables.h"
#include "libs/hal/render/IndexBuffer.h"
#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/math/Matrix4x4.h"
#include "libs/math/Quaternion.h"
#include "libs/math/Vector.h"
#include "libs/math/primitives/AABB.h"
#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace zun {
class VertexDeclaration;
}

namespace zun::graphics {

class GeometryBatch {
public:
    static constexpr int32_t MAX_LOD_LEVELS = 5;
    // Vertex counts and index values are 16-bit; every vertex array stays
    // below 0xFFFF entries.
    static constexpr uint32_t MAX_VERTICES = 0xFFFE;
    static constexpr uint32_t POSITION_STRIDE = 8;
    static constexpr uint32_t VERTEX_STRIDE = 24;
    static constexpr uint16_t NO_COLOUR = 0xFFFF;
    static constexpr uint16_t NO_ID = 0xFFFF;

    // Decode flag bits.
    static constexpr uint8_t FLAG_FACE_COLOURS = 1;
    static constexpr uint8_t FLAG_FACE_ALPHAS = 2;
    static constexpr uint8_t FLAG_FACE_LABELS = 4;
    static constexpr uint8_t FLAG_BONE_IDS = 8;
    static constexpr uint8_t FLAG_HIDDEN = 16;

    enum class DecodeStatus : uint8_t {
        OK = 0,
        // The section ends before its declared contents.
        TRUNCATED,
        // An LOD count of 0 or above five.
        BAD_LOD_COUNT,
        // An index list of no indices.
        EMPTY_LOD,
        // An index count that is not a multiple of three.
        NOT_TRIANGLES,
        // LOD 0 does not hold three indices per face.
        FACE_COUNT_MISMATCH,
        // An index at or above the vertex count.
        INDEX_OUT_OF_RANGE,
        // 0xFFFF vertices or more.
        TOO_MANY_VERTICES,
        // More than 55 distinct bone ids.
        TOO_MANY_BONES,
        // More than 31 distinct face label ids.
        TOO_MANY_LABELS,
    };
    static const char* DecodeStatusName(DecodeStatus status);

    // Stream 1, 24 bytes per vertex.
    struct VertexRecord {
        uint16_t u = 0;  // half-float texture coordinates
        uint16_t v = 0;
        int8_t normal[3] = {0, 0, 0};
        uint8_t batchFlags = 0;
        int8_t tangent[4] = {0, 0, 0, 0};  // w: handedness sign
        uint8_t colour[3] = {0, 0, 0};     // tinted
        uint8_t alpha = 0;
        uint8_t untintedColour[3] = {0, 0, 0};
        uint8_t level = 0;
        uint8_t materialSlotX = 0;
        uint8_t materialSlotY = 0;
        uint8_t tileX = 0;
        uint8_t tileZ = 0;
    };
    static_assert(sizeof(VertexRecord) == VERTEX_STRIDE);

    // Full-precision position with its local bone and label indices.
    struct PositionRecord {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        uint8_t bone = 0;
        uint8_t label = 0;
    };

    // Stream 0, 8 bytes per vertex: the position times the quantisation
    // factor.
    struct PackedPosition {
        int16_t x = 0;
        int16_t y = 0;
        int16_t z = 0;
        uint8_t bone = 0;
        uint8_t label = 0;
    };
    static_assert(sizeof(PackedPosition) == POSITION_STRIDE);

    // One pair of the sorted id maps.
    struct IdMapEntry {
        uint16_t id = 0;
        uint16_t local = 0;
    };

    // The vertices one local bone moves.
    struct BoneVertexList {
        uint16_t bone = 0;
        ModelArray<uint16_t> vertices;
    };

    // One part of the batch, as its instance's part records describe it:
    // per LOD an index range [start, end) and a vertex range [start, end).
    struct PartRange {
        std::array<uint32_t, MAX_LOD_LEVELS> indexStart{};
        std::array<uint32_t, MAX_LOD_LEVELS> indexEnd{};
        uint32_t vertexStart = 0;
        uint32_t vertexEnd = 0;
    };

    GeometryBatch();
    // Copies bounds, every CPU array (packed positions included), maps,
    // counts, flags and the dequantisation scale; the GPU objects of the
    // copy are new and not yet created.
    GeometryBatch(const GeometryBatch& other);
    // The same, with the plain arrays taken from `arena` when it has room
    // for all of them (CopyArenaBytes), else from an arena of the copy's
    // own. The copy keeps `arena` alive while its arrays use it.
    GeometryBatch(const GeometryBatch& other, const vmk::shared_ptr<ModelArena>& arena);
    GeometryBatch& operator=(const GeometryBatch&) = delete;
    ~GeometryBatch();

    // Decoding (GeometryBatch_Decode.cpp). Reads one geometry section at the
    // packet's position. On any status but OK the batch is left empty and
    // the packet's position is unspecified: the caller refuses the packet.
    // With an arena, the arrays are taken from it while it has room (see
    // ModelArena.h) and the batch keeps it alive.
    DecodeStatus Decode(CheckedPacket& packet, uint8_t flags, const vmk::shared_ptr<ModelArena>& arena = {});
    // The size of the geometry section at `pData` (at most `size` bytes)
    // and the arena bytes its arrays take when Decode reads it. False when
    // the section does not hold what its counts declare; Decode then
    // refuses it with its own status.
    static bool MeasureSection(const uint8_t* pData, uint64_t size, uint8_t flags, uint64_t& sectionBytes,
                               uint64_t& arenaBytes);
    // The arena bytes a copy's plain arrays take.
    uint64_t CopyArenaBytes() const;

    // Reserves every LOD list for `indexCount`, the face arrays for a third
    // of it and both vertex arrays for `vertexCount`. Arrays that grow for
    // it leave the batch's arena for the heap, and the batch lets the arena
    // go when no array takes memory from it any more.
    void Reserve(uint32_t indexCount, uint32_t vertexCount);
    // Appends `other` (both batches hold full-precision positions). False,
    // leaving this batch as it was, when the result would reach 0xFFFF
    // vertices or, keeping the maps, more bones or labels than a batch
    // holds.
    bool Append(const GeometryBatch& other, bool keepAnimationMaps);
    // Rebuilds the batch from `parts` in that order; `newFirstVertices`
    // (one per part) receives each part's new first vertex. False, leaving
    // the batch as it was, when a range lies outside the batch or the result
    // would reach 0xFFFF vertices.
    bool ExtractParts(std::span<const PartRange> parts, std::span<uint32_t> newFirstVertices);

    // Colour and tile data, edits, welding and bounds
    // (GeometryBatch_Edits.cpp). Index ranges are LOD-0 index positions,
    // clamped to the list.
    void ApplyColours(uint32_t firstIndex, uint32_t endIndex, int32_t lightness, int32_t amount, int32_t brightness);
    // `windowSize` is width + 256 x height, each at least 1.
    void SetTilePositions(uint32_t firstIndex, uint32_t endIndex, uint8_t level, int32_t tileOffsetX,
                          int32_t tileOffsetZ, uint8_t firstTileX, uint8_t firstTileZ, uint16_t windowSize);
    // Every vertex that is not part of a flat triangle (three equal
    // normals) and whose position holds more than one smooth vertex with a
    // non-zero summed normal takes that (unit) normal.
    void WeldNormals(const ModelNormalTable& table);
    // The same with each vertex's position entry given: `perVertex[v]` for
    // vertex v (null for none), one per vertex.
    void WeldNormals(std::span<const WeldedNormal* const> perVertex);
    // The same with vertex v's entry given as `sums[entryOfVertex[v]]` (an
    // index past `sums` for none).
    void WeldNormals(std::span<const WeldedNormal> sums, std::span<const uint32_t> entryOfVertex);
    // Returns how many vertices took bone 0 because the batch had no room
    // for another bone id (0 when all were placed).
    uint32_t ShareBones(ModelBoneTable& table);
    void TransformByMatrix(const Matrix4x4& matrix);
    void Translate(const Vector3& offset);
    void RotateByQuaternion(const Quaternion& rotation, bool rotateNormals);
    void RotateQuarterTurns(int32_t turns, bool rotateNormals);
    void Mirror();
    void Recolour(std::span<const uint16_t> sourceColours, std::span<const uint16_t> targetColours);
    void CalculateBounds();

    // Packing and upload (GeometryBatch_Upload.cpp).
    void CreateSecondaryVertexBuffers();
    void ConstructFinishAndUpload();
    // How many of the first `numLods` lists an upload keeps: from the last
    // down, a list is dropped unless it is not empty, saves at least 200
    // indices on the one before and is at most 98 % of it.
    static int32_t CountKeptLods(std::span<const uint32_t> indexCounts, int32_t numLods);
    // Hidden batches only: frees every CPU array.
    void ReleaseData();
    void ReleaseGPUResources();

    // The geometry layout: stream 0 positions (stride 8), stream 1 vertex
    // records (stride 24). One object for the program.
    static const VertexDeclaration& GetVertexDeclaration();

    // Queries.
    bool VertexBuffersInitialised() const { return !m_vertexDataBufferPosLP.empty(); }
    // LODs whose GPU objects exist (0 before the upload and after
    // ReleaseGPUResources).
    int32_t GetUploadedLodCount() const { return static_cast<int32_t>(m_uploadedLods); }
    bool IsHidden() const { return m_hidden != 0; }
    bool IsDirty() const { return m_dirty != 0; }
    void SetDirty(bool dirty) { m_dirty = dirty ? 1 : 0; }
    bool HasFaceColours() const { return m_hasFaceColours != 0; }
    bool HasFaceAlphas() const { return m_hasFaceAlphas != 0; }
    bool HasSmoothNormals() const { return m_smoothNormals != 0; }
    void SetSmoothNormals(bool smooth) { m_smoothNormals = smooth ? 1 : 0; }
    float GetDequantisationScale() const { return m_dequantisationScale; }
    const AABB& GetBounds() const { return m_aabb; }
    int32_t GetNumLods() const { return m_numLods; }
    uint32_t GetIndexCount(int32_t lod) const;
    // For the instance's part records after an upload: LOD 0 stays on the
    // CPU; the other lists are freed.
    std::span<const uint16_t> GetIndices(int32_t lod) const { return m_vertexIndexBuffers[lod]; }
    uint32_t GetFaceCount() const { return static_cast<uint32_t>(m_faceColours.size()); }
    uint32_t GetVertexCount() const;
    std::span<const uint16_t> GetFaceColours() const { return m_faceColours; }
    // The model's per-face colour edits (lightness, HSL blend) write in place.
    std::span<uint16_t> GetFaceColours() { return m_faceColours; }
    std::span<const uint8_t> GetFaceAlphas() const { return m_faceAlphas; }
    std::span<const VertexRecord> GetVertices() const { return m_vertexDataBuffer; }
    // Material slots and batch flags are written by the instance.
    std::span<VertexRecord> GetVertices() { return m_vertexDataBuffer; }
    std::span<const PositionRecord> GetPositions() const { return m_vertexDataBufferPos; }
    // The model's per-vertex edits (ground fitting) write in place; the
    // caller marks the batch dirty.
    std::span<PositionRecord> GetPositions() { return m_vertexDataBufferPos; }
    std::span<const PackedPosition> GetPackedPositions() const { return m_vertexDataBufferPosLP; }
    // For the screen pick, worked out when the packed positions are made:
    // the positions LOD 0 names no index for, ascending, when every index
    // names a position and few (at most one in 16) are unnamed; null when
    // not so, or once the indices or positions have changed.
    const vmk::vector<uint32_t>* GetUnusedPackedPositions() const
    {
        const bool known = m_coveredVertexCount != 0 && m_coveredVertexCount == m_vertexDataBufferPosLP.size() &&
                           m_coveredIndexCount == m_vertexIndexBuffers[0].size();
        return known ? &m_unusedPackedPositions : nullptr;
    }
    uint8_t GetBoneCount() const { return m_boneCount; }
    uint8_t GetLabelCount() const { return m_labelCount; }
    std::span<const IdMapEntry> GetBoneIDMap() const { return m_boneIDMap; }
    std::span<const IdMapEntry> GetLabelIDMap() const { return m_labelIDMap; }
    std::span<const BoneVertexList> GetBoneVertexLists() const { return m_boneVertexLists; }
    // Null before the upload and for LODs trimmed away.
    InputAssemblerState* GetInputAssemblerState(int32_t lod);
    // The GPU objects are made by the first upload or the first of these
    // accessors (see GPUObjects).
    IndexBuffer& GetIndexBuffer(int32_t lod) { return GPU().indexBuffers[lod]; }
    VertexBuffer& GetPositionVertexBuffer() { return GPU().positionVertexBuffer; }
    VertexBuffer& GetAttributeVertexBuffer() { return GPU().attributeVertexBuffer; }
    // Whether the position buffer holds a GL buffer (an uploaded batch),
    // without making the GPU objects.
    bool IsPositionBufferCreated() const { return m_pGPU != nullptr && m_pGPU->positionVertexBuffer.IsCreated(); }

    // Bounds of the positions; the model's bound steps read and merge it.
    AABB m_aabb;

private:
    void Clear();
    // The local index of a bone id, adding it when new; -1 when the batch
    // has no room left.
    int32_t LocalBone(uint16_t id);
    int32_t LocalLabel(uint16_t id);
    void AddToBoneList(uint8_t bone, uint16_t vertex);
    void RebuildBoneVertexLists();
    // True when `parts`, in their order, already lie one after the other and
    // cover every array, so that extracting them would leave the batch as it is.
    bool PartsLieInOrder(std::span<const PartRange> parts) const;
    // Whether any array has an arena's allocator.
    bool ArraysUseArena() const;

    // Declared before the arrays, so it outlives the memory they take from
    // it; null when the arrays are all on the heap.
    vmk::shared_ptr<ModelArena> m_arena;
    uint8_t m_boneCount = 1;
    uint8_t m_dirty = 0;
    uint8_t m_hasFaceColours = 0;
    uint8_t m_hasFaceAlphas = 0;
    uint8_t m_smoothNormals = 0;
    uint8_t m_hidden = 0;
    float m_dequantisationScale = 1.0f;
    uint8_t m_labelCount = 1;
    ModelArray<IdMapEntry> m_labelIDMap;
    ModelArray<IdMapEntry> m_boneIDMap;
    ModelArray<BoneVertexList> m_boneVertexLists;
    int32_t m_numLods = 0;
    std::array<ModelArray<uint16_t>, MAX_LOD_LEVELS> m_vertexIndexBuffers;
    ModelArray<uint16_t> m_faceColours;
    ModelArray<uint8_t> m_faceAlphas;
    ModelArray<VertexRecord> m_vertexDataBuffer;
    ModelArray<PositionRecord> m_vertexDataBufferPos;
    vmk::vector<PackedPosition> m_vertexDataBufferPosLP;
    // The buffers and input states that draw the batch. Each buffer is a
    // render resource that registers as live when it is made, so they are
    // made only when the batch is uploaded (or asked for them): a copy that
    // a worker edits and merges away never has them (making and dropping
    // them was about a tenth of the combined-location worker).
    struct GPUObjects {
        std::array<IndexBuffer, MAX_LOD_LEVELS> indexBuffers;
        VertexBuffer attributeVertexBuffer;
        VertexBuffer positionVertexBuffer;
        std::array<InputAssemblerState, MAX_LOD_LEVELS> inputAssemblerStates;
    };
    GPUObjects& GPU();
    std::unique_ptr<GPUObjects> m_pGPU;
    // LODs whose GPU objects exist.
    int32_t m_uploadedLods = 0;
    // The LOD 0 index and packed position counts for which the unused
    // positions were listed (0: not listed).
    uint32_t m_coveredIndexCount = 0;
    uint32_t m_coveredVertexCount = 0;
    vmk::vector<uint32_t> m_unusedPackedPositions;
};

} // namespace zun::graphics
