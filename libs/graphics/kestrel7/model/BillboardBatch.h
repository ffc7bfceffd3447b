#pragma once
// The camera-facing quads (billboards) of one model section: four corner
// vertices and six 16-bit indices per billboard, a colour and an alpha per
// billboard, and the tables that map the section's animation ids (bones,
// face labels, billboard labels) to small per-batch indices. Once uploaded
// it also owns the vertex buffer, index buffer and input-assembler state
// that draw it.
//
// Billboards are not turned toward the camera here: each corner carries the
// billboard's centre and a signed corner offset, and the billboard vertex
// shader places it. The CPU side builds, edits and uploads the vertex data;
// the arrays stay after the upload, so a batch whose GPU objects were
// released can be uploaded again.
//
// Batches come from the model pools and are shared by the batch instances
// that place them in models. A batch has no lock: its model builds, edits,
// uploads and draws it from one thread at a time.
//
// The section body comes from content: Decode bounds every read and every
// per-batch limit and answers a status; a refused section leaves an empty
// batch, which the model decoder throws away with the model.

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/model/BatchPartRecord.h"
#include "libs/graphics/kestrel7/model/BillboardVertex.h"
#include "libs/hal/render/IndexBuffer.h"
#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/math/primitives/AABB.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun {
class VertexDeclaration;
}

namespace zun::graphics {

class BillboardBatch {
public:
    // Sorted (key, value) pairs: animation id to per-batch index (1, 2, ...).
    using IDMap = vmk::flat_map<uint16_t, uint16_t>;
    // Bone index to the vertices that use it (bone index 0 included).
    using BoneVertexMap = vmk::flat_map<uint16_t, vmk::vector<uint16_t>>;

    // Indices are 16 bits: a batch holds fewer vertices than this.
    static constexpr uint32_t VERTEX_LIMIT = 65535;
    static constexpr uint32_t VERTICES_PER_BILLBOARD = 4;
    static constexpr uint32_t INDICES_PER_BILLBOARD = 6;
    // Bytes of one billboard record in a section body.
    static constexpr uint32_t RECORD_SIZE = 30;
    // An animation id that names nothing.
    static constexpr uint16_t NO_ID = 0xFFFF;

    enum class DecodeResult : uint8_t {
        OK = 0,
        // The body ends before its count or its records.
        TRUNCATED,
        // Four vertices per billboard reach the 16-bit index limit.
        TOO_MANY_VERTICES,
        TOO_MANY_FACE_LABELS,
        TOO_MANY_BONES,
        TOO_MANY_BILLBOARD_LABELS,
    };
    static const char* GetDecodeResultName(DecodeResult result);

    // Empty: an empty box, counts 1, no GPU objects.
    BillboardBatch();
    // Copies the data (the box's radius recomputed on demand); the GPU
    // objects of the copy are new and not created: it is uploaded again
    // before it is drawn.
    BillboardBatch(const BillboardBatch& other);
    BillboardBatch& operator=(const BillboardBatch&) = delete;
    ~BillboardBatch();

    // A new batch from the batch pool (the heap when it is full).
    static vmk::shared_ptr<BillboardBatch> CreateShared();
    static vmk::shared_ptr<BillboardBatch> CreateShared(const BillboardBatch& source);

    // Reads one billboard section body (a 16-bit count, then 30-byte
    // records) from the packet's position and replaces the batch's
    // billboards. Anything but OK leaves the batch empty.
    DecodeResult Decode(CheckedPacket& packet);

    // Writes the colour bytes of the vertices named by index positions
    // [first, end) from their billboard's HSL colour and alpha; positions
    // outside the index data are skipped.
    void ApplyColours(uint32_t first, uint32_t end);
    // For each pair i (up to the shorter list), in order, every billboard
    // colour equal to source[i] becomes target[i]; a colour changed by one
    // pair can be changed again by a later one. The vertex colours follow at
    // the next ApplyColours.
    void Recolour(std::span<const uint16_t> sourceColours, std::span<const uint16_t> targetColours);
    // Rewrites the batch in a new part order: `order` lists the old records'
    // positions in their new order, `newParts` the records at those places
    // with their new (consecutive) ranges. False, changing nothing, when a
    // record does not fit the batch or the lists disagree.
    bool ReorderByParts(std::span<const BatchPartRecord> oldParts, std::span<const BatchPartRecord> newParts,
                        std::span<const int32_t> order);

