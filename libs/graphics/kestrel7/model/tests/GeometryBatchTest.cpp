// Geometry batches on the CPU: section decoding and its refusals, the LOD
// rule, packing, copies, appends, parts, edits, welding and bone sharing.
// Sections are written by the test content writer from tables.

#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/heap/HeapAllocator.h"
#include "libs/heap/HeapInterface.h"
#include "libs/math/colour/ColourUtils.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/GeometryBodyWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::testcontent;
using Status = GeometryBatch::DecodeStatus;

constexpr uint8_t SECTION_END_MARK = 0xA5;

// Decodes the body followed by one mark byte; a decode that answers OK must
// stop right before the mark.
Status DecodeBody(GeometryBatch& batch, const GeometryBodyDesc& desc)
{
    Bytes bytes = WriteGeometryBody(desc);
    const size_t bodySize = bytes.size();
    bytes.push_back(SECTION_END_MARK);
    CheckedPacket packet(bytes.data(), bytes.size());
    const Status status = batch.Decode(packet, GeometryBodyFlags(desc));
    if (status == Status::OK) {
        EXPECT_EQ(packet.GetPos(), bodySize);
        EXPECT_EQ(packet.GetUInt8(), SECTION_END_MARK);
    }
    return status;
}

std::vector<uint16_t> Indices(const GeometryBatch& batch, int32_t lod)
{
    const auto indices = batch.GetIndices(lod);
    return {indices.begin(), indices.end()};
}

uint8_t LocalOf(std::span<const GeometryBatch::IdMapEntry> map, uint16_t id)
{
    for (const auto& entry : map) {
        if (entry.id == id) {
            return static_cast<uint8_t>(entry.local);
        }
    }
    return 0xFF;
}

Vector3 PositionOf(const GeometryBatch& batch, uint32_t vertex)
{
    const auto& position = batch.GetPositions()[vertex];
    return {position.x, position.y, position.z};
}

TEST(GeometryBatchDecodeTest, ASectionDecodesEveryField)
{
    GeometryBodyDesc desc = StripGeometryBody(4, {-100, 5, 7});
    AddStripLod(desc, 2);
    desc.faceColours = {0x1111, 0x2222, 0x3333, 0x4444};
    desc.faceAlphas = {10, 20, 30, 40};
    desc.faceLabels = {0xFFFF, 900, 900, 33};
    desc.boneIds = true;
    // Bone ids 5 and 261 share their low byte and still stay apart.
    const uint16_t bones[] = {0xFFFF, 5, 261, 5, 0xFFFF, 261};
    for (size_t v = 0; v < desc.vertices.size(); ++v) {
        desc.vertices[v].boneId = bones[v];
        desc.vertices[v].normal = {static_cast<int8_t>(v), -127, 3};
        desc.vertices[v].tangent = {1, 2, static_cast<int8_t>(-v), -128};
    }
    desc.hidden = true;

    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, desc), Status::OK);
    EXPECT_TRUE(batch.IsHidden());
    EXPECT_TRUE(batch.HasFaceColours());
    EXPECT_TRUE(batch.HasFaceAlphas());
    EXPECT_FALSE(batch.IsDirty());

    // Two LODs in the section fill all five lists, the last three copies of
    // LOD 1.
    EXPECT_EQ(batch.GetNumLods(), 5);
    EXPECT_EQ(Indices(batch, 0), desc.lods[0]);
    for (int32_t lod = 1; lod < 5; ++lod) {
        EXPECT_EQ(Indices(batch, lod), desc.lods[1]) << "LOD " << lod;
    }
    EXPECT_EQ(std::vector<uint16_t>(batch.GetFaceColours().begin(), batch.GetFaceColours().end()), desc.faceColours);
    EXPECT_EQ(std::vector<uint8_t>(batch.GetFaceAlphas().begin(), batch.GetFaceAlphas().end()), desc.faceAlphas);

    ASSERT_EQ(batch.GetVertexCount(), 6u);
    for (uint32_t v = 0; v < 6; ++v) {
        const auto& source = desc.vertices[v];
        const auto& vertex = batch.GetVertices()[v];
        EXPECT_EQ(PositionOf(batch, v).x, source.position[0]);
        EXPECT_EQ(PositionOf(batch, v).y, source.position[1]);
        EXPECT_EQ(PositionOf(batch, v).z, source.position[2]);
        EXPECT_EQ(vertex.normal[0], source.normal[0]);
        EXPECT_EQ(vertex.normal[1], -127);
        EXPECT_EQ(vertex.tangent[2], source.tangent[2]);
        EXPECT_EQ(vertex.tangent[3], -128);
        EXPECT_EQ(vertex.u, source.uv[0]);
        EXPECT_EQ(vertex.v, source.uv[1]);
    }
    EXPECT_EQ(batch.m_aabb.GetMin().x, -100.0f);
    EXPECT_EQ(batch.m_aabb.GetMax().x, -50.0f);

    // Bones: 0xFFFF is bone 0 and listed there; ids in first-seen order.
    EXPECT_EQ(batch.GetBoneCount(), 3);
    ASSERT_EQ(batch.GetBoneIDMap().size(), 2u);
    EXPECT_EQ(LocalOf(batch.GetBoneIDMap(), 5), 1);
    EXPECT_EQ(LocalOf(batch.GetBoneIDMap(), 261), 2);
    EXPECT_EQ(batch.GetBoneIDMap()[0].id, 5) << "the map is sorted by id";
    const std::vector<uint8_t> expectedBones = {0, 1, 2, 1, 0, 2};
    for (uint32_t v = 0; v < 6; ++v) {
        EXPECT_EQ(batch.GetPositions()[v].bone, expectedBones[v]) << v;
    }
    const auto lists = batch.GetBoneVertexLists();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].bone, 0);
    EXPECT_EQ(std::vector<uint16_t>(lists[0].vertices.begin(), lists[0].vertices.end()), (std::vector<uint16_t>{0, 4}));
    EXPECT_EQ(std::vector<uint16_t>(lists[2].vertices.begin(), lists[2].vertices.end()), (std::vector<uint16_t>{2, 5}));

    // Labels go to the three vertices of their LOD-0 face; a later face
    // overwrites a shared vertex.
    EXPECT_EQ(batch.GetLabelCount(), 3);
    const uint8_t label900 = LocalOf(batch.GetLabelIDMap(), 900);
    const uint8_t label33 = LocalOf(batch.GetLabelIDMap(), 33);
    EXPECT_EQ(label900, 1);
    EXPECT_EQ(label33, 2);
    // Faces: 0 = (0 1 2), 1 = (1 3 2), 2 = (2 3 4), 3 = (3 5 4).
    const std::vector<uint8_t> expectedLabels = {0, 1, 1, 2, 2, 2};
    for (uint32_t v = 0; v < 6; ++v) {
        EXPECT_EQ(batch.GetPositions()[v].label, expectedLabels[v]) << v;
    }
}

