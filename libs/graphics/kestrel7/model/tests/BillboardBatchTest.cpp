// The billboard batch: decoding section bodies written from tables (ids,
// corner layout, the per-batch limits and every refusal), colours, part
// reordering, copies, and the upload on the headless driver in both vertex
// layouts, read back from the buffers and drawn.

#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardVertexLowPrecision.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/math/colour/ColourUtils.h"
#include "tests/support/content/BillboardBodyWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::testcontent;
using BillboardDecodeResult = BillboardBatch::DecodeResult;

BillboardDecodeResult DecodeBillboardBody(BillboardBatch& batch, const Bytes& body)
{
    CheckedPacket packet(body.data(), body.size());
    return batch.Decode(packet);
}

BillboardDecodeResult DecodeBillboardBody(BillboardBatch& batch, const BillboardBodyDesc& desc)
{
    return DecodeBillboardBody(batch, WriteBillboardBody(desc));
}

BillboardDesc MakeBillboard(float x, float y, float z, float width, float height)
{
    BillboardDesc billboard;
    billboard.x = x;
    billboard.y = y;
    billboard.z = z;
    billboard.width = width;
    billboard.height = height;
    return billboard;
}

void ExpectEmptyBillboardBatch(const BillboardBatch& batch)
{
    EXPECT_EQ(batch.GetBillboardCount(), 0u);
    EXPECT_EQ(batch.GetVertexCount(), 0u);
    EXPECT_TRUE(batch.GetIndexData().empty());
    EXPECT_TRUE(batch.GetBillboardAlphas().empty());
    EXPECT_EQ(batch.GetFaceLabelCount(), 1);
    EXPECT_EQ(batch.GetBoneCount(), 1);
    EXPECT_EQ(batch.GetBillboardLabelCount(), 1);
    EXPECT_TRUE(batch.GetFaceLabelIDMap().empty());
    EXPECT_TRUE(batch.GetBoneIDMap().empty());
    EXPECT_TRUE(batch.GetBillboardLabelIDMap().empty());
    EXPECT_TRUE(batch.GetBoneVertexMap().empty());
}

TEST(BillboardBatchDecodeTest, AnEmptySectionLeavesAnEmptyBatchThatUploadsNothing)
{
    BillboardBatch batch;
    EXPECT_FALSE(batch.GetBoundingBox().IsValid());
    EXPECT_FALSE(batch.IsTransformed());
    ExpectEmptyBillboardBatch(batch);

    batch.SetTransformed(true);
    const Bytes body = WriteBillboardBody({});
    ASSERT_EQ(body.size(), 2u);
    CheckedPacket packet(body.data(), body.size());
    EXPECT_EQ(batch.Decode(packet), BillboardDecodeResult::OK);
    EXPECT_EQ(packet.GetPos(), 2u);
    EXPECT_FALSE(batch.IsTransformed());
    ExpectEmptyBillboardBatch(batch);
    // Nothing to upload: no device is needed.
    batch.CreateBuffers();
    EXPECT_FALSE(batch.GetIndexBuffer().IsCreated());
    EXPECT_FALSE(batch.GetVertexBuffer().IsCreated());
}

TEST(BillboardBatchDecodeTest, EachBillboardBecomesFourCornersAndTwoTriangles)
{
    BillboardBodyDesc desc;
    desc.billboards.push_back(MakeBillboard(1.5f, -2.0f, 3.0f, 4.0f, 0.5f));
    BillboardDesc second = MakeBillboard(10.0f, 20.0f, 30.0f, -1.0f, 0.0f);
    second.colour = 0x1234;
    second.alpha = 77;
    second.depthOffset = -5;
    desc.billboards.push_back(second);
    const Bytes body = WriteBillboardBody(desc);
    ASSERT_EQ(body.size(), 2u + 2u * BILLBOARD_RECORD_SIZE);

    BillboardBatch batch;
    CheckedPacket packet(body.data(), body.size());
    ASSERT_EQ(batch.Decode(packet), BillboardDecodeResult::OK);
    EXPECT_EQ(packet.GetRemaining(), 0u);
    ASSERT_EQ(batch.GetBillboardCount(), 2u);
    ASSERT_EQ(batch.GetVertexCount(), 8u);
    EXPECT_EQ(batch.GetIndexData(), (vmk::vector<uint16_t>{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6}));
    EXPECT_EQ(batch.GetBillboardColours(), (vmk::vector<uint16_t>{0, 0x1234}));
    EXPECT_EQ(batch.GetBillboardAlphas(), (vmk::vector<uint8_t>{255, 77}));

    struct Corner {
        float width;
        float height;
        uint8_t u;
        uint8_t v;
    };
    const Corner corners[] = {{-4.0f, -0.5f, 0, 1}, {4.0f, -0.5f, 1, 1}, {4.0f, 0.5f, 1, 0}, {-4.0f, 0.5f, 0, 0}};
    for (uint32_t j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const BillboardVertex& vertex = batch.GetVertexData()[j];
        EXPECT_EQ(vertex.m_x, 1.5f);
        EXPECT_EQ(vertex.m_y, -2.0f);
        EXPECT_EQ(vertex.m_z, 3.0f);
        EXPECT_EQ(vertex.m_depthOffset, 0.0f);
        EXPECT_EQ(vertex.m_width, corners[j].width);
        EXPECT_EQ(vertex.m_height, corners[j].height);
        EXPECT_EQ(vertex.m_u, corners[j].u);
        EXPECT_EQ(vertex.m_v, corners[j].v);
        // Colours and slots wait for their own passes.
        EXPECT_EQ(vertex.m_colour[3], 0);
        EXPECT_EQ(vertex.m_slotX, 0);
    }
    // A stored negative width flips to positive; a zero height becomes -0
    // and +0 (the sign bit flipped).
    const BillboardVertex& flipped = batch.GetVertexData()[4];
    EXPECT_EQ(flipped.m_width, 1.0f);
    EXPECT_TRUE(std::signbit(flipped.m_height));
    EXPECT_FALSE(std::signbit(batch.GetVertexData()[6].m_height));
    EXPECT_EQ(flipped.m_depthOffset, -5.0f);
}