    // Grows the capacities so that `indices` indices (and a colour and an
    // alpha per six of them) and `vertices` vertices fit; sizes stay.
    void Reserve(uint32_t indices, uint32_t vertices);
    // Appends `other`'s billboards (its indices moved past this batch's
    // vertices) and grows the box. With `keepAnimation` the appended
    // vertices' bone, face-label and billboard-label bytes are mapped to
    // this batch's indices of the same ids (new ids added); without, every
    // vertex's three bytes are zeroed and the id maps emptied, since no
    // transforms are uploaded for a batch without them. The GPU objects are
    // released. False, changing nothing, when the vertices or the ids would
    // pass the batch's limits. Appending a batch to itself does nothing.
    bool Append(const BillboardBatch& other, bool keepAnimation);

    // Uploads the index and vertex data and sets up the input-assembler
    // state; nothing when there are no indices or the buffers exist. The
    // compact layout is taken when every centre (and the box, when it was
    // computed) fits 16-bit coordinates. Needs the locked render context.
    void CreateBuffers();
    // Clears the input-assembler state and destroys the buffers; the arrays
    // stay for the next upload.
    void ReleaseGPUResources();

    // The shared layouts of the full (36-byte) and compact (28-byte)
    // vertices. Billboard shader programs are made against the full one.
    static const VertexDeclaration& GetVertexDeclaration();
    static const VertexDeclaration& GetLowPrecisionVertexDeclaration();

    AABB& GetBoundingBox() { return m_boundingBox; }
    const AABB& GetBoundingBox() const { return m_boundingBox; }
    bool IsTransformed() const { return m_transformed != 0; }
    void SetTransformed(bool transformed) { m_transformed = transformed ? 1 : 0; }

    uint8_t GetFaceLabelCount() const { return m_faceLabelCount; }
    const IDMap& GetFaceLabelIDMap() const { return m_faceLabelIDMap; }
    uint8_t GetBoneCount() const { return m_boneCount; }
    const IDMap& GetBoneIDMap() const { return m_boneIDMap; }
    const BoneVertexMap& GetBoneVertexMap() const { return m_boneVertexMap; }
    uint8_t GetBillboardLabelCount() const { return m_billboardLabelCount; }
    const IDMap& GetBillboardLabelIDMap() const { return m_billboardLabelIDMap; }

    uint32_t GetBillboardCount() const { return static_cast<uint32_t>(m_billboardColours.size()); }
    uint32_t GetVertexCount() const { return static_cast<uint32_t>(m_vertexDataBuffer.size()); }
    const vmk::vector<uint16_t>& GetIndexData() const { return m_indexDataBuffer; }
    const vmk::vector<uint16_t>& GetBillboardColours() const { return m_billboardColours; }
    // The model's colour edits (lightness, HSL blend) write in place.
    vmk::vector<uint16_t>& GetBillboardColours() { return m_billboardColours; }
    const vmk::vector<uint8_t>& GetBillboardAlphas() const { return m_billboardAlphas; }
    // Edits and the instance's material slots write the vertices in place.
    vmk::vector<BillboardVertex>& GetVertexData() { return m_vertexDataBuffer; }
    const vmk::vector<BillboardVertex>& GetVertexData() const { return m_vertexDataBuffer; }

    // Set by CreateBuffers when the compact layout was uploaded.
    bool IsLowPrecision() const { return m_lowPrecision != 0; }
    IndexBuffer& GetIndexBuffer() { return m_indexBuffer; }
    const IndexBuffer& GetIndexBuffer() const { return m_indexBuffer; }
    VertexBuffer& GetVertexBuffer() { return m_vertexBuffer; }
    const VertexBuffer& GetVertexBuffer() const { return m_vertexBuffer; }
    InputAssemblerState& GetInputAssemblerState() { return m_inputAssemblerState; }
    const InputAssemblerState& GetInputAssemblerState() const { return m_inputAssemblerState; }

private:
    void Clear();
    // Every vertex centre fits the compact layout's 16-bit coordinates.
    bool VerticesFitLowPrecision() const;

    AABB m_boundingBox;
    uint8_t m_transformed = 0;
    uint8_t m_faceLabelCount = 1;
    IDMap m_faceLabelIDMap;
    uint8_t m_boneCount = 1;
    IDMap m_boneIDMap;
    BoneVertexMap m_boneVertexMap;
    uint8_t m_billboardLabelCount = 1;
    IDMap m_billboardLabelIDMap;
    vmk::vector<uint16_t> m_indexDataBuffer;
    vmk::vector<uint16_t> m_billboardColours;
    vmk::vector<uint8_t> m_billboardAlphas;
    vmk::vector<BillboardVertex> m_vertexDataBuffer;
    uint8_t m_lowPrecision = 0;
    IndexBuffer m_indexBuffer;
    VertexBuffer m_vertexBuffer;
    InputAssemblerState m_inputAssemblerState;
};

} // namespace zun::graphics