TEST(GeometryBatchDecodeTest, AbsentFaceDataTakesItsDefaults)
{
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, StripGeometryBody(3)), Status::OK);
    EXPECT_FALSE(batch.IsHidden());
    EXPECT_FALSE(batch.HasFaceColours());
    EXPECT_EQ(std::vector<uint16_t>(batch.GetFaceColours().begin(), batch.GetFaceColours().end()),
              (std::vector<uint16_t>{0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(std::vector<uint8_t>(batch.GetFaceAlphas().begin(), batch.GetFaceAlphas().end()),
              (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(batch.GetBoneCount(), 1);
    EXPECT_TRUE(batch.GetBoneVertexLists().empty());
    EXPECT_EQ(batch.GetLabelCount(), 1);
}

TEST(GeometryBatchDecodeTest, BrokenSectionsAreRefusedAndLeaveAnEmptyBatch)
{
    const struct {
        GeometryBodyFault fault;
        Status status;
    } cases[] = {
        {GeometryBodyFault::NO_LODS, Status::BAD_LOD_COUNT},
        {GeometryBodyFault::SIX_LODS, Status::BAD_LOD_COUNT},
        {GeometryBodyFault::EMPTY_LOD, Status::EMPTY_LOD},
        {GeometryBodyFault::INDEX_COUNT_NOT_TRIANGLES, Status::NOT_TRIANGLES},
        {GeometryBodyFault::LOD0_NOT_THREE_PER_FACE, Status::FACE_COUNT_MISMATCH},
        {GeometryBodyFault::INDEX_AT_VERTEX_COUNT, Status::INDEX_OUT_OF_RANGE},
        {GeometryBodyFault::FIFTY_SIX_BONES, Status::TOO_MANY_BONES},
        {GeometryBodyFault::THIRTY_TWO_LABELS, Status::TOO_MANY_LABELS},
        {GeometryBodyFault::VERTEX_COUNT_ABOVE_BYTES, Status::TRUNCATED},
        {GeometryBodyFault::FACE_COUNT_ABOVE_BYTES, Status::TRUNCATED},
        {GeometryBodyFault::TOO_MANY_VERTICES, Status::TOO_MANY_VERTICES},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(GeometryBodyFaultName(item.fault));
        GeometryBatch batch;
        ASSERT_EQ(DecodeBody(batch, StripGeometryBody(2)), Status::OK);
        const Status status = DecodeBody(batch, BrokenGeometryBody(item.fault));
        EXPECT_EQ(status, item.status) << GeometryBatch::DecodeStatusName(status);
        EXPECT_EQ(batch.GetVertexCount(), 0u);
        EXPECT_EQ(batch.GetNumLods(), 0);
        EXPECT_EQ(batch.GetFaceCount(), 0u);
        EXPECT_EQ(batch.GetBoneCount(), 1);
        EXPECT_EQ(batch.GetLabelCount(), 1);
    }
}

TEST(GeometryBatchDecodeTest, TheLimitsThemselvesStillDecode)
{
    // 55 bone ids and 31 label ids are the most a batch holds.
    GeometryBodyDesc desc = StripGeometryBody(60);
    desc.boneIds = true;
    for (size_t v = 0; v < desc.vertices.size(); ++v) {
        desc.vertices[v].boneId = static_cast<uint16_t>(100 + v % 55);
    }
    for (uint16_t f = 0; f < 60; ++f) {
        desc.faceLabels.push_back(static_cast<uint16_t>(200 + f % 31));
    }
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, desc), Status::OK);
    EXPECT_EQ(batch.GetBoneCount(), 56);
    EXPECT_EQ(batch.GetLabelCount(), 32);
}

TEST(GeometryBatchDecodeTest, EveryCutOfASectionIsRefused)
{
    GeometryBodyDesc desc = StripGeometryBody(5);
    AddStripLod(desc, 2);
    desc.faceColours.assign(5, 0x2345);
    desc.faceAlphas.assign(5, 128);
    desc.faceLabels.assign(5, 77);
    desc.boneIds = true;
    const Bytes bytes = WriteGeometryBody(desc);
    for (size_t size = 0; size < bytes.size(); ++size) {
        CheckedPacket packet(bytes.data(), size);
        GeometryBatch batch;
        EXPECT_EQ(batch.Decode(packet, GeometryBodyFlags(desc)), Status::TRUNCATED) << "size " << size;
        EXPECT_EQ(batch.GetVertexCount(), 0u);
    }
}

TEST(GeometryBatchUploadRuleTest, TrailingLodsMustSaveEnough)
{
    const struct {
        std::vector<uint32_t> counts;
        int32_t kept;
    } cases[] = {
        {{300, 299}, 1},        // saves one index
        {{1000, 500}, 2},       // saves half
        {{600, 400}, 2},        // exactly 200 fewer
        {{600, 401}, 1},        // 199 fewer
        {{12000, 11760}, 2},    // exactly 98 %
        {{12000, 11761}, 1},    // 240 fewer, but above 98 %
        {{1000, 500, 0}, 2},    // an empty last list goes
        {{1000, 500, 490, 100, 90}, 4},  // only the tail is trimmed
        {{1000, 995, 500}, 3},           // a kept list keeps the ones before it
        {{1000, 500, 250, 50, 40}, 4},
        {{900}, 1},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(GeometryBatch::CountKeptLods(item.counts, static_cast<int32_t>(item.counts.size())), item.kept)
            << ::testing::PrintToString(item.counts);
    }
}

TEST(GeometryBatchPackingTest, LargeBatchesAreScaledAndSmallOnesKeptExact)
{
    // Inside +-32767: integer positions stay exact with scale 1.
    GeometryBatch small;
    ASSERT_EQ(DecodeBody(small, StripGeometryBody(4, {-32768, 32757, 123})), Status::OK);
    small.CreateSecondaryVertexBuffers();
    EXPECT_EQ(small.GetDequantisationScale(), 1.0f);
    EXPECT_TRUE(small.VertexBuffersInitialised());
    EXPECT_TRUE(small.GetPositions().empty());
    EXPECT_EQ(small.GetPackedPositions()[0].x, -32768);
    EXPECT_EQ(small.GetPackedPositions()[1].y, 32767);
    EXPECT_EQ(small.GetPackedPositions()[3].x, -32738);
    EXPECT_EQ(small.GetPackedPositions()[3].z, 123);

    // Reaching x = 40000 after an edit: factor 32767 / 40000, and the bounds
    // come back within one step.
    GeometryBatch large;
    GeometryBodyDesc desc = StripGeometryBody(4, {-20000, -300, 700});
    desc.vertices[5].position = {20000, 9, -31000};
    ASSERT_EQ(DecodeBody(large, desc), Status::OK);
    Matrix4x4 twice = Matrix4x4::Identity();
    twice.m[0][0] = 2.0f;
    large.TransformByMatrix(twice);
    EXPECT_TRUE(large.IsDirty());
    large.CalculateBounds();
    const AABB before = large.m_aabb;
    EXPECT_EQ(before.GetMax().x, 40000.0f);
    large.CreateSecondaryVertexBuffers();
    const float step = 40000.0f / 32767.0f;
    EXPECT_FLOAT_EQ(large.GetDequantisationScale(), step);
    EXPECT_NEAR(large.GetPackedPositions()[5].x, 32767, 1);
    EXPECT_NEAR(large.GetPackedPositions()[0].x, -32767, 1);
    large.CalculateBounds();
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(large.m_aabb.GetMin()[axis], before.GetMin()[axis], step) << axis;
        EXPECT_NEAR(large.m_aabb.GetMax()[axis], before.GetMax()[axis], step) << axis;
    }
}

TEST(GeometryBatchPackingTest, ACopyOfAPackedBatchKeepsItsScale)
{
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, StripGeometryBody(2, {30000, 0, 0})), Status::OK);
    batch.Translate({30000.0f, 0.0f, 0.0f});
    batch.CreateSecondaryVertexBuffers();
    ASSERT_GT(batch.GetDequantisationScale(), 1.0f);
    const GeometryBatch copy(batch);
    EXPECT_EQ(copy.GetDequantisationScale(), batch.GetDequantisationScale());
    ASSERT_EQ(copy.GetPackedPositions().size(), batch.GetPackedPositions().size());
    EXPECT_EQ(copy.GetPackedPositions()[3].x, batch.GetPackedPositions()[3].x);
    EXPECT_TRUE(copy.VertexBuffersInitialised());
    GeometryBatch copyOfCopy(copy);
    copyOfCopy.CalculateBounds();
    batch.CalculateBounds();
    EXPECT_EQ(copyOfCopy.m_aabb.GetMax().x, batch.m_aabb.GetMax().x);
}