TEST(BillboardBatchDecodeTest, BillboardsWithoutIdsUseIndexZeroEverywhere)
{
    BillboardBodyDesc desc;
    desc.billboards.resize(2);
    BillboardBatch batch;
    ASSERT_EQ(DecodeBillboardBody(batch, desc), BillboardDecodeResult::OK);
    for (const BillboardVertex& vertex : batch.GetVertexData()) {
        EXPECT_EQ(vertex.m_bone, 0);
        EXPECT_EQ(vertex.m_faceLabel, 0);
        EXPECT_EQ(vertex.m_billboardLabel, 0);
    }
    EXPECT_EQ(batch.GetBoneCount(), 1);
    ASSERT_EQ(batch.GetBoneVertexMap().size(), 1u);
    EXPECT_EQ(batch.GetBoneVertexMap().begin()->first, 0);
    EXPECT_EQ(batch.GetBoneVertexMap().begin()->second, (vmk::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(BillboardBatchDecodeTest, BoneAndFaceLabelKeysAreLowBytesWhileBillboardLabelsKeepTheWholeId)
{
    BillboardBodyDesc desc;
    for (const uint16_t id : {uint16_t(5), uint16_t(261), uint16_t(7)}) {
        BillboardDesc billboard;
        billboard.bone = id;
        billboard.faceLabel = id;
        billboard.billboardLabel = id;
        desc.billboards.push_back(billboard);
    }
    BillboardBatch batch;
    ASSERT_EQ(DecodeBillboardBody(batch, desc), BillboardDecodeResult::OK);

    // 5 and 261 share the bone key 5.
    EXPECT_EQ(batch.GetBoneCount(), 3);
    ASSERT_EQ(batch.GetBoneIDMap().size(), 2u);
    EXPECT_EQ(batch.GetBoneIDMap().at(5), 1);
    EXPECT_EQ(batch.GetBoneIDMap().at(7), 2);
    EXPECT_EQ(batch.GetFaceLabelCount(), 3);
    EXPECT_EQ(batch.GetFaceLabelIDMap().at(5), 1);
    // 5 and 261 are two billboard labels; indices are stored doubled.
    EXPECT_EQ(batch.GetBillboardLabelCount(), 4);
    EXPECT_EQ(batch.GetBillboardLabelIDMap().at(5), 1);
    EXPECT_EQ(batch.GetBillboardLabelIDMap().at(261), 2);
    EXPECT_EQ(batch.GetBillboardLabelIDMap().at(7), 3);

    const auto& vertices = batch.GetVertexData();
    const uint8_t expectedBones[] = {1, 1, 2};
    const uint8_t expectedBillboardLabels[] = {2, 4, 6};
    for (uint32_t p = 0; p < 3; ++p) {
        for (uint32_t j = 0; j < 4; ++j) {
            EXPECT_EQ(vertices[p * 4 + j].m_bone, expectedBones[p]);
            EXPECT_EQ(vertices[p * 4 + j].m_faceLabel, expectedBones[p]);
            EXPECT_EQ(vertices[p * 4 + j].m_billboardLabel, expectedBillboardLabels[p]);
        }
    }
    EXPECT_EQ(batch.GetBoneVertexMap().at(1), (vmk::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(batch.GetBoneVertexMap().at(2), (vmk::vector<uint16_t>{8, 9, 10, 11}));
    EXPECT_EQ(batch.GetBoneVertexMap().count(0), 0u);
}

TEST(BillboardBatchDecodeTest, ASecondSectionReplacesTheFirst)
{
    BillboardBodyDesc first;
    for (const uint16_t id : {uint16_t(9), uint16_t(3)}) {
        BillboardDesc billboard;
        billboard.bone = id;
        billboard.billboardLabel = id;
        first.billboards.push_back(billboard);
    }
    BillboardBatch batch;
    ASSERT_EQ(DecodeBillboardBody(batch, first), BillboardDecodeResult::OK);
    ASSERT_EQ(batch.GetBoneCount(), 3);

    BillboardBodyDesc second;
    second.billboards.push_back(MakeBillboard(1.0f, 1.0f, 1.0f, 1.0f, 1.0f));
    second.billboards[0].bone = 3;
    second.billboards[0].billboardLabel = 40;
    ASSERT_EQ(DecodeBillboardBody(batch, second), BillboardDecodeResult::OK);
    EXPECT_EQ(batch.GetBillboardCount(), 1u);
    EXPECT_EQ(batch.GetBoneCount(), 2);
    EXPECT_EQ(batch.GetBoneIDMap().at(3), 1);
    EXPECT_EQ(batch.GetBoneIDMap().count(9), 0u);
    EXPECT_EQ(batch.GetBillboardLabelIDMap().at(40), 1);
    EXPECT_EQ(batch.GetVertexData()[0].m_billboardLabel, 2);
    EXPECT_EQ(batch.GetBoneVertexMap().size(), 1u);
    EXPECT_EQ(batch.GetBoneVertexMap().at(1).size(), 4u);
}

TEST(BillboardBatchDecodeTest, BrokenSectionsAreRefusedAndTheirNeighboursInsideTheLimitsDecode)
{
    struct RefusalCase {
        BrokenBillboardBody kind;
        BillboardDecodeResult result;
        const char* name;
    };
    const RefusalCase cases[] = {
        {BrokenBillboardBody::EMPTY, BillboardDecodeResult::TRUNCATED, "empty"},
        {BrokenBillboardBody::HALF_COUNT, BillboardDecodeResult::TRUNCATED, "half count"},
        {BrokenBillboardBody::COUNT_ABOVE_RECORDS, BillboardDecodeResult::TRUNCATED, "count above records"},
        {BrokenBillboardBody::SHORT_LAST_RECORD, BillboardDecodeResult::TRUNCATED, "short last record"},
        {BrokenBillboardBody::TOO_MANY_VERTICES, BillboardDecodeResult::TOO_MANY_VERTICES, "16384 billboards"},
        {BrokenBillboardBody::TOO_MANY_FACE_LABELS, BillboardDecodeResult::TOO_MANY_FACE_LABELS, "32 face labels"},
        {BrokenBillboardBody::TOO_MANY_BONES, BillboardDecodeResult::TOO_MANY_BONES, "56 bones"},
        {BrokenBillboardBody::TOO_MANY_BILLBOARD_LABELS, BillboardDecodeResult::TOO_MANY_BILLBOARD_LABELS,
         "10 billboard labels"},
    };
    for (const RefusalCase& item : cases) {
        SCOPED_TRACE(item.name);
        // A batch that held billboards before is left empty by a refusal.
        BillboardBatch batch;
        BillboardBodyDesc earlier;
        earlier.billboards.resize(1);
        earlier.billboards[0].bone = 4;
        ASSERT_EQ(DecodeBillboardBody(batch, earlier), BillboardDecodeResult::OK);

        EXPECT_EQ(DecodeBillboardBody(batch, WriteBrokenBillboardBody(item.kind)), item.result);
        EXPECT_NE(BillboardBatch::GetDecodeResultName(item.result), std::string("ok"));
        ExpectEmptyBillboardBatch(batch);

        const BillboardBodyDesc nearLimit = BillboardBodyNearLimit(item.kind);
        BillboardBatch inside;
        ASSERT_EQ(DecodeBillboardBody(inside, nearLimit), BillboardDecodeResult::OK);
        EXPECT_EQ(inside.GetBillboardCount(), nearLimit.billboards.size());
    }

    // The limits counting index 0, at their edge.
    BillboardBatch batch;
    ASSERT_EQ(DecodeBillboardBody(batch, BillboardBodyNearLimit(BrokenBillboardBody::TOO_MANY_BONES)), BillboardDecodeResult::OK);
    EXPECT_EQ(batch.GetBoneCount(), 56);
    ASSERT_EQ(DecodeBillboardBody(batch, BillboardBodyNearLimit(BrokenBillboardBody::TOO_MANY_FACE_LABELS)),
              BillboardDecodeResult::OK);
    EXPECT_EQ(batch.GetFaceLabelCount(), 32);
    ASSERT_EQ(DecodeBillboardBody(batch, BillboardBodyNearLimit(BrokenBillboardBody::TOO_MANY_BILLBOARD_LABELS)),
              BillboardDecodeResult::OK);
    EXPECT_EQ(batch.GetBillboardLabelCount(), 10);
    EXPECT_EQ(batch.GetVertexData()[4 * 8].m_billboardLabel, 18);
    ASSERT_EQ(DecodeBillboardBody(batch, BillboardBodyNearLimit(BrokenBillboardBody::TOO_MANY_VERTICES)), BillboardDecodeResult::OK);
    EXPECT_EQ(batch.GetVertexCount(), 65532u);
    EXPECT_EQ(batch.GetIndexData().back(), 65530);
}

TEST(BillboardBatchDecodeTest, AHugeCountWithoutRecordsAllocatesNothing)
{
    // 16383 billboards declared, three present: refused before sizing.
    BillboardBodyDesc desc;
    desc.billboards.resize(3);
    desc.count = 16383;
    BillboardBatch batch;
    EXPECT_EQ(DecodeBillboardBody(batch, desc), BillboardDecodeResult::TRUNCATED);
    ExpectEmptyBillboardBatch(batch);
    EXPECT_EQ(batch.GetVertexData().capacity(), 0u);
}

TEST(BillboardBatchColourTest, RecolourChainsPairsAndApplyColoursFillsTheVertices)
{
    BillboardBodyDesc desc;
    const uint16_t colours[] = {10, 20, 40, 10};
    for (size_t i = 0; i < std::size(colours); ++i) {
        BillboardDesc billboard;
        billboard.colour = colours[i];
        billboard.alpha = static_cast<uint8_t>(100 + i);
        desc.billboards.push_back(billboard);
    }
    BillboardBatch batch;
    ASSERT_EQ(DecodeBillboardBody(batch, desc), BillboardDecodeResult::OK);

    const std::array<uint16_t, 2> sources = {10, 20};
    const std::array<uint16_t, 3> targets = {20, 30, 99};
    batch.Recolour(sources, targets);
    EXPECT_EQ(batch.GetBillboardColours(), (vmk::vector<uint16_t>{30, 30, 40, 30}));
    // Vertex colours wait for ApplyColours.
    EXPECT_EQ(batch.GetVertexData()[0].m_colour[3], 0);

    // Index positions 6 to 17: billboards 1 and 2; the end is clipped to the
    // index data.
    batch.ApplyColours(6, 18);
    batch.ApplyColours(22, 1000);
    for (uint32_t p = 0; p < 4; ++p) {
        const bool coloured = p == 1 || p == 2 || p == 3;
        const uint32_t rgb = ColourUtils::HSLToRGB(batch.GetBillboardColours()[p]);
        for (uint32_t j = 0; j < 4; ++j) {
            SCOPED_TRACE(testing::Message() << p << "/" << j);
            const BillboardVertex& vertex = batch.GetVertexData()[p * 4 + j];
            // Positions 22 and 23 of billboard 3 name its vertices 15 and 14.
            const bool reached = coloured && (p != 3 || j >= 2);
            if (!reached) {
                EXPECT_EQ(vertex.m_colour[3], 0);
                continue;
            }
            EXPECT_EQ(vertex.m_colour[0], static_cast<uint8_t>(rgb >> 16));
            EXPECT_EQ(vertex.m_colour[1], static_cast<uint8_t>(rgb >> 8));
            EXPECT_EQ(vertex.m_colour[2], static_cast<uint8_t>(rgb));
            EXPECT_EQ(vertex.m_colour[3], 100 + p);
        }
    }
}

TEST(BillboardBatchCopyTest, ACopyHasTheDataButNoGPUObjects)
{
    BillboardBodyDesc desc;
    desc.billboards.push_back(MakeBillboard(1.0f, 2.0f, 3.0f, 1.0f, 1.0f));
    desc.billboards[0].bone = 12;
    desc.billboards[0].colour = 55;
    BillboardBatch batch;
    ASSERT_EQ(DecodeBillboardBody(batch, desc), BillboardDecodeResult::OK);
    batch.GetBoundingBox().AddPoint(Vector3(1.0f, 2.0f, 3.0f));
    batch.GetBoundingBox().AddPoint(Vector3(4.0f, 6.0f, 3.0f));
    EXPECT_FLOAT_EQ(batch.GetBoundingBox().GetRadius(), 2.5f);
    batch.SetTransformed(true);

    const vmk::shared_ptr<BillboardBatch> copy = BillboardBatch::CreateShared(batch);
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_TRUE(copy->IsTransformed());
    EXPECT_EQ(copy->GetBoundingBox().GetMax().y, 6.0f);
    EXPECT_FLOAT_EQ(copy->GetBoundingBox().GetRadius(), 2.5f);
    EXPECT_EQ(copy->GetBoneIDMap(), batch.GetBoneIDMap());
    EXPECT_EQ(copy->GetBoneVertexMap(), batch.GetBoneVertexMap());
    EXPECT_EQ(copy->GetIndexData(), batch.GetIndexData());
    EXPECT_EQ(copy->GetBillboardColours(), batch.GetBillboardColours());
    EXPECT_EQ(std::memcmp(copy->GetVertexData().data(), batch.GetVertexData().data(), 4 * sizeof(BillboardVertex)),
              0);
    EXPECT_FALSE(copy->GetIndexBuffer().IsCreated());
    EXPECT_EQ(copy->GetInputAssemblerState().GetIndexBuffer(), nullptr);
    EXPECT_NE(BillboardBatch::CreateShared().get(), nullptr);
}

// Three single-billboard parts with distinct bones, ids and colours.
class BillboardBatchReorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BillboardBodyDesc desc;
        for (uint16_t p = 0; p < 3; ++p) {
            BillboardDesc billboard = MakeBillboard(float(p), 0.0f, 0.0f, 1.0f, 1.0f);
            billboard.bone = static_cast<uint16_t>(20 + p);
            billboard.colour = static_cast<uint16_t>(100 + p);
            billboard.alpha = static_cast<uint8_t>(p);
            desc.billboards.push_back(billboard);
        }
        ASSERT_EQ(DecodeBillboardBody(m_batch, desc), BillboardDecodeResult::OK);
        for (int32_t p = 0; p < 3; ++p) {
            m_parts.push_back(Part(p * 6, p * 6 + 6, p * 4, p * 4 + 4));
        }
    }

    static BatchPartRecord Part(int32_t indexStart, int32_t indexEnd, int32_t firstVertex, int32_t vertexEnd)
    {
        BatchPartRecord record;
        record.m_lodRanges[0] = {indexStart, indexEnd};
        record.m_firstVertex = firstVertex;
        record.m_vertexEnd = vertexEnd;
        return record;
    }

    BillboardBatch m_batch;
    std::vector<BatchPartRecord> m_parts;
};

TEST_F(BillboardBatchReorderTest, PartsMoveWithTheirIndicesColoursAndBones)
{
    // New order: old part 2, then 0, then 1.
    const std::vector<int32_t> order = {2, 0, 1};
    const std::vector<BatchPartRecord> newParts = {Part(0, 6, 0, 4), Part(6, 12, 4, 8), Part(12, 18, 8, 12)};
    ASSERT_TRUE(m_batch.ReorderByParts(m_parts, newParts, order));

    EXPECT_EQ(m_batch.GetIndexData(), (vmk::vector<uint16_t>{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6, 8, 10, 9, 8, 11, 10}));
    EXPECT_EQ(m_batch.GetBillboardColours(), (vmk::vector<uint16_t>{102, 100, 101}));
    EXPECT_EQ(m_batch.GetBillboardAlphas(), (vmk::vector<uint8_t>{2, 0, 1}));
    EXPECT_EQ(m_batch.GetVertexData()[0].m_x, 2.0f);
    EXPECT_EQ(m_batch.GetVertexData()[4].m_x, 0.0f);
    // Bone 22 had index 3; its vertices are now 0 to 3.
    EXPECT_EQ(m_batch.GetBoneVertexMap().at(3), (vmk::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(m_batch.GetBoneVertexMap().at(1), (vmk::vector<uint16_t>{4, 5, 6, 7}));
}

TEST_F(BillboardBatchReorderTest, RecordsThatDoNotFitTheBatchChangeNothing)
{
    const vmk::vector<uint16_t> indicesBefore = m_batch.GetIndexData();
    struct BadCase {
        const char* name;
        std::vector<BatchPartRecord> oldParts;
        std::vector<BatchPartRecord> newParts;
        std::vector<int32_t> order;
    };
    const std::vector<BadCase> cases = {
        {"order longer than the new records", m_parts, {Part(0, 6, 0, 4)}, {0, 1}},
        {"order names a missing record", m_parts, {Part(0, 6, 0, 4)}, {3}},
        {"negative order", m_parts, {Part(0, 6, 0, 4)}, {-1}},
        {"index range past the data", {Part(12, 24, 8, 12)}, {Part(0, 12, 0, 4)}, {0}},
        {"index range not whole billboards", {Part(0, 5, 0, 4)}, {Part(0, 5, 0, 4)}, {0}},
        {"vertex range past the data", {Part(12, 18, 8, 16)}, {Part(0, 6, 0, 8)}, {0}},
        {"new range of another size", {Part(0, 6, 0, 4)}, {Part(0, 12, 0, 4)}, {0}},
        // Indices of part 0 (0 to 3) shifted by -4 leave the batch.
        {"indices moved below zero", {Part(0, 6, 4, 8), Part(6, 12, 0, 4)}, {Part(0, 6, 0, 4), Part(6, 12, 4, 8)},
         {0, 1}},
    };
    for (const BadCase& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_FALSE(m_batch.ReorderByParts(item.oldParts, item.newParts, item.order));
        EXPECT_EQ(m_batch.GetIndexData(), indicesBefore);
        EXPECT_EQ(m_batch.GetVertexCount(), 12u);
    }
}

TEST(BillboardVertexLayoutTest, TheTwoDeclarationsMatchTheVertexStructs)
{
    const VertexDeclaration& full = BillboardBatch::GetVertexDeclaration();
    const VertexDeclaration& compact = BillboardBatch::GetLowPrecisionVertexDeclaration();
    EXPECT_EQ(full.GetVertexStride(0), sizeof(BillboardVertex));
    EXPECT_EQ(compact.GetVertexStride(0), sizeof(BillboardVertexLowPrecision));
    ASSERT_EQ(full.GetNumElements(), compact.GetNumElements());
    const uint32_t fullOffsets[] = {offsetof(BillboardVertex, m_x), offsetof(BillboardVertex, m_colour),
                                    offsetof(BillboardVertex, m_width), offsetof(BillboardVertex, m_slotX),
                                    offsetof(BillboardVertex, m_bone), offsetof(BillboardVertex, m_spare)};
    const uint32_t compactOffsets[] = {
        offsetof(BillboardVertexLowPrecision, m_position), offsetof(BillboardVertexLowPrecision, m_colour),
        offsetof(BillboardVertexLowPrecision, m_width),    offsetof(BillboardVertexLowPrecision, m_slotX),
        offsetof(BillboardVertexLowPrecision, m_bone),     offsetof(BillboardVertexLowPrecision, m_spare)};
    for (uint32_t i = 0; i < full.GetNumElements(); ++i) {
        SCOPED_TRACE(full.GetElement(i).m_Name);
        EXPECT_EQ(full.GetOffset(i), fullOffsets[i]);
        EXPECT_EQ(compact.GetOffset(i), compactOffsets[i]);
        EXPECT_STREQ(full.GetElement(i).m_Name, compact.GetElement(i).m_Name);
    }
    EXPECT_STREQ(full.GetElement(0).m_Name, "aVertexPositionDepthOffset");
    EXPECT_STREQ(full.GetElement(4).m_Name, "aBone_Label_BillboardLabel");
    EXPECT_EQ(&BillboardBatch::GetVertexDeclaration(), &full);
}

// The device with a program that draws billboards as flat quads in their
// vertex colour: corners at (centre + offset) / 32 in clip space.
class BillboardBatchUploadTest : public ::testing::Test {
protected:
    // One device for the suite: a context on the headless driver costs far
    // more than the cases that use it. Each case locks it, ends its frame
    // and unlocks it.
    static void SetUpTestSuite() { s_fixture = std::make_unique<render_testing::RenderFixture>(); }
    static void TearDownTestSuite() { s_fixture.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_caches = std::make_unique<RenderStateCaches>(8, 8, 8);
        Context().Lock();
    }
    void TearDown() override
    {
        EndFrame();
        m_program = nullptr;
        Context().Unlock();
    }

    RenderContext& Context() { return m_fixture.Context(); }

    template <class Buffer>
    static std::vector<uint8_t> ReadBack(Buffer& buffer)
    {
        const uint32_t size = buffer.GetSizeInBytes();
        const MappedBuffer mapping = buffer.Map(LOCK_TYPE_READ, 0, size);
        EXPECT_NE(mapping.m_pData, nullptr);
        std::vector<uint8_t> bytes(size);
        if (mapping.m_pData != nullptr) {
            std::memcpy(bytes.data(), mapping.m_pData, size);
        }
        EXPECT_TRUE(buffer.Unmap());
        return bytes;
    }

    void MakeProgram()
    {
        static constexpr const char* VERTEX_BODY =
            "attribute vec4 aVertexPositionDepthOffset;\n"
            "attribute vec4 aVertexColour;\n"
            "attribute vec2 aBillboardSize;\n"
            "attribute vec4 aMaterialSettingsSlotXY_UV;\n"
            "attribute vec3 aBone_Label_BillboardLabel;\n"
            "varying vec4 vColour;\n"
            "void main() {\n"
            "  vColour = aVertexColour;\n"
            "  float unused = aMaterialSettingsSlotXY_UV.x + aBone_Label_BillboardLabel.x;\n"
            "  vec2 corner = (aVertexPositionDepthOffset.xy + aBillboardSize) / 32.0;\n"
            "  gl_Position = vec4(corner, aVertexPositionDepthOffset.w * 0.0 + unused * 0.0, 1.0);\n"
            "}\n";
        static constexpr const char* PIXEL_BODY = "varying vec4 vColour;\n"
                                                  "void main() { gl_FragColor = vColour; }\n";
        const std::string vertex =
            std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_VERTEX, {}).c_str()) + VERTEX_BODY;
        const std::string pixel = std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_PIXEL, {}).c_str()) +
                                  PIXEL_BODY;
        const VertexDeclaration& declaration = BillboardBatch::GetVertexDeclaration();
        m_program = std::make_unique<ShaderProgram>("billboards");
        ASSERT_TRUE(m_program->Create(vertex.c_str(), pixel.c_str(), declaration.GetElements(),
                                      declaration.GetNumElements(), 0));
    }

    // Draws the batch over a black drawable.
    void Draw(BillboardBatch& batch)
    {
        ASSERT_TRUE(Context().BeginFrame());
        m_frameOpen = true;
        const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
        Context().SetRenderTargets(nullptr);
        Context().ClearColour(&black, 1);
        DrawCallState state;
        RenderPipelineState& pipeline = state.GetRenderPipelineState();
        pipeline.m_pShaderProgram = m_program.get();
        pipeline.m_pRasterState = &m_noCulling;
        pipeline.m_pDepthStencilState =
            &m_fixture.m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
        Viewport viewport;
        viewport.m_Width = static_cast<int32_t>(m_fixture.m_desc.m_Width);
        viewport.m_Height = static_cast<int32_t>(m_fixture.m_desc.m_Height);
        state.GetOutputMergerState().m_Viewports.assign(1, viewport);
        state.GetInputAssemblerState() = batch.GetInputAssemblerState();
        ASSERT_TRUE(Context().DrawIndexed(state, PRIMITIVE_TRIANGLES, batch.GetIndexBuffer().GetCount(), 0));
    }

    void EndFrame()
    {
        if (m_frameOpen) {
            Context().EndFrame();
            m_frameOpen = false;
        }
    }

    std::array<uint8_t, 4> PixelAt(float unitsX, float unitsY)
    {
        const float ndcX = unitsX / 32.0f;
        const float ndcY = unitsY / 32.0f;
        const auto x = static_cast<int32_t>((ndcX + 1.0f) * 0.5f * static_cast<float>(m_fixture.m_desc.m_Width));
        const auto y = static_cast<int32_t>((ndcY + 1.0f) * 0.5f * static_cast<float>(m_fixture.m_desc.m_Height));
        return render_testing::ReadPixel(x, y);
    }

    static RasterStateDesc NoCullingDesc()
    {
        RasterStateDesc desc;
        desc.m_CullMode = 0;
        return desc;
    }

    static inline std::unique_ptr<render_testing::RenderFixture> s_fixture;
    render_testing::RenderFixture& m_fixture = *s_fixture;
    std::unique_ptr<RenderStateCaches> m_caches;
    std::unique_ptr<ShaderProgram> m_program;
    RasterState m_noCulling{NoCullingDesc()};
    bool m_frameOpen = false;
};

TEST_F(BillboardBatchUploadTest, TheLayoutFollowsTheBoxAndTheVerticesAndReadsBack)
{
    struct LayoutCase {
        const char* name;
        float x;
        // Set: the box from (boxMin, 0, 0) to (boxMax, 1, 1).
        bool bounded;
        float boxMin;
        float boxMax;
        bool lowPrecision;
    };
    const LayoutCase cases[] = {
        {"box -40000 to 10", 1.9f, true, -40000.0f, 10.0f, false},
        {"box inside 16 bits", 1.9f, true, -32768.0f, 32767.0f, true},
        {"never bounded, small", 1.9f, false, 0.0f, 0.0f, true},
        // The box was never computed: the vertex itself is too far out.
        {"never bounded at x = 40000", 40000.0f, false, 0.0f, 0.0f, false},
        {"never bounded at x = -32769", -32769.0f, false, 0.0f, 0.0f, false},
    };
    for (const LayoutCase& item : cases) {
        SCOPED_TRACE(item.name);
        BillboardBodyDesc desc;
        BillboardDesc billboard = MakeBillboard(item.x, -1.9f, 32767.0f, 2.0f, 3.0f);
        billboard.colour = 0x2A5F;
        billboard.alpha = 200;
        billboard.bone = 3;
        billboard.billboardLabel = 8;
        billboard.depthOffset = -7;
        desc.billboards.push_back(billboard);
        desc.billboards.push_back(MakeBillboard(-1.9f, 0.0f, -32768.0f, 1.0f, 1.0f));
        BillboardBatch batch;
        ASSERT_EQ(DecodeBillboardBody(batch, desc), BillboardDecodeResult::OK);
        batch.ApplyColours(0, 12);
        if (item.bounded) {
            batch.GetBoundingBox().AddPoint(Vector3(item.boxMin, 0.0f, 0.0f));
            batch.GetBoundingBox().AddPoint(Vector3(item.boxMax, 1.0f, 1.0f));
        }
        batch.CreateBuffers();
        ASSERT_TRUE(batch.GetIndexBuffer().IsCreated());
        ASSERT_TRUE(batch.GetVertexBuffer().IsCreated());
        EXPECT_EQ(batch.IsLowPrecision(), item.lowPrecision);

        // Indices as decoded, 16 bits each.
        EXPECT_EQ(batch.GetIndexBuffer().GetCount(), 12u);
        EXPECT_EQ(batch.GetIndexBuffer().GetFormat(), static_cast<int32_t>(INDEX_TYPE_U16));
        const std::vector<uint8_t> indexBytes = ReadBack(batch.GetIndexBuffer());
        ASSERT_EQ(indexBytes.size(), 24u);
        EXPECT_EQ(std::memcmp(indexBytes.data(), batch.GetIndexData().data(), 24), 0);

        const InputAssemblerState& input = batch.GetInputAssemblerState();
        EXPECT_EQ(input.GetIndexBuffer(), &batch.GetIndexBuffer());
        EXPECT_EQ(input.GetVertexBuffer(0), &batch.GetVertexBuffer());
        const std::vector<uint8_t> vertexBytes = ReadBack(batch.GetVertexBuffer());
        if (!item.lowPrecision) {
            EXPECT_EQ(input.GetVertexDeclaration(), &BillboardBatch::GetVertexDeclaration());
            ASSERT_EQ(vertexBytes.size(), 8u * 36u);
            EXPECT_EQ(std::memcmp(vertexBytes.data(), batch.GetVertexData().data(), vertexBytes.size()), 0);
            BillboardVertex first;
            std::memcpy(&first, vertexBytes.data(), sizeof(first));
            EXPECT_EQ(first.m_x, item.x);
            continue;
        }
        EXPECT_EQ(input.GetVertexDeclaration(), &BillboardBatch::GetLowPrecisionVertexDeclaration());
        ASSERT_EQ(vertexBytes.size(), 8u * 28u);
        std::array<BillboardVertexLowPrecision, 8> compact{};
        std::memcpy(compact.data(), vertexBytes.data(), vertexBytes.size());
        const uint32_t rgb = ColourUtils::HSLToRGB(0x2A5F);
        for (uint32_t j = 0; j < 4; ++j) {
            SCOPED_TRACE(j);
            const BillboardVertexLowPrecision& vertex = compact[j];
            const BillboardVertex& source = batch.GetVertexData()[j];
            // Truncated toward zero.
            EXPECT_EQ(vertex.m_position[0], 1);
            EXPECT_EQ(vertex.m_position[1], -1);
            EXPECT_EQ(vertex.m_position[2], 32767);
            EXPECT_EQ(vertex.m_position[3], -7);
            EXPECT_EQ(vertex.m_colour[0], static_cast<uint8_t>(rgb >> 16));
            EXPECT_EQ(vertex.m_colour[2], static_cast<uint8_t>(rgb));
            EXPECT_EQ(vertex.m_colour[3], 200);
            EXPECT_EQ(vertex.m_width, source.m_width);
            EXPECT_EQ(vertex.m_height, source.m_height);
            EXPECT_EQ(vertex.m_u, source.m_u);
            EXPECT_EQ(vertex.m_v, source.m_v);
            EXPECT_EQ(vertex.m_bone, 1);
            EXPECT_EQ(vertex.m_billboardLabel, 2);
            EXPECT_EQ(vertex.m_spare, 0);
        }
        EXPECT_EQ(compact[4].m_position[0], -1);
        EXPECT_EQ(compact[4].m_position[2], -32768);
    }
}

TEST_F(BillboardBatchUploadTest, UploadsOnceAndAgainAfterARelease)
{
    BillboardBodyDesc desc;
    desc.billboards.push_back(MakeBillboard(0.0f, 0.0f, 0.0f, 1.0f, 1.0f));
    BillboardBatch batch;
    ASSERT_EQ(DecodeBillboardBody(batch, desc), BillboardDecodeResult::OK);
    batch.CreateBuffers();
    const uint32_t indexName = batch.GetIndexBuffer().GetNativeBuffer();
    ASSERT_NE(indexName, 0u);
    // The buffers exist: a second call keeps them.
    batch.CreateBuffers();
    EXPECT_EQ(batch.GetIndexBuffer().GetNativeBuffer(), indexName);

    batch.ReleaseGPUResources();
    EXPECT_FALSE(batch.GetIndexBuffer().IsCreated());
    EXPECT_FALSE(batch.GetVertexBuffer().IsCreated());
    EXPECT_EQ(batch.GetInputAssemblerState().GetIndexBuffer(), nullptr);
    ASSERT_EQ(batch.GetVertexCount(), 4u);
    batch.CreateBuffers();
    EXPECT_TRUE(batch.GetIndexBuffer().IsCreated());
    EXPECT_EQ(batch.GetVertexBuffer().GetSizeInBytes(), 4u * 28u);

    // A copy of an uploaded batch uploads its own buffers.
    BillboardBatch copy(batch);
    EXPECT_FALSE(copy.GetVertexBuffer().IsCreated());
    copy.CreateBuffers();
    EXPECT_TRUE(copy.GetVertexBuffer().IsCreated());
    EXPECT_NE(copy.GetVertexBuffer().GetNativeBuffer(), batch.GetVertexBuffer().GetNativeBuffer());
}

TEST_F(BillboardBatchUploadTest, BothLayoutsDrawTheirQuadsInTheirColours)
{
    MakeProgram();
    for (const bool farAway : {false, true}) {
        SCOPED_TRACE(farAway ? "full layout" : "compact layout");
        BillboardBodyDesc desc;
        BillboardDesc left = MakeBillboard(-16.0f, 0.0f, farAway ? 50000.0f : 0.0f, 6.0f, 6.0f);
        left.colour = 127; // lightness only: near white
        left.alpha = 255;
        BillboardDesc right = MakeBillboard(16.0f, 4.0f, 0.0f, 4.0f, 8.0f);
        right.colour = 0x2A5F;
        right.alpha = 255;
        desc.billboards = {left, right};
        BillboardBatch batch;
        ASSERT_EQ(DecodeBillboardBody(batch, desc), BillboardDecodeResult::OK);
        batch.ApplyColours(0, 12);
        batch.CreateBuffers();
        ASSERT_EQ(batch.IsLowPrecision(), !farAway);
        ASSERT_NO_FATAL_FAILURE(Draw(batch));

        const uint32_t leftRGB = ColourUtils::HSLToRGB(left.colour);
        const uint32_t rightRGB = ColourUtils::HSLToRGB(right.colour);
        const std::array<uint8_t, 4> centreLeft = PixelAt(-16.0f, 0.0f);
        const std::array<uint8_t, 4> centreRight = PixelAt(16.0f, 4.0f);
        const std::array<uint8_t, 4> between = PixelAt(0.0f, 0.0f);
        EXPECT_NEAR(centreLeft[0], static_cast<uint8_t>(leftRGB >> 16), 1);
        EXPECT_NEAR(centreLeft[1], static_cast<uint8_t>(leftRGB >> 8), 1);
        EXPECT_NEAR(centreRight[0], static_cast<uint8_t>(rightRGB >> 16), 1);
        EXPECT_NEAR(centreRight[1], static_cast<uint8_t>(rightRGB >> 8), 1);
        EXPECT_NEAR(centreRight[2], static_cast<uint8_t>(rightRGB), 1);
        // Corner offsets span the full width and height around the centre.
        EXPECT_EQ(PixelAt(16.0f, 10.0f), centreRight);
        // Beyond the right quad's width (+-4) at its centre's height.
        const std::array<uint8_t, 4> beside = PixelAt(22.0f, 4.0f);
        EXPECT_EQ(beside[0] + beside[1] + beside[2], 0);
        EXPECT_EQ(between[0] + between[1] + between[2], 0);
        EndFrame();
    }
}

} // namespace