TEST(GeometryBatchCopyTest, ACopyHoldsEveryArrayInItsOwnMemory)
{
    GeometryBodyDesc desc = StripGeometryBody(6, {0, 40, 0});
    AddStripLod(desc, 3);
    desc.faceColours = {11, 12, 13, 14, 15, 16};
    desc.faceAlphas = {1, 2, 3, 4, 5, 6};
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, desc), Status::OK);
    batch.Translate({0.5f, 0.0f, -3.0f});
    GeometryBatch copy(batch);

    const auto sameBytes = [](auto a, auto b) {
        return a.size() == b.size() && a.data() != b.data() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
    };
    for (int32_t lod = 0; lod < GeometryBatch::MAX_LOD_LEVELS; ++lod) {
        EXPECT_TRUE(sameBytes(copy.GetIndices(lod), batch.GetIndices(lod))) << lod;
    }
    EXPECT_TRUE(sameBytes(copy.GetFaceColours(), batch.GetFaceColours()));
    EXPECT_TRUE(sameBytes(copy.GetFaceAlphas(), batch.GetFaceAlphas()));
    EXPECT_TRUE(sameBytes(copy.GetVertices(), batch.GetVertices()));
    ASSERT_EQ(copy.GetPositions().size(), batch.GetPositions().size());
    for (size_t v = 0; v < batch.GetPositions().size(); ++v) {
        EXPECT_EQ(copy.GetPositions()[v].x, batch.GetPositions()[v].x) << v;
        EXPECT_EQ(copy.GetPositions()[v].z, batch.GetPositions()[v].z) << v;
    }
    EXPECT_EQ(copy.GetNumLods(), batch.GetNumLods());

    // Changing the copy leaves the source as it was.
    copy.Translate({100.0f, 0.0f, 0.0f});
    EXPECT_EQ(batch.GetPositions()[0].x, 0.5f);
}

// Counts what the engine heap frees while it sits in front of its allocator.
class HeapFreeCounter final : public HeapAllocator {
public:
    explicit HeapFreeCounter(HeapAllocator* pNext) : m_pNext(pNext) {}
    void* Allocate(uint64_t size, uint32_t tag, uint32_t flags) override { return m_pNext->Allocate(size, tag, flags); }
    void* AllocateAligned(uint64_t size, uint32_t tag, uint64_t alignment, uint32_t flags) override
    {
        return m_pNext->AllocateAligned(size, tag, alignment, flags);
    }
    void Free(void* pointer, uint32_t flags) override
    {
        m_count += pointer != nullptr ? 1 : 0;
        m_pNext->Free(pointer, flags);
    }
    void FreeAligned(void* pointer, uint32_t flags) override
    {
        m_count += pointer != nullptr ? 1 : 0;
        m_pNext->FreeAligned(pointer, flags);
    }
    void CaptureCallstack(uint64_t* pFirstFrame, uint32_t skip) override { m_pNext->CaptureCallstack(pFirstFrame, skip); }
    int64_t GetCount() const { return m_count; }

private:
    HeapAllocator* m_pNext;
    int64_t m_count = 0;
};

// A copy takes one block for all its plain arrays (a block per array made
// copying members a large share of the combined-location worker); when a
// merge reserves every array past it, the arrays move to the heap and the
// block goes.
TEST(GeometryBatchCopyTest, ACopyTakesOneBlockThatGoesWhenItsArraysGrow)
{
    GeometryBodyDesc desc = StripGeometryBody(12);
    for (uint32_t faces : {9u, 6u, 3u, 1u}) {
        AddStripLod(desc, faces);
    }
    desc.faceColours.assign(12, 5);
    desc.faceAlphas.assign(12, 9);
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, desc), Status::OK);
    ASSERT_EQ(batch.GetNumLods(), 5);

    std::optional<GeometryBatch> copy;
    copy.emplace(batch); // the batch pool and the heap warm up
    copy.reset();
    const int64_t calls = testing_support::CountHeapAllocations([&] { copy.emplace(batch); });
    // The block and its owner; nine arrays on the heap took nine.
    EXPECT_LE(calls, 2);

    HeapFreeCounter frees(GetHeapInterface()->GetCurrentAllocator());
    GetHeapInterface()->PushAllocator(&frees);
    copy->Reserve(600, 400);
    GetHeapInterface()->PopAllocator();
    EXPECT_GE(frees.GetCount(), 1) << "the block outlived the arrays that left it";

    // The arrays kept their bytes and grow on the heap.
    for (int32_t lod = 0; lod < GeometryBatch::MAX_LOD_LEVELS; ++lod) {
        EXPECT_EQ(Indices(*copy, lod), Indices(batch, lod)) << lod;
    }
    ASSERT_EQ(copy->GetVertices().size(), batch.GetVertices().size());
    EXPECT_EQ(std::memcmp(copy->GetVertices().data(), batch.GetVertices().data(), batch.GetVertices().size_bytes()), 0);
    EXPECT_EQ(copy->GetFaceAlphas()[11], 9);
    ASSERT_TRUE(copy->Append(batch, false));
    EXPECT_EQ(copy->GetVertexCount(), 2 * batch.GetVertexCount());
    EXPECT_EQ(copy->GetIndices(0).back(), batch.GetIndices(0).back() + batch.GetVertexCount());
}

TEST(GeometryBatchAppendTest, AppendJoinsEveryListAndOffsetsIndices)
{
    GeometryBodyDesc fiveDesc = StripGeometryBody(8);
    for (uint32_t faces : {6u, 4u, 2u, 1u}) {
        AddStripLod(fiveDesc, faces);
    }
    GeometryBodyDesc threeDesc = StripGeometryBody(3, {0, 0, 500});
    AddStripLod(threeDesc, 2);
    AddStripLod(threeDesc, 1);
    threeDesc.faceColours = {7, 8, 9};
    GeometryBatch five;
    GeometryBatch three;
    ASSERT_EQ(DecodeBody(five, fiveDesc), Status::OK);
    ASSERT_EQ(DecodeBody(three, threeDesc), Status::OK);
    three.SetSmoothNormals(true);

    ASSERT_TRUE(five.Append(three, false));
    // Decoding always fills five lists, so both batches hold five; the
    // three-LOD one contributes its padded copies.
    EXPECT_EQ(five.GetNumLods(), 5);
    EXPECT_EQ(five.GetVertexCount(), 10u + 5u);
    EXPECT_EQ(five.GetFaceCount(), 11u);
    EXPECT_TRUE(five.HasFaceColours());
    EXPECT_TRUE(five.HasSmoothNormals());
    EXPECT_EQ(five.GetFaceColours()[8], 7);
    EXPECT_EQ(five.GetFaceColours()[0], 0xFFFF);
    std::vector<uint16_t> lod1 = fiveDesc.lods[1];
    for (const uint16_t index : threeDesc.lods[1]) {
        lod1.push_back(static_cast<uint16_t>(index + 10));
    }
    EXPECT_EQ(Indices(five, 1), lod1);
    std::vector<uint16_t> lod3 = fiveDesc.lods[3];
    for (const uint16_t index : threeDesc.lods[2]) {
        lod3.push_back(static_cast<uint16_t>(index + 10));
    }
    EXPECT_EQ(Indices(five, 3), lod3);
    EXPECT_EQ(Indices(five, 4).size(), 3u + 3u);
    EXPECT_EQ(five.m_aabb.GetMax().z, 500.0f);
    EXPECT_EQ(PositionOf(five, 12).z, 500.0f);
}

TEST(GeometryBatchAppendTest, KeptMapsTranslateBonesAndLabels)
{
    GeometryBodyDesc aDesc = StripGeometryBody(2);
    aDesc.boneIds = true;
    aDesc.vertices[0].boneId = 40;
    aDesc.faceLabels = {900, 0xFFFF};
    GeometryBodyDesc bDesc = StripGeometryBody(2);
    bDesc.boneIds = true;
    bDesc.vertices[0].boneId = 41;
    bDesc.vertices[1].boneId = 40;
    bDesc.faceLabels = {0xFFFF, 901};
    GeometryBatch a;
    GeometryBatch b;
    ASSERT_EQ(DecodeBody(a, aDesc), Status::OK);
    ASSERT_EQ(DecodeBody(b, bDesc), Status::OK);
    ASSERT_TRUE(a.Append(b, true));
    EXPECT_EQ(a.GetBoneCount(), 3);
    EXPECT_EQ(a.GetLabelCount(), 3);
    const uint8_t bone40 = LocalOf(a.GetBoneIDMap(), 40);
    const uint8_t bone41 = LocalOf(a.GetBoneIDMap(), 41);
    EXPECT_EQ(a.GetPositions()[4].bone, bone41);
    EXPECT_EQ(a.GetPositions()[5].bone, bone40);
    EXPECT_EQ(a.GetPositions()[6].bone, 0);
    // b's face 1 = (1 3 2) -> appended vertices 5, 7, 6.
    const uint8_t label901 = LocalOf(a.GetLabelIDMap(), 901);
    EXPECT_EQ(label901, 2);
    EXPECT_EQ(a.GetPositions()[7].label, label901);
    EXPECT_EQ(a.GetPositions()[4].label, 0);
    // Every appended vertex is in its bone's list.
    size_t listed = 0;
    for (const auto& list : a.GetBoneVertexLists()) {
        for (const uint16_t vertex : list.vertices) {
            EXPECT_EQ(a.GetPositions()[vertex].bone, list.bone);
            ++listed;
        }
    }
    EXPECT_EQ(listed, 8u);
}

TEST(GeometryBatchAppendTest, AppendsPastTheLimitsAreRefusedUnchanged)
{
    // Two batches of 30 distinct bones each: 60 bones do not fit with maps.
    const auto withBones = [](uint16_t firstId) {
        GeometryBodyDesc desc = StripGeometryBody(28);
        desc.boneIds = true;
        for (size_t v = 0; v < desc.vertices.size(); ++v) {
            desc.vertices[v].boneId = static_cast<uint16_t>(firstId + v);
        }
        return desc;
    };
    GeometryBatch a;
    GeometryBatch b;
    ASSERT_EQ(DecodeBody(a, withBones(100)), Status::OK);
    ASSERT_EQ(DecodeBody(b, withBones(200)), Status::OK);
    EXPECT_FALSE(a.Append(b, true));
    EXPECT_EQ(a.GetVertexCount(), 30u);
    EXPECT_EQ(a.GetBoneCount(), 31);
    // Without maps every bone byte goes to 0.
    ASSERT_TRUE(a.Append(b, false));
    EXPECT_EQ(a.GetBoneCount(), 1);
    for (const auto& position : a.GetPositions()) {
        EXPECT_EQ(position.bone, 0);
    }
    // Appending again to the batch, now without maps, clears the new
    // vertices too.
    ASSERT_TRUE(a.Append(b, false));
    ASSERT_EQ(a.GetVertexCount(), 90u);
    for (const auto& position : a.GetPositions()) {
        EXPECT_EQ(position.bone, 0);
    }

    // 40000 + 30000 vertices pass the 16-bit limit.
    const auto withVertices = [](size_t count) {
        GeometryBodyDesc desc = StripGeometryBody(1000);
        desc.vertices.resize(count, desc.vertices.back());
        return desc;
    };
    GeometryBatch big;
    GeometryBatch bigger;
    ASSERT_EQ(DecodeBody(big, withVertices(40000)), Status::OK);
    ASSERT_EQ(DecodeBody(bigger, withVertices(30000)), Status::OK);
    EXPECT_FALSE(big.Append(bigger, false));
    EXPECT_EQ(big.GetVertexCount(), 40000u);
    EXPECT_EQ(big.GetIndexCount(0), 3000u);
    GeometryBatch fits;
    ASSERT_EQ(DecodeBody(fits, withVertices(25534)), Status::OK);
    EXPECT_TRUE(big.Append(fits, false));
    EXPECT_EQ(big.GetVertexCount(), 65534u);
}

TEST(GeometryBatchPartsTest, PartsAreRebuiltInTheChosenOrder)
{
    // Two parts of 2 faces / 4 vertices each in one batch.
    GeometryBodyDesc desc = StripGeometryBody(2);
    GeometryBodyDesc second = StripGeometryBody(2, {0, 0, 50});
    for (const uint16_t index : second.lods[0]) {
        desc.lods[0].push_back(static_cast<uint16_t>(index + 4));
    }
    desc.vertices.insert(desc.vertices.end(), second.vertices.begin(), second.vertices.end());
    desc.faceColours = {1, 2, 3, 4};
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, desc), Status::OK);

    GeometryBatch::PartRange first;
    GeometryBatch::PartRange other;
    for (int32_t lod = 0; lod < GeometryBatch::MAX_LOD_LEVELS; ++lod) {
        first.indexEnd[lod] = 6;
        other.indexStart[lod] = 6;
        other.indexEnd[lod] = 12;
    }
    first.vertexEnd = 4;
    other.vertexStart = 4;
    other.vertexEnd = 8;
    const GeometryBatch::PartRange order[] = {other, first};
    uint32_t newFirst[2] = {99, 99};
    ASSERT_TRUE(batch.ExtractParts(order, newFirst));
    EXPECT_EQ(newFirst[0], 0u);
    EXPECT_EQ(newFirst[1], 4u);
    std::vector<uint16_t> expected = second.lods[0];
    for (size_t i = 0; i < 6; ++i) {
        expected.push_back(static_cast<uint16_t>(desc.lods[0][i] + 4));
    }
    EXPECT_EQ(Indices(batch, 0), expected);
    EXPECT_EQ(Indices(batch, 4), expected);
    EXPECT_EQ(std::vector<uint16_t>(batch.GetFaceColours().begin(), batch.GetFaceColours().end()),
              (std::vector<uint16_t>{3, 4, 1, 2}));
    EXPECT_EQ(PositionOf(batch, 0).z, 50.0f);
    EXPECT_EQ(PositionOf(batch, 4).z, 0.0f);

    // A range past the batch, or indices outside the part's vertices, are
    // refused without a change.
    GeometryBatch::PartRange outside = first;
    outside.vertexEnd = 9;
    const GeometryBatch::PartRange bad[] = {outside};
    EXPECT_FALSE(batch.ExtractParts(bad, newFirst));
    GeometryBatch::PartRange crossing = first;
    crossing.vertexEnd = 3;
    const GeometryBatch::PartRange crossingParts[] = {crossing};
    EXPECT_FALSE(batch.ExtractParts(crossingParts, newFirst));
    EXPECT_EQ(Indices(batch, 0), expected);
}

// Part ranges are checked a run at a time (its smallest and largest index):
// long runs, indices above 32767, and the first and last index of a run
// each decide alone.
TEST(GeometryBatchTest, ExtractPartsRefusesIndicesOutsideTheirPartInLongRuns)
{
    // 20,000 faces over vertices 13,000 .. 33,001 (face f names f, f + 1
    // and f + 2 past 13,000): the largest index, above 32,767, ends the list.
    constexpr uint32_t FACES = 20000;
    constexpr uint32_t FIRST = 13000;
    GeometryBodyDesc desc;
    desc.vertices.resize(FIRST + FACES + 2);
    desc.lods.emplace_back();
    for (uint32_t f = 0; f < FACES; ++f) {
        for (uint32_t corner = 0; corner < 3; ++corner) {
            desc.lods[0].push_back(static_cast<uint16_t>(FIRST + f + corner));
        }
    }
    struct Case {
        const char* name;
        uint32_t indexStart;
        uint32_t indexEnd;
        uint32_t vertexStart;
        uint32_t vertexEnd;
        bool extracted;
    };
    const Case cases[] = {
        {"the whole strip", 0, FACES * 3, FIRST, FIRST + FACES + 2, true},
        {"the last vertex left out", 0, FACES * 3, FIRST, FIRST + FACES + 1, false},
        {"the first vertex left out", 0, FACES * 3, FIRST + 1, FIRST + FACES + 2, false},
        {"a run of 13 that reaches its end", FACES * 3 - 15, FACES * 3 - 2, 32995, 33000, false},
        {"a run of 13 that starts before it", FACES * 3 - 15, FACES * 3 - 2, 32996, 33001, false},
        {"a run of 13 within its vertices", FACES * 3 - 15, FACES * 3 - 2, 32995, 33001, true},
        // 24 indices over 32,992 .. 33,001: a step of 16, then one of 8
        // that holds the largest.
        {"a run of 24 whose last index is past its end", FACES * 3 - 24, FACES * 3, 32992, 33001, false},
        {"a run of 24 whose first index is before it", FACES * 3 - 24, FACES * 3, 32993, 33002, false},
        {"a run of 24 within its vertices", FACES * 3 - 24, FACES * 3, 32992, 33002, true},
        // An index far below the part wraps to near 65,535 when counted
        // from the part's first vertex.
        {"a run that starts 20,000 vertices early", 0, 48, FIRST + 20000, FIRST + FACES + 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryBatch batch;
        ASSERT_EQ(DecodeBody(batch, desc), Status::OK);
        GeometryBatch::PartRange part;
        part.indexStart.fill(c.indexStart);
        part.indexEnd.fill(c.indexEnd);
        part.vertexStart = c.vertexStart;
        part.vertexEnd = c.vertexEnd;
        const GeometryBatch::PartRange parts[] = {part};
        uint32_t newFirst[1] = {99};
        EXPECT_EQ(batch.ExtractParts(parts, newFirst), c.extracted);
    }
}

// Packing to 8-byte positions: each coordinate times the batch's factor,
// truncated toward zero and held to 16 bits, NaN as 0; the bone and label
// bytes carried over. The factor shrinks the batch when a coordinate lies
// past the 16-bit range.
TEST(GeometryBatchTest, PackedPositionsTruncateAndHoldToTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Coordinates = std::array<float, 3>;
    struct Case {
        const char* name;
        std::vector<Coordinates> positions;
    };
    const Case cases[] = {
        {"within the range",
         {{nan, -0.0f, 0.75f}, {-0.75f, 32766.9f, -32768.0f}, {1234.5f, -1234.5f, 100.0f}, {-32767.5f, 7.0f, -7.99f}}},
        {"just past the bottom", {{-32768.9f, 7.0f, 3.0f}, {1.0f, 2.0f, 3.0f}}},
        {"scaled down", {{40000.0f, -50000.0f, 3.0f}, {-1.5f, 12345.6f, nan}, {49999.0f, -0.5f, 65000.0f}}},
        {"an infinite coordinate", {{inf, 5.0f, -5.0f}, {1.0f, 2.0f, 3.0f}}},
        {"a NaN after the largest coordinate", {{40000.0f, 1.0f, -2.0f}, {nan, 3.0f, nan}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryBatch batch;
        ASSERT_EQ(DecodeBody(batch, StripGeometryBody(uint32_t(c.positions.size()))), Status::OK);
        const auto positions = batch.GetPositions();
        ASSERT_GE(positions.size(), c.positions.size());
        float smallest = 0.0f;
        float largest = 0.0f;
        for (size_t v = 0; v < positions.size(); ++v) {
            const Coordinates& from = c.positions[std::min(v, c.positions.size() - 1)];
            positions[v].x = from[0];
            positions[v].y = from[1];
            positions[v].z = from[2];
            positions[v].bone = static_cast<uint8_t>(v * 3 + 1);
            positions[v].label = static_cast<uint8_t>(250 - v);
            for (const float coordinate : from) {
                if (coordinate == coordinate) {
                    smallest = std::min(smallest, coordinate);
                    largest = std::max(largest, coordinate);
                }
            }
        }
        // -32768 itself still fits.
        const float factor =
            smallest < -32768.0f || largest > 32767.0f ? 32767.0f / std::max(-smallest, largest) : 1.0f;
        batch.CreateSecondaryVertexBuffers();
        const auto packed = batch.GetPackedPositions();
        ASSERT_EQ(packed.size(), positions.size());
        const auto expected = [factor](float coordinate) {
            const float value = coordinate * factor;
            if (value != value) {
                return int16_t{0};
            }
            return static_cast<int16_t>(std::clamp(std::trunc(value), -32768.0f, 32767.0f));
        };
        for (size_t v = 0; v < packed.size(); ++v) {
            const Coordinates& from = c.positions[std::min(v, c.positions.size() - 1)];
            EXPECT_EQ(packed[v].x, expected(from[0])) << v;
            EXPECT_EQ(packed[v].y, expected(from[1])) << v;
            EXPECT_EQ(packed[v].z, expected(from[2])) << v;
            EXPECT_EQ(packed[v].bone, v * 3 + 1) << v;
            EXPECT_EQ(packed[v].label, 250 - v) << v;
        }
        EXPECT_EQ(batch.GetDequantisationScale(), factor == 1.0f ? 1.0f : 1.0f / factor);
    }
}

TEST(GeometryBatchEditTest, MirrorTwiceRestoresTheBatch)
{
    GeometryBodyDesc desc = StripGeometryBody(3, {5, 6, 7});
    AddStripLod(desc, 1);
    const int8_t handedness[] = {127, -128, 0, 5, -1};
    for (size_t v = 0; v < desc.vertices.size(); ++v) {
        desc.vertices[v].normal = {10, 20, static_cast<int8_t>(30 + v)};
        desc.vertices[v].tangent = {1, 2, static_cast<int8_t>(-40), handedness[v]};
    }
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, desc), Status::OK);
    const std::vector<uint16_t> lod0 = Indices(batch, 0);
    const std::vector<uint16_t> lod3 = Indices(batch, 3);

    batch.Mirror();
    EXPECT_TRUE(batch.IsDirty());
    EXPECT_EQ(PositionOf(batch, 0).z, -7.0f);
    EXPECT_EQ(batch.GetIndices(0)[1], lod0[2]);
    EXPECT_EQ(batch.GetIndices(0)[2], lod0[1]);
    EXPECT_EQ(batch.GetIndices(4)[1], lod3[2]);
    EXPECT_EQ(batch.GetVertices()[2].normal[2], -32);
    EXPECT_EQ(batch.GetVertices()[2].tangent[2], 40);
    const int8_t afterOne[] = {-128, 127, 127, 127, 127};
    for (size_t v = 0; v < 5; ++v) {
        EXPECT_EQ(batch.GetVertices()[v].tangent[3], afterOne[v]) << v;
    }

    batch.Mirror();
    EXPECT_EQ(Indices(batch, 0), lod0);
    EXPECT_EQ(Indices(batch, 3), lod3);
    const int8_t afterTwo[] = {127, -128, -128, -128, -128};
    for (size_t v = 0; v < 5; ++v) {
        EXPECT_EQ(PositionOf(batch, static_cast<uint32_t>(v)).z, 7.0f);
        EXPECT_EQ(batch.GetVertices()[v].normal[2], desc.vertices[v].normal[2]);
        EXPECT_EQ(batch.GetVertices()[v].tangent[2], -40);
        EXPECT_EQ(batch.GetVertices()[v].tangent[3], afterTwo[v]) << v;
    }
}

TEST(GeometryBatchEditTest, RotationsMovePositionsAndNormals)
{
    GeometryBodyDesc desc = StripGeometryBody(1);
    desc.vertices[0].position = {100, 5, 30};
    desc.vertices[0].normal = {127, 0, 0};
    desc.vertices[0].tangent = {0, 0, -128, 127};
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, desc), Status::OK);

    const struct {
        int32_t turns;
        float x, z;
        int8_t nx, nz;
    } turns[] = {{1, 30, -100, 0, -127}, {2, -100, -30, -127, 0}, {3, -30, 100, 0, 127}, {0, 100, 30, 127, 0}};
    for (const auto& item : turns) {
        GeometryBatch turned(batch);
        turned.RotateQuarterTurns(item.turns, true);
        EXPECT_EQ(PositionOf(turned, 0).x, item.x) << item.turns;
        EXPECT_EQ(PositionOf(turned, 0).z, item.z) << item.turns;
        EXPECT_EQ(PositionOf(turned, 0).y, 5.0f);
        EXPECT_EQ(turned.GetVertices()[0].normal[0], item.nx) << item.turns;
        EXPECT_EQ(turned.GetVertices()[0].normal[2], item.nz) << item.turns;
    }
    // A tangent byte of -128 stays within a byte when negated.
    GeometryBatch half(batch);
    half.RotateQuarterTurns(2, true);
    EXPECT_EQ(half.GetVertices()[0].tangent[2], 127);

    // A quarter turn about y by quaternion matches RotateQuarterTurns(1)
    // within rounding: (x, z) -> (z, -x).
    GeometryBatch rotated(batch);
    const float s = std::sqrt(0.5f);
    rotated.RotateByQuaternion(Quaternion{0.0f, s, 0.0f, s}, true);
    EXPECT_NEAR(PositionOf(rotated, 0).x, 30.0f, 1e-3f);
    EXPECT_NEAR(PositionOf(rotated, 0).z, -100.0f, 1e-3f);
    EXPECT_NEAR(rotated.GetVertices()[0].normal[2], -127, 1);
    EXPECT_NEAR(rotated.GetVertices()[0].normal[0], 0, 1);
    // Without the flag the normals stay.
    GeometryBatch positionsOnly(batch);
    positionsOnly.RotateByQuaternion(Quaternion{0.0f, s, 0.0f, s}, false);
    EXPECT_EQ(positionsOnly.GetVertices()[0].normal[0], 127);
}

TEST(GeometryBatchEditTest, RecolourAppliesPairsInTurn)
{
    GeometryBodyDesc desc = StripGeometryBody(4);
    desc.faceColours = {10, 20, 30, 10};
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, desc), Status::OK);
    const uint16_t sources[] = {10, 40, 30};
    const uint16_t targets[] = {40, 50};
    batch.Recolour(sources, targets);
    EXPECT_EQ(std::vector<uint16_t>(batch.GetFaceColours().begin(), batch.GetFaceColours().end()),
              (std::vector<uint16_t>{50, 20, 30, 50}));
    EXPECT_FALSE(batch.IsDirty());
}

TEST(GeometryBatchEditTest, ColoursAndTilesFollowTheFacesOfTheRange)
{
    GeometryBodyDesc desc = StripGeometryBody(2, {-600, 0, 1100});
    desc.faceColours = {0x1234, 0x4321};
    desc.faceAlphas = {200, 100};
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, desc), Status::OK);
    // Only the second face (indices 3 to 5, vertices 1, 3, 2).
    batch.ApplyColours(3, 6, 64, 100, 10);
    const uint32_t raw = ColourUtils::HSLToRGB(0x4321);
    const uint32_t tinted = ColourUtils::TintRGB(raw, 64, 100, 10);
    for (const uint32_t v : {1u, 2u, 3u}) {
        const auto& vertex = batch.GetVertices()[v];
        EXPECT_EQ(vertex.colour[0], (tinted >> 16) & 0xFF);
        EXPECT_EQ(vertex.colour[2], tinted & 0xFF);
        EXPECT_EQ(vertex.alpha, 100);
        EXPECT_EQ(vertex.untintedColour[1], (raw >> 8) & 0xFF);
    }
    EXPECT_EQ(batch.GetVertices()[0].alpha, 0) << "vertex 0 is only in face 0";

    // x from -600 to -570, z 1100; offsets of one tile: x tile
    // floor((-600 + 512) / 512) = -1 clamped up to 2; z floor(1612 / 512) = 3
    // clamped to 2 + 1 - 1 = 2 for a window 3 wide and 1 high.
    batch.SetTilePositions(0, 1000, 7, 1, 1, 2, 2, 3 + 256 * 1);
    for (uint32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(batch.GetVertices()[v].level, 7);
        EXPECT_EQ(batch.GetVertices()[v].tileX, 2);
        EXPECT_EQ(batch.GetVertices()[v].tileZ, 2);
    }
    // A zero-sized window counts as one tile; the top clamp is 63.
    batch.SetTilePositions(0, 3, 1, 200, 0, 60, 0, 0);
    EXPECT_EQ(batch.GetVertices()[0].tileX, 60);
    batch.SetTilePositions(0, 3, 1, 200, 0, 70, 0, 5);
    EXPECT_EQ(batch.GetVertices()[0].tileX, 63);
}

TEST(GeometryBatchEditTest, PositionsOutsideTheNumbersTakeATileOfTheWindow)
{
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, StripGeometryBody(2)), Status::OK);
    ASSERT_GE(batch.GetPositions().size(), 4u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // x: not a number, +inf, -inf, finite; z the other way round.
    const float xs[4] = {nan, inf, -inf, 1000.0f};
    const float zs[4] = {1000.0f, -inf, inf, nan};
    for (uint32_t v = 0; v < 4; ++v) {
        batch.GetPositions()[v].x = xs[v];
        batch.GetPositions()[v].z = zs[v];
    }
    // Window from tile (5, 7), 3 wide and 2 high, no offset.
    batch.SetTilePositions(0, 1000, 0, 0, 0, 5, 7, 3 + 256 * 2);
    const uint8_t tileX[4] = {5, 7, 5, 5};
    const uint8_t tileZ[4] = {7, 7, 8, 7};
    for (uint32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(batch.GetVertices()[v].tileX, tileX[v]) << v;
        EXPECT_EQ(batch.GetVertices()[v].tileZ, tileZ[v]) << v;
    }
}

TEST(GeometryBatchEditTest, TilesRoundDownInDoubleAndClampToTheWindow)
{
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, StripGeometryBody(30)), Status::OK);
    // Coordinates at and beside tile edges (a float sum would round some
    // of them onto the next tile), fractions, signs, huge values.
    const std::vector<float> coordinates = {0.0f, -0.0f, 1e-40f, -1e-40f, 511.99997f, 512.0f, -512.0f,
                                            -511.99997f, 1023.5f, 2559.9998f, 2560.0f, 16383.999f,
                                            -3000.25f, 30000.0f, 1e30f, -1e30f, 0.5f, 4095.9998f};
    const size_t vertexCount = batch.GetPositions().size();
    ASSERT_GE(vertexCount, coordinates.size());
    const auto expected = [](float c, int32_t offset, int32_t first, int32_t size) {
        const double tile = std::floor((double(c) + 512.0 * offset) / 512.0);
        return static_cast<uint8_t>(std::min(std::clamp(tile, double(first), double(first + size - 1)), 63.0));
    };
    struct Window {
        int32_t offsetX, offsetZ;
        uint8_t firstX, firstZ;
        uint16_t size;
    };
    const Window windows[] = {
        {0, 0, 0, 0, 64 + 256 * 64},   {1, -2, 2, 0, 3 + 256 * 1}, {-5, 7, 1, 4, 9 + 256 * 33},
        {40000, -40000, 60, 3, 0},      {3, 3, 250, 70, 255 + 256 * 255},
    };
    for (const Window& w : windows) {
        for (size_t v = 0; v < vertexCount; ++v) {
            batch.GetPositions()[v].x = coordinates[v % coordinates.size()];
            batch.GetPositions()[v].z = coordinates[(v + 7) % coordinates.size()];
        }
        batch.SetTilePositions(0, 1000, 3, w.offsetX, w.offsetZ, w.firstX, w.firstZ, w.size);
        const int32_t width = std::max(w.size & 0xFF, 1);
        const int32_t height = std::max(w.size >> 8, 1);
        for (size_t v = 0; v < vertexCount; ++v) {
            const auto& position = batch.GetPositions()[v];
            EXPECT_EQ(batch.GetVertices()[v].tileX, expected(position.x, w.offsetX, w.firstX, width))
                << "x " << position.x << " offset " << w.offsetX << " first " << int(w.firstX);
            EXPECT_EQ(batch.GetVertices()[v].tileZ, expected(position.z, w.offsetZ, w.firstZ, height))
                << "z " << position.z << " offset " << w.offsetZ << " first " << int(w.firstZ);
        }
    }
}

TEST(GeometryBatchWeldTest, NegativePositionsFindTheirBucket)
{
    // Positions whose hash is negative as a signed number.
    for (const float x : {-1.0f, -2.5f, -1000.0f, 123.0f}) {
        for (const uint32_t buckets : {1u, 7u, 1024u}) {
            EXPECT_LT(ModelNormalTable::Bucket(x, -3.0f, x, buckets), buckets);
        }
    }
    EXPECT_LT(ModelNormalTable::Bucket(NAN, 1e30f, -1e30f, 5), 5u);

    // Face 0 is flat (equal normals) and keeps them; vertex 3 (only in the
    // bent face 1) takes the welded normal, even at a negative position.
    GeometryBodyDesc desc = StripGeometryBody(2, {-50, -20, -10});
    desc.vertices[0].normal = desc.vertices[1].normal = desc.vertices[2].normal = {0, 127, 0};
    desc.vertices[3].normal = {127, 0, 0};
    GeometryBatch batch;
    ASSERT_EQ(DecodeBody(batch, desc), Status::OK);
    ModelNormalTable table(31);
    for (uint32_t v = 0; v < 4; ++v) {
        const Vector3 p = PositionOf(batch, v);
        table.Insert(p.x, p.y, p.z, WeldedNormal{2, 0.0f, 0.0f, 1.0f});
    }
    const Vector3 lone = PositionOf(batch, 2);
    table.Find(lone.x, lone.y, lone.z)->count = 1;
    batch.WeldNormals(table);
    EXPECT_EQ(batch.GetVertices()[0].normal[1], 127) << "flat";
    EXPECT_EQ(batch.GetVertices()[3].normal[2], 127);
    EXPECT_EQ(batch.GetVertices()[3].normal[0], 0);
}

TEST(GeometryBatchWeldTest, BatchesShareTheBoneOfAPosition)
{
    GeometryBodyDesc aDesc = StripGeometryBody(1);
    aDesc.boneIds = true;
    aDesc.vertices[0].boneId = 300;
    GeometryBodyDesc bDesc = StripGeometryBody(1);
    bDesc.boneIds = true;
    bDesc.vertices[0].boneId = 0xFFFF;
    bDesc.vertices[1].boneId = 301;
    GeometryBatch a;
    GeometryBatch b;
    ASSERT_EQ(DecodeBody(a, aDesc), Status::OK);
    ASSERT_EQ(DecodeBody(b, bDesc), Status::OK);
    ModelBoneTable table(17);
    EXPECT_EQ(a.ShareBones(table), 0u);
    EXPECT_EQ(table.Size(), 3u);
    EXPECT_EQ(b.ShareBones(table), 0u);
    // Vertex 0 takes a's bone 300; vertex 1 had 301, but a's vertex there had
    // none.
    EXPECT_EQ(b.GetPositions()[0].bone, LocalOf(b.GetBoneIDMap(), 300));
    EXPECT_EQ(b.GetPositions()[1].bone, 0);
    size_t listed = 0;
    for (const auto& list : b.GetBoneVertexLists()) {
        for (const uint16_t vertex : list.vertices) {
            EXPECT_EQ(b.GetPositions()[vertex].bone, list.bone);
            ++listed;
        }
    }
    EXPECT_EQ(listed, 3u);
}

} // namespace
