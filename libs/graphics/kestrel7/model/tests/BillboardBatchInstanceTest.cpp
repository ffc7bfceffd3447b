// Billboard batch instances: their material, part order and settings
// slots, the edits of their centres, how they queue into a view's passes,
// and pictures of writer-made billboards drawn through their renderer on
// the headless driver.

#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchCombineHelper.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/BillboardBatchRenderer.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollector.h"
#include "libs/graphics/primitive/debugbasic/DebugPrimitiveCollectorBasic.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "tests/support/content/BillboardBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::render_testing;
using namespace zun::testcontent;

// `count` billboards in a row: billboard i centred at (x0 + 16 i, 0, 0),
// 6 x 6 units, HSL colour colours[i % size] and full alpha. One part per
// entry of `parts` as (model id, tag, billboards), over consecutive
// billboards; colours applied.
struct BillboardPartDesc {
    int32_t modelID;
    int32_t tag;
    int32_t billboards;
    int32_t material = 0;
};

void BuildBillboards(BillboardBatchInstance& instance, const std::vector<BillboardPartDesc>& parts, float x0 = -24.0f,
                     bool withBones = false)
{
    static constexpr uint16_t BILLBOARD_COLOURS[] = {0x03C0, 0x2BC0, 0x57C0, 0xABC0};
    BillboardBodyDesc desc;
    int32_t total = 0;
    for (const BillboardPartDesc& part : parts) {
        total += part.billboards;
    }
    for (int32_t i = 0; i < total; ++i) {
        BillboardDesc billboard;
        billboard.x = x0 + 16.0f * static_cast<float>(i);
        billboard.width = 6.0f;
        billboard.height = 6.0f;
        billboard.colour = BILLBOARD_COLOURS[i % 4];
        billboard.alpha = 255;
        if (withBones) {
            billboard.bone = static_cast<uint16_t>(20 + i);
        }
        desc.billboards.push_back(billboard);
    }
    const Bytes bytes = WriteBillboardBody(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    BillboardBatch& batch = instance.GetBatch();
    ASSERT_EQ(batch.Decode(packet), BillboardBatch::DecodeResult::OK);
    auto& records = instance.GetParts();
    records.clear();
    int32_t first = 0;
    for (const BillboardPartDesc& part : parts) {
        BatchPartRecord record;
        record.m_modelID = part.modelID;
        record.m_partTag = part.tag;
        record.m_materialID = part.material;
        record.m_secondMaterialID = -1;
        record.m_lightness = 64;
        record.m_lodRanges[0] = {first * 6, (first + part.billboards) * 6};
        record.m_firstVertex = first * 4;
        record.m_vertexEnd = (first + part.billboards) * 4;
        records.push_back(record);
        first += part.billboards;
    }
    batch.ApplyColours(0, static_cast<uint32_t>(total) * 6);
}

TEST(BillboardInstanceTest, ANewInstanceIsInNoViewAndCopiesStartWithoutTextures)
{
    Model model;
    BillboardBatchInstance instance(&model, 2);
    EXPECT_EQ(instance.GetViewMask(), 0u);
    EXPECT_EQ(instance.GetDrawFlags(), 4u);
    EXPECT_EQ(instance.GetBlendMode(), 0);
    EXPECT_EQ(instance.GetTextureAtlasReference(), nullptr);
    EXPECT_TRUE(instance.SortParts()) << "no parts: nothing to do";

    MaterialSettings record;
    record.m_valid = true;
    record.m_materialId = 4;
    instance.ApplyMaterial(record);
    ASSERT_EQ(instance.GetTextureList().size(), 1u);
    const BillboardBatchInstance copy(instance, &model, true);
    EXPECT_TRUE(copy.GetTextureList().empty());
    EXPECT_EQ(copy.GetBlendMode(), instance.GetBlendMode());
    EXPECT_EQ(copy.GetViewMask(), instance.GetViewMask());
    EXPECT_EQ(&copy.GetBatch(), &instance.GetBatch());
}

TEST(BillboardInstanceTest, ApplyMaterialTakesTheRecordsBlendModeThresholdAndDefines)
{
    struct Case {
        const char* name;
        bool valid;
        uint8_t blendMode;
        uint8_t threshold;
        bool ks7Instance;
        uint8_t expectedMode;
        uint8_t expectedThreshold;
        size_t textures;
    };
    const Case cases[] = {
        {"opaque draws blended", true, 0, 100, false, 2, 0, 1},
        {"alpha-tested keeps its threshold", true, 1, 128, false, 1, 128, 1},
        {"blended has no threshold", true, 2, 128, false, 2, 0, 1},
        {"KS7 instance", true, 1, 10, true, 1, 10, 1},
        {"no record", false, 1, 128, false, 2, 0, 0},
        {"blend mode past the three", true, 7, 128, false, 2, 0, 1},
    };
    for (const Case& c : cases) {
        Model model;
        BillboardBatchInstance instance(&model, 1);
        instance.SetMaterialFlags(c.ks7Instance ? BillboardBatchInstance::MATERIAL_KS7 : 0);
        MaterialSettings record;
        record.m_valid = c.valid;
        record.m_blendMode = c.blendMode;
        record.m_alphaTestThreshold = c.threshold;
        record.m_materialId = 9;
        instance.ApplyMaterial(record);
        EXPECT_EQ(instance.GetBlendMode(), c.expectedMode) << c.name;
        EXPECT_EQ(instance.GetAlphaTestThreshold(), c.expectedThreshold) << c.name;
        EXPECT_EQ(instance.GetTextureList().size(), c.textures) << c.name;
        const EffectDefines& main = instance.GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetRequestedDefines();
        EXPECT_EQ(main.Test(EffectDefine::KS7_MATERIAL), c.ks7Instance) << c.name;
        EXPECT_TRUE(main.Test(EffectDefine::VIEW_TRANSFORMS)) << c.name;
        EXPECT_FALSE(main.Test(EffectDefine::ANIMATION_BILLBOARD)) << c.name;
        EXPECT_EQ(instance.GetMaterialFlags() & BillboardBatchInstance::MATERIAL_KS7, 0u) << c.name;
        EXPECT_EQ(instance.GetViewMask(), BillboardBatchInstance::VIEW_MASK_BILLBOARDS) << c.name;
    }
}

TEST(BillboardInstanceTest, LowPrecisionFollowsIntoEverySlot)
{
    Model model;
    BillboardBatchInstance instance(&model, 1);
    instance.SetLowPrecision(true);
    for (uint32_t pass = 0; pass < SCENE_RENDER_PASS_NTYPES; ++pass) {
        EXPECT_TRUE(instance.GetRenderMaterial().GetShaderSlot(pass).GetRequestedDefines().Test(
            EffectDefine::LOW_PRECISION))
            << pass;
    }
    instance.SetLowPrecision(false);
    EXPECT_FALSE(instance.GetRenderMaterial().GetShaderSlot(3).GetRequestedDefines().Test(EffectDefine::LOW_PRECISION));
}

TEST(BillboardInstanceTest, SortPartsOrdersByTagKeepingEqualTagsInOrder)
{
    Model model;
    BillboardBatchInstance instance(&model, 4);
    // Parts of 1, 2, 1 and 1 billboards tagged 3, 1, 3, 0; model ids name
    // them.
    BuildBillboards(instance, {{10, 3, 1}, {11, 1, 2}, {12, 3, 1}, {13, 0, 1}});
    const auto centreX = [&](int32_t vertex) { return instance.GetBatch().GetVertexData()[size_t(vertex)].m_x; };
    ASSERT_TRUE(instance.SortParts());
    const auto& parts = instance.GetParts();
    ASSERT_EQ(parts.size(), 4u);
    struct Expected {
        int32_t modelID;
        int32_t tag;
        int32_t indexStart;
        int32_t indexEnd;
        int32_t firstVertex;
        float x;
    };
    // Billboard i was at x = -24 + 16 i: part 13 held billboard 4, part 11
    // billboards 1 and 2, part 10 billboard 0, part 12 billboard 3.
    const Expected expected[] = {
        {13, 0, 0, 6, 0, 40.0f},
        {11, 1, 6, 18, 4, -8.0f},
        {10, 3, 18, 24, 12, -24.0f},
        {12, 3, 24, 30, 16, 24.0f},
    };
    for (size_t p = 0; p < parts.size(); ++p) {
        EXPECT_EQ(parts[p].m_modelID, expected[p].modelID) << p;
        EXPECT_EQ(parts[p].m_partTag, expected[p].tag) << p;
        EXPECT_EQ(parts[p].GetIndexStart(), expected[p].indexStart) << p;
        EXPECT_EQ(parts[p].GetIndexEnd(), expected[p].indexEnd) << p;
        EXPECT_EQ(parts[p].m_firstVertex, expected[p].firstVertex) << p;
        EXPECT_EQ(parts[p].GetVertexCount(), parts[p].GetIndexCount() / 6 * 4) << p;
        EXPECT_FLOAT_EQ(centreX(parts[p].m_firstVertex), expected[p].x) << p;
    }
    EXPECT_FLOAT_EQ(centreX(8), 8.0f) << "the second billboard of part 11 follows its first";
}

TEST(BillboardInstanceTest, SortPartsThatDoNotFitTheBatchChangeNothing)
{
    Model model;
    BillboardBatchInstance instance(&model, 2);
    BuildBillboards(instance, {{1, 2, 1}, {2, 1, 1}});
    instance.GetParts()[1].m_lodRanges[0].m_end = 60;
    const auto before = instance.GetParts();
    EXPECT_FALSE(instance.SortParts());
    EXPECT_EQ(instance.GetParts()[0].m_modelID, before[0].m_modelID);
    EXPECT_EQ(instance.GetParts()[1].GetIndexEnd(), 60);
}

TEST(BillboardInstanceTest, RetextureReplacesBothMaterialFields)
{
    Model model;
    BillboardBatchInstance instance(&model, 1);
    instance.InitialisePart(1, 0, 5, 5);
    const uint16_t source[] = {5};
    const uint16_t target[] = {0xFFFF};
    instance.Retexture(source, target);
    EXPECT_EQ(instance.GetParts()[0].m_materialID, -1);
    EXPECT_EQ(instance.GetParts()[0].m_secondMaterialID, -1);
}

TEST(BillboardInstanceTest, MaterialSlotsAreStampedIntoEachPartsVertices)
{
    Model model;
    BillboardBatchInstance instance(&model, 3);
    BuildBillboards(instance, {{1, 0, 1, 7}, {2, 0, 2, 9}, {3, 0, 1, 7}});
    // Vertex slot bytes start non-zero: a material without a slot clears
    // them.
    for (BillboardVertex& vertex : instance.GetBatch().GetVertexData()) {
        vertex.m_slotX = 0xEE;
        vertex.m_slotY = 0xEE;
    }
    vmk::unordered_map<int32_t, uint16_t> slots;
    slots[7] = uint16_t(5 + 256 * 2);
    instance.ApplyMaterialSlots(slots);
    const auto& vertices = instance.GetBatch().GetVertexData();
    for (size_t v = 0; v < vertices.size(); ++v) {
        const bool seven = v < 4 || v >= 12;
        EXPECT_EQ(vertices[v].m_slotX, seven ? 5 : 0) << v;
        EXPECT_EQ(vertices[v].m_slotY, seven ? 2 : 0) << v;
    }
    // A part past the batch writes what lies inside it only.
    instance.GetParts()[2].m_lodRanges[0].m_end = 600;
    instance.ApplyMaterialSlots({});
    EXPECT_EQ(vertices.back().m_slotX, 0);
}

TEST(BillboardInstanceTest, EditsMoveCentresButNotCornerOffsets)
{
    struct Case {
        const char* name;
        int32_t turns;
        float scale;
        std::array<float, 3> expected;
    };
    const Case cases[] = {
        {"quarter turn", 1, 1.0f, {3.0f, 2.0f, -1.0f}},
        {"half turn", 2, 1.0f, {-1.0f, 2.0f, -3.0f}},
        {"three quarters", 3, 1.0f, {-3.0f, 2.0f, 1.0f}},
        {"scale 2", 0, 2.0f, {2.0f, 4.0f, 6.0f}},
    };
    for (const Case& c : cases) {
        Model model;
        BillboardBatchInstance instance(&model, 1);
        BillboardBodyDesc desc;
        BillboardDesc billboard;
        billboard.x = 1.0f;
        billboard.y = 2.0f;
        billboard.z = 3.0f;
        billboard.width = 4.0f;
        billboard.height = 5.0f;
        desc.billboards = {billboard};
        const Bytes bytes = WriteBillboardBody(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        ASSERT_EQ(instance.GetBatch().Decode(packet), BillboardBatch::DecodeResult::OK);
        const float width = instance.GetBatch().GetVertexData()[0].m_width;
        if (c.turns != 0) {
            instance.RotateQuarterTurns(c.turns, false);
        } else {
            Matrix4x4 scale = Matrix4x4::Identity();
            scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = c.scale;
            instance.TransformByMatrix(scale);
        }
        const BillboardVertex& vertex = instance.GetBatch().GetVertexData()[0];
        EXPECT_FLOAT_EQ(vertex.m_x, c.expected[0]) << c.name;
        EXPECT_FLOAT_EQ(vertex.m_y, c.expected[1]) << c.name;
        EXPECT_FLOAT_EQ(vertex.m_z, c.expected[2]) << c.name;
        EXPECT_FLOAT_EQ(vertex.m_width, width) << c.name;
        EXPECT_TRUE(instance.GetBatch().IsTransformed()) << c.name;
    }
}

// Keeps the boxes it is given.
class BoxCollector final : public DebugPrimitiveCollector {
public:
    void AddTriangle(const Vector3*, const DebugPrimitiveStyle&) override {}
    void AddMarker(const Vector3&, float, float, const DebugPrimitiveStyle&) override {}
    void AddLine(const Vector3&, const Vector3&, const DebugPrimitiveStyle&) override {}
    void AddAABB(const AABB& box, const DebugPrimitiveStyle& style) override { m_boxes.emplace_back(box, style); }
    void AddOrientedBox(const OrientedBox&, const DebugPrimitiveStyle&) override {}
    void AddText(const Vector3&, const char*, const DebugPrimitiveStyle&) override {}
    void AddScreenRectangles(const int32_t*, uint32_t, const DebugPrimitiveStyle&) override {}
    void AddScreenCircles(const float*, uint32_t, const DebugPrimitiveStyle&, float) override {}
    std::vector<std::pair<AABB, DebugPrimitiveStyle>> m_boxes;
};

TEST(BillboardInstanceTest, BoundsGoToTheDefaultCollectorInTheMainPassWhenSwitchedOn)
{
    Model model;
    Matrix4x4 world = Matrix4x4::Identity();
    world.m[3][0] = 100.0f;
    model.SetParentTransform(world);
    BillboardBatchInstance instance(&model, 1);
    instance.GetBatch().GetBoundingBox() = AABB(Vector3(-1.0f, 0.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f));
    SceneViewData view;
    ASSERT_FALSE(BillboardBatchInstance::IsBoundsDebugDrawOn());
    instance.DebugDraw(RENDER_PASS_MAIN, view); // no collector: nothing

    BoxCollector collector;
    ASSERT_TRUE(DebugPrimitiveCollectorBasic::RegisterCollector("", &collector));
    instance.DebugDraw(RENDER_PASS_MAIN, view);
    EXPECT_TRUE(collector.m_boxes.empty()) << "the switch is off";
    BillboardBatchInstance::SetBoundsDebugDraw(true);
    instance.DebugDraw(RENDER_PASS_OPAQUE, view);
    EXPECT_TRUE(collector.m_boxes.empty()) << "main pass only";
    instance.DebugDraw(RENDER_PASS_MAIN, view);
    BillboardBatchInstance::SetBoundsDebugDraw(false);
    EXPECT_TRUE(DebugPrimitiveCollectorBasic::UnregisterCollector(""));
    ASSERT_EQ(collector.m_boxes.size(), 1u);
    EXPECT_FLOAT_EQ(collector.m_boxes[0].first.GetMin().x, 99.0f);
    EXPECT_FLOAT_EQ(collector.m_boxes[0].first.GetMax().z, 3.0f);
    EXPECT_EQ(collector.m_boxes[0].second.m_colour, BillboardBatchInstance::BOUNDS_DEBUG_COLOUR);
    EXPECT_EQ(collector.m_boxes[0].second.m_flags, BillboardBatchInstance::BOUNDS_DEBUG_FLAGS);
}

std::vector<std::array<uint32_t, 2>> DrawnBillboardRanges(const vmk::vector<BillboardDrawRange>& out)
{
    std::vector<std::array<uint32_t, 2>> pairs;
    for (const auto& range : out) {
        pairs.push_back({range.first, range.count});
    }
    return pairs;
}

TEST(BillboardDrawRangesTest, HiddenPartsSplitTheRuns)
{
    // Parts of model ids (1, 1, 2, 1) over indices [0, 6), [6, 12),
    // [12, 18), [18, 24), or the first two of them.
    const auto makeParts = [](std::vector<int32_t> ids) {
        std::vector<BatchPartRecord> parts;
        for (size_t p = 0; p < ids.size(); ++p) {
            BatchPartRecord part;
            part.m_modelID = ids[p];
            part.m_lodRanges[0] = {int32_t(p) * 6, int32_t(p) * 6 + 6};
            parts.push_back(part);
        }
        return parts;
    };
    struct Case {
        const char* name;
        std::vector<int32_t> ids;
        std::vector<std::pair<int32_t, bool>> entries;
        bool noList;
        std::vector<std::array<uint32_t, 2>> expected;
    };
    const Case cases[] = {
        {"A A B A, B hidden", {1, 1, 2, 1}, {{2, true}}, false, {{0, 12}, {18, 6}}},
        {"A B, B hidden", {1, 2}, {{2, true}}, false, {{0, 6}}},
        {"A B, A hidden", {1, 2}, {{1, true}}, false, {{6, 6}}},
        {"one hidden part", {1}, {{1, true}}, false, {}},
        {"listed but shown", {1, 2}, {{2, false}}, false, {{0, 12}}},
        {"no list", {1, 2}, {{2, true}}, true, {{0, 12}}},
        {"no parts", {}, {{2, true}}, false, {{0, 12}}},
    };
    vmk::vector<BillboardDrawRange> out;
    for (const Case& c : cases) {
        ModelVisibilityList visibility;
        for (const auto& [id, hidden] : c.entries) {
            visibility.Set(id, hidden);
        }
        const auto parts = makeParts(c.ids);
        const uint32_t indexCount = c.ids.empty() ? 12u : uint32_t(c.ids.size()) * 6;
        BuildBillboardDrawRanges(parts, c.noList ? nullptr : &visibility, indexCount, out);
        EXPECT_EQ(DrawnBillboardRanges(out), c.expected) << c.name;
    }
}

TEST(BillboardDrawRangesTest, APartPastTheIndexBufferStops)
{
    std::vector<BatchPartRecord> parts(2);
    parts[0].m_modelID = 1;
    parts[0].m_lodRanges[0] = {0, 6};
    parts[1].m_modelID = 2;
    parts[1].m_lodRanges[0] = {6, 12};
    ModelVisibilityList visibility;
    vmk::vector<BillboardDrawRange> out;
    EXPECT_DEATH(BuildBillboardDrawRanges(parts, &visibility, 11, out), "GetIndexBuffer\\(\\).GetIndexCount");
}

// A batch of `count` billboards whose bone, face-label and billboard-label
// ids are those given for each (0xFFFF: none; the lists may be shorter).
void DecodeBillboardIDs(BillboardBatch& batch, uint32_t count, const std::vector<uint16_t>& bones,
               const std::vector<uint16_t>& faceLabels = {}, const std::vector<uint16_t>& billboardLabels = {})
{
    BillboardBodyDesc desc;
    for (uint32_t i = 0; i < count; ++i) {
        BillboardDesc billboard;
        billboard.x = static_cast<float>(i);
        billboard.bone = i < bones.size() ? bones[i] : 0xFFFF;
        billboard.faceLabel = i < faceLabels.size() ? faceLabels[i] : 0xFFFF;
        billboard.billboardLabel = i < billboardLabels.size() ? billboardLabels[i] : 0xFFFF;
        desc.billboards.push_back(billboard);
    }
    const Bytes bytes = WriteBillboardBody(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(batch.Decode(packet), BillboardBatch::DecodeResult::OK);
}

std::vector<uint16_t> IdSequence(uint16_t first, uint16_t count)
{
    std::vector<uint16_t> ids;
    for (uint16_t i = 0; i < count; ++i) {
        ids.push_back(static_cast<uint16_t>(first + i));
    }
    return ids;
}

TEST(BillboardAppendTest, SharedIdsMapOnceAndUnmappedBytesStayZero)
{
    BillboardBatch batch;
    DecodeBillboardIDs(batch, 2, {7, 9}, {3}, {4});
    BillboardBatch other;
    // Bone 9 is shared, bone 11 new; the second billboard has no bone.
    DecodeBillboardIDs(other, 3, {9, 0xFFFF, 11}, {0xFFFF, 5}, {4});
    ASSERT_EQ(batch.GetBoneCount(), 3);
    ASSERT_TRUE(batch.Append(other, true));
    EXPECT_EQ(batch.GetBillboardCount(), 5u);
    EXPECT_EQ(batch.GetBoneCount(), 4) << "bones 7, 9 and 11";
    EXPECT_EQ(batch.GetBoneIDMap().size(), 3u);
    EXPECT_EQ(batch.GetFaceLabelCount(), 3) << "labels 3 and 5";
    EXPECT_EQ(batch.GetBillboardLabelCount(), 2) << "label 4 once";
    const auto& vertices = batch.GetVertexData();
    const uint16_t bone9 = batch.GetBoneIDMap().find(9)->second;
    const uint16_t bone11 = batch.GetBoneIDMap().find(11)->second;
    EXPECT_EQ(vertices[8].m_bone, bone9);
    EXPECT_EQ(vertices[4].m_bone, bone9) << "the shared id keeps this batch's index";
    EXPECT_EQ(vertices[12].m_bone, 0);
    EXPECT_EQ(vertices[16].m_bone, bone11);
    EXPECT_EQ(vertices[12].m_faceLabel, batch.GetFaceLabelIDMap().find(5)->second);
    EXPECT_EQ(vertices[8].m_billboardLabel, vertices[0].m_billboardLabel) << "billboard label 4, stored times two";
    EXPECT_EQ(vertices[8].m_billboardLabel, 2 * batch.GetBillboardLabelIDMap().find(4)->second);
    // Indices of the appended billboards point past the first batch's
    // vertices.
    EXPECT_EQ(batch.GetIndexData()[12], 8);
    const auto& listed = batch.GetBoneVertexMap().find(bone11)->second;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), uint16_t(16)), 1);
    for (const auto& [bone, list] : batch.GetBoneVertexMap()) {
        EXPECT_EQ(std::count(list.begin(), list.end(), uint16_t(12)), 0) << "vertex 12 has no bone, listed under "
                                                                         << bone;
    }
}

TEST(BillboardAppendTest, WithoutAnimationEveryIdIsDropped)
{
    BillboardBatch batch;
    DecodeBillboardIDs(batch, 1, {7}, {3}, {4});
    BillboardBatch other;
    DecodeBillboardIDs(other, 1, {9}, {5}, {6});
    ASSERT_TRUE(batch.Append(other, false));
    EXPECT_EQ(batch.GetBoneCount(), 1);
    EXPECT_EQ(batch.GetFaceLabelCount(), 1);
    EXPECT_EQ(batch.GetBillboardLabelCount(), 1);
    EXPECT_TRUE(batch.GetBoneIDMap().empty());
    EXPECT_TRUE(batch.GetFaceLabelIDMap().empty());
    EXPECT_TRUE(batch.GetBillboardLabelIDMap().empty());
    EXPECT_TRUE(batch.GetBoneVertexMap().empty());
    for (const BillboardVertex& vertex : batch.GetVertexData()) {
        EXPECT_EQ(vertex.m_bone + vertex.m_faceLabel + vertex.m_billboardLabel, 0);
    }
}

TEST(BillboardAppendTest, ItselfOrPastTheLimitsChangesNothing)
{
    BillboardBatch batch;
    DecodeBillboardIDs(batch, 2, {1, 2});
    EXPECT_TRUE(batch.Append(batch, true));
    EXPECT_EQ(batch.GetBillboardCount(), 2u);

    // 9 billboard labels and 9 more: past the 10 a batch holds.
    BillboardBatch labelled;
    DecodeBillboardIDs(labelled, 9, {}, {}, IdSequence(0, 9));
    BillboardBatch more;
    DecodeBillboardIDs(more, 9, {}, {}, IdSequence(100, 9));
    EXPECT_FALSE(labelled.Append(more, true));
    EXPECT_EQ(labelled.GetBillboardCount(), 9u);
    EXPECT_EQ(labelled.GetBillboardLabelCount(), 10);
    EXPECT_TRUE(labelled.Append(more, false)) << "without animation the labels do not count";
}

TEST(BillboardCombineTest, CanCombineGivesTheFirstCodeThatForbids)
{
    struct Case {
        const char* name;
        uint32_t billboardsA;
        uint32_t billboardsB;
        uint16_t bonesA;
        uint16_t bonesB;
        uint16_t labelsA;
        uint16_t labelsB;
        uint16_t billboardLabelsA;
        uint16_t billboardLabelsB;
        bool checkAnimation;
        uint8_t expected;
    };
    // Counts include index 0: n ids count n + 1.
    const Case cases[] = {
        {"65,532 indices", 5000, 5922, 0, 0, 0, 0, 0, 0, true, 0},
        {"65,538 indices", 5000, 5923, 0, 0, 0, 0, 0, 0, true, 4},
        {"bones 30 + 27", 29, 26, 29, 26, 0, 0, 0, 0, true, 8},
        {"bones 30 + 27 unchecked", 29, 26, 29, 26, 0, 0, 0, 0, false, 0},
        {"bones 30 + 26", 29, 25, 29, 25, 0, 0, 0, 0, true, 0},
        {"labels 20 + 13", 19, 12, 0, 0, 19, 12, 0, 0, true, 6},
        {"billboard labels 6 + 5", 5, 4, 0, 0, 0, 0, 5, 4, true, 7},
    };
    for (const Case& c : cases) {
        Model model;
        BillboardBatchInstance a(&model, 1);
        BillboardBatchInstance b(&model, 1);
        DecodeBillboardIDs(a.GetBatch(), c.billboardsA, IdSequence(0, c.bonesA), IdSequence(0, c.labelsA),
                  IdSequence(0, c.billboardLabelsA));
        DecodeBillboardIDs(b.GetBatch(), c.billboardsB, IdSequence(100, c.bonesB), IdSequence(100, c.labelsB),
                  IdSequence(100, c.billboardLabelsB));
        EXPECT_EQ(a.CanCombine(b, true, true, c.checkAnimation, nullptr), c.expected) << c.name;
    }
}

TEST(BillboardCombineTest, MaterialsAndTagsAreComparedBeforeSizes)
{
    Model model;
    BillboardBatchInstance a(&model, 1);
    BillboardBatchInstance b(&model, 1);
    BuildBillboards(a, {{1, 1, 1}});
    BuildBillboards(b, {{2, 2, 1}});
    EXPECT_EQ(a.CanCombine(b, true, false, true, nullptr), BillboardBatchInstance::COMBINE_PART_TAGS_DIFFER);
    EXPECT_EQ(a.CanCombine(b, true, true, true, nullptr), BillboardBatchInstance::COMBINE_OK);
    struct Change {
        const char* name;
        void (*apply)(BillboardBatchInstance&);
    };
    const Change changes[] = {
        {"blend mode", [](BillboardBatchInstance& i) { i.SetBlendMode(1); }},
        {"threshold", [](BillboardBatchInstance& i) { i.GetRenderMaterial().SetAlphaTestThreshold(9); }},
        {"definition", [](BillboardBatchInstance& i) { i.GetRenderMaterial().m_definitionId = 3; }},
        {"KS7", [](BillboardBatchInstance& i) { i.SetMaterialFlags(BillboardBatchInstance::MATERIAL_KS7); }},
    };
    for (const Change& change : changes) {
        BillboardBatchInstance changed(b, &model, false);
        change.apply(changed);
        EXPECT_EQ(a.CanCombine(changed, true, false, true, nullptr), BillboardBatchInstance::COMBINE_MATERIALS_DIFFER)
            << change.name;
    }
}

TEST(BillboardCombineTest, TexturesThatDoNotFitOneAtlasGiveNine)
{
    graphicutils::TextureAtlasDesc desc;
    // Cell size 16, 32 cells per side: 512 texels.
    desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0};
    TextureAtlas& atlas =
        TextureAtlas::GetThreadTestAtlas(desc, graphicutils::TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    const auto withTexture = [](BillboardBatchInstance& instance, int32_t material, int32_t size) {
        MaterialSettings record;
        record.m_valid = true;
        record.m_ks7 = true;
        record.m_blendMode = 2;
        record.m_materialId = material;
        record.m_ks7TextureIds[0] = 1000 + material;
        record.m_ks7TextureSizes[0] = size;
        instance.ApplyMaterial(record);
    };
    Model model;
    BillboardBatchInstance a(&model, 1);
    BillboardBatchInstance b(&model, 1);
    BuildBillboards(a, {{1, 0, 1}});
    BuildBillboards(b, {{1, 0, 1}});
    withTexture(a, 1, 64);
    withTexture(b, 2, 64);
    EXPECT_EQ(a.CanCombine(b, true, true, true, &atlas), BillboardBatchInstance::COMBINE_OK);
    BillboardBatchInstance c(&model, 1);
    BuildBillboards(c, {{1, 0, 1}});
    withTexture(a, 3, 512);
    withTexture(c, 4, 512);
    EXPECT_EQ(a.CanCombine(c, true, true, true, &atlas), BillboardBatchInstance::COMBINE_ATLAS_FULL);
}

TEST(BillboardCombineTest, CombineJoinsBatchesPartsAndTextures)
{
    Model model;
    BillboardBatchInstance a(&model, 2);
    BuildBillboards(a, {{1, 0, 1, 5}, {2, 0, 2, 5}});
    BillboardBatchInstance b(&model, 2);
    // Its first part continues a's last (model 2, material 5); its second
    // has another material.
    BuildBillboards(b, {{2, 0, 1, 5}, {2, 0, 1, 6}});
    MaterialSettings record;
    record.m_valid = true;
    record.m_materialId = 5;
    a.ApplyMaterial(record);
    record.m_materialId = 6;
    b.ApplyMaterial(record);

    EXPECT_TRUE(a.Combine(a, true));
    EXPECT_EQ(a.GetParts().size(), 2u) << "with itself: nothing";

    ASSERT_TRUE(a.Combine(b, true));
    EXPECT_EQ(a.GetBatch().GetBillboardCount(), 5u);
    ASSERT_EQ(a.GetParts().size(), 3u);
    EXPECT_EQ(a.GetParts()[1].GetIndexStart(), 6);
    EXPECT_EQ(a.GetParts()[1].GetIndexEnd(), 24) << "extended by b's first part";
    EXPECT_EQ(a.GetParts()[1].m_vertexEnd, 16);
    EXPECT_EQ(a.GetParts()[2].m_materialID, 6);
    EXPECT_EQ(a.GetParts()[2].GetIndexStart(), 24);
    EXPECT_EQ(a.GetParts()[2].GetIndexEnd(), 30);
    EXPECT_EQ(a.GetParts()[2].m_firstVertex, 16);
    EXPECT_EQ(a.GetParts()[2].m_vertexEnd, 20);
    ASSERT_EQ(a.GetTextureList().size(), 2u);
    EXPECT_EQ(a.GetTextureList()[1].m_materialId, 6);
    EXPECT_EQ(b.GetBatch().GetBillboardCount(), 2u) << "the other is left as it was";
    EXPECT_EQ(b.GetParts().size(), 2u);
}

TEST(BillboardCombineTest, TheHelperTotalsReserveOnceForTheJoins)
{
    Model model;
    BillboardBatchInstance destination(&model, 1);
    DecodeBillboardIDs(destination.GetBatch(), 2, {1, 2}, {5});
    BillboardBatchInstance a(&model, 1);
    DecodeBillboardIDs(a.GetBatch(), 3, {2, 3}, {}, {7});
    BillboardBatchInstance b(&model, 1);
    DecodeBillboardIDs(b.GetBatch(), 1, {9});
    for (const bool keep : {false, true}) {
        BillboardBatchCombineHelper helper(&destination, keep);
        helper.Add(a);
        helper.Add(b);
        EXPECT_EQ(helper.m_combinedIndexCount, 36u);
        EXPECT_EQ(helper.m_combinedVertexCount, 24u);
        // Ids are summed per batch: bone 2 counts twice.
        EXPECT_EQ(helper.m_combinedBoneCount, keep ? 6u : 1u);
        EXPECT_EQ(helper.m_combinedFaceLabelCount, keep ? 2u : 1u);
        EXPECT_EQ(helper.m_combinedBillboardLabelCount, keep ? 2u : 1u);
        ASSERT_EQ(helper.m_sourceInstances.size(), 2u);
        EXPECT_EQ(helper.m_sourceInstances[1], &b);
        helper.Reset();
        EXPECT_EQ(helper.m_destBillboardBatchInstance, nullptr);
        EXPECT_EQ(helper.m_combinedIndexCount, 0u);
        EXPECT_EQ(helper.m_combinedBoneCount, 1u);
        EXPECT_TRUE(helper.m_sourceInstances.empty());
        if (keep) {
            EXPECT_DEATH(helper.Add(a), "m_destBillboardBatchInstance != nullptr");
        }
    }

    BillboardBatchCombineHelper helper(&destination, true);
    helper.Add(a);
    helper.Add(b);
    BillboardBatch& batch = destination.GetBatch();
    batch.Reserve(helper.m_combinedIndexCount, helper.m_combinedVertexCount);
    const BillboardVertex* pVertices = batch.GetVertexData().data();
    for (BillboardBatchInstance* pSource : helper.m_sourceInstances) {
        ASSERT_TRUE(destination.Combine(*pSource, helper.m_keepAnimation));
    }
    EXPECT_EQ(batch.GetVertexData().data(), pVertices) << "the joins fill the reserved arrays";
    EXPECT_EQ(batch.GetIndexData().size(), 36u);
    EXPECT_EQ(batch.GetBoneCount(), 5) << "bones 1, 2, 3 and 9";
}

TEST(BillboardCombineTest, AModelMergesInstancesOfOneMaterialState)
{
    // Three billboard sections: materials 0 and 1 alpha-tested alike,
    // material 2 blended.
    ModelPacketDesc desc;
    for (uint16_t material = 1; material <= 3; ++material) {
        BillboardBodyDesc body;
        BillboardDesc billboard;
        billboard.x = static_cast<float>(material);
        body.billboards = {billboard, billboard};
        desc.billboards.push_back(BillboardSection(body, 0, material));
    }
    Model model;
    const Bytes bytes = WriteModelPacket(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(model.Decode(packet), ModelDecodeStatus::OK);
    ASSERT_EQ(model.GetBillboardInstances().size(), 3u);
    MaterialSettings records[3];
    for (int32_t id = 0; id < 3; ++id) {
        records[id].m_valid = true;
        records[id].m_materialId = id;
        records[id].m_blendMode = id < 2 ? 1 : 2;
        records[id].m_alphaTestThreshold = 50;
    }
    MaterialSettingsTable table;
    table.m_pRecords = records;
    table.m_count = 3;
    model.ApplyMaterials(table);

    graphicutils::TextureAtlasDesc atlasDesc;
    atlasDesc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0};
    model.MergeInstancesByMaterial(atlasDesc, false);
    const auto instances = model.GetBillboardInstances();
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[0]->GetBlendMode(), 1);
    EXPECT_EQ(instances[0]->GetBatch().GetBillboardCount(), 4u);
    ASSERT_EQ(instances[0]->GetParts().size(), 2u);
    EXPECT_EQ(instances[0]->GetParts()[1].m_materialID, 1);
    EXPECT_EQ(instances[0]->GetParts()[1].GetIndexStart(), 12);
    EXPECT_EQ(instances[1]->GetBlendMode(), 2);
    EXPECT_EQ(instances[1]->GetBatch().GetBillboardCount(), 2u);
}

// A stand-in for the engine's billboard generator: flat quads in their
// vertex colour, corners at (model matrix x centre + corner offset) / 32 in
// clip space, alpha-tested when the draw enables it.
class TestBillboardGenerator final : public ShaderGenerator {
public:
    explicit TestBillboardGenerator(uint32_t stage)
        : ShaderGenerator(EffectDefines(), EffectDefines::FromWords(~uint64_t(0), ~uint64_t(0)))
        , m_stage(stage)
    {
    }

    std::string Generate(const EffectManager&, const EffectDefines& defines) const override
    {
        ShaderSourceStream text =
            BeginSource(m_stage, m_stage == SHADER_STAGE_VERTEX ? VERTEX_PRECISIONS : PIXEL_PRECISIONS, defines);
        if (m_stage == SHADER_STAGE_VERTEX) {
            text << "attribute vec4 aVertexPositionDepthOffset;\n"
                    "attribute vec4 aVertexColour;\n"
                    "attribute vec2 aBillboardSize;\n"
                    "uniform mat4 uModelMatrix;\n"
                    "varying vec4 vColour;\n"
                    "void main() {\n"
                    "  vColour = aVertexColour;\n"
                    "  vec4 centre = uModelMatrix * vec4(aVertexPositionDepthOffset.xyz, 1.0);\n"
                    "  gl_Position = vec4((centre.xy + aBillboardSize) / 32.0, 0.5, 1.0);\n"
                    "}\n";
        } else {
            text << "varying vec4 vColour;\n"
                    "uniform float uAlphaTestThreshold;\n"
                    "uniform float uFade;\n"
                    "void main() {\n"
                    "  if (vColour.a < uAlphaTestThreshold) discard;\n"
                    "  gl_FragColor = vec4(vColour.rgb * (1.0 - uFade), 1.0);\n"
                    "}\n";
        }
        return text.GetText();
    }

private:
    uint32_t m_stage;
};

// A headless device, a shader cache over the stand-in generator and a
// renderer set for the suite; each test queues and draws its own model.
class BillboardQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_fixture = new RenderFixture();
        s_registry = new ShaderGeneratorRegistry();
        s_registry->Register(ShaderType::BILLBOARD, std::make_unique<TestBillboardGenerator>(SHADER_STAGE_VERTEX),
                             std::make_unique<TestBillboardGenerator>(SHADER_STAGE_PIXEL));
        s_cache = new ShaderCache(*s_registry);
        s_renderers = new RendererSet(s_fixture->Context(), *s_cache);
    }
    static void TearDownTestSuite()
    {
        delete s_renderers;
        delete s_cache;
        delete s_registry;
        delete s_fixture;
        s_renderers = nullptr;
        s_cache = nullptr;
        s_registry = nullptr;
        s_fixture = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_fixture->m_initialised);
        s_fixture->Context().Lock();
        m_view.viewKindFlags = BillboardBatchInstance::VIEW_MASK_BILLBOARDS;
        m_view.compileFlags = VIEW_COMPILE_WAIT_FOR_PROGRAMS;
    }
    void TearDown() override
    {
        m_queues.ClearAll();
        s_fixture->Context().Unlock();
    }

    // Billboards of `parts`, the material of `blendMode`, sorted and
    // uploaded.
    static void Build(BillboardBatchInstance& instance, const std::vector<BillboardPartDesc>& parts, uint8_t blendMode,
                      bool upload = true, bool withBones = false)
    {
        BuildBillboards(instance, parts, -24.0f, withBones);
        MaterialSettings record;
        record.m_valid = true;
        record.m_blendMode = blendMode;
        record.m_alphaTestThreshold = 128;
        instance.ApplyMaterial(record);
        ASSERT_TRUE(instance.SortParts());
        instance.GetBatch().GetBoundingBox() = AABB(Vector3(-30.0f, -3.0f, -1.0f), Vector3(30.0f, 3.0f, 1.0f));
        if (upload) {
            instance.GetBatch().CreateBuffers();
            instance.SetLowPrecision(instance.GetBatch().IsLowPrecision());
        }
    }

    void SetPasses(std::initializer_list<uint32_t> types)
    {
        m_passes.clear();
        for (const uint32_t type : types) {
            SceneRenderPass pass;
            pass.type = type;
            m_passes.push_back(pass);
        }
        m_view.renderPasses.clear();
        for (const SceneRenderPass& pass : m_passes) {
            m_view.renderPasses.push_back(&pass);
        }
    }

    struct Queued {
        uint32_t pass;
        uint32_t queue;
        DrawableSortKey key;
        BillboardBatchRenderItem* pItem;
    };
    std::vector<Queued> Collect() const
    {
        std::vector<Queued> items;
        for (uint32_t pass = 0; pass < SCENE_RENDER_PASS_NTYPES; ++pass) {
            for (uint32_t queue = 0; queue < SceneRenderQueues::QUEUES_PER_PASS; ++queue) {
                for (const RenderQueueEntry& entry : m_queues.GetQueue(pass, queue).GetEntries()) {
                    items.push_back({pass, queue, entry.key, static_cast<BillboardBatchRenderItem*>(entry.pItem)});
                }
            }
        }
        return items;
    }

    // Draws the queued items of the main pass into a cleared frame and
    // returns the picture; `pTriangles` and `pDraws` get the frame's
    // triangles and draws.
    golden::Image DrawMainPass(uint32_t* pTriangles = nullptr, uint32_t* pDraws = nullptr)
    {
        RenderContext& context = s_fixture->Context();
        RenderStateCaches caches(8, 8, 8);
        EXPECT_TRUE(context.BeginFrame());
        const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
        context.SetRenderTargets(nullptr);
        context.ClearColour(&black, 1);
        context.ClearDepthStencil(0, CLEAR_DEPTH, 1.0f);
        RasterStateDesc rasterDesc;
        rasterDesc.m_CullMode = 0;
        RasterState noCulling(rasterDesc);
        DrawCallState state;
        state.GetRenderPipelineState().m_pRasterState = &noCulling;
        Viewport viewport;
        viewport.m_Width = static_cast<int32_t>(s_fixture->m_desc.m_Width);
        viewport.m_Height = static_cast<int32_t>(s_fixture->m_desc.m_Height);
        state.GetOutputMergerState().m_Viewports.assign(1, viewport);
        const uint32_t trianglesBefore = context.GetFrameStatistics().m_Triangles;
        const uint32_t drawsBefore = context.GetFrameStatistics().m_DrawCalls;
        for (const Queued& queued : Collect()) {
            if (queued.pass != RENDER_PASS_MAIN) {
                continue;
            }
            const auto& pShader =
                queued.pItem->GetInstance()->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetShader();
            EXPECT_NE(pShader, nullptr);
            pShader->WaitForCompile();
            pShader->PollReady(m_effects);
            EXPECT_TRUE(pShader->IsReady());
            queued.pItem->Draw(*s_renderers, state, m_view, RENDER_PASS_MAIN, m_effects);
        }
        if (pTriangles != nullptr) {
            *pTriangles = context.GetFrameStatistics().m_Triangles - trianglesBefore;
        }
        if (pDraws != nullptr) {
            *pDraws = context.GetFrameStatistics().m_DrawCalls - drawsBefore;
        }
        golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
        context.EndFrame();
        return image;
    }

    static RenderFixture* s_fixture;
    static ShaderGeneratorRegistry* s_registry;
    static ShaderCache* s_cache;
    static RendererSet* s_renderers;
    SceneEffects m_effects;
    SceneViewData m_view;
    std::vector<SceneRenderPass> m_passes;
    SceneRenderQueues m_queues;
};

RenderFixture* BillboardQueueTest::s_fixture = nullptr;
ShaderGeneratorRegistry* BillboardQueueTest::s_registry = nullptr;
ShaderCache* BillboardQueueTest::s_cache = nullptr;
RendererSet* BillboardQueueTest::s_renderers = nullptr;

TEST_F(BillboardQueueTest, PassesAndQueuesFollowTheBlendMode)
{
    struct Case {
        const char* name;
        uint8_t blendMode;
        // (pass, queue) of every item in queue order.
        std::vector<std::array<uint32_t, 2>> expected;
    };
    // An opaque material draws in blend mode 2, so mode 0 is set directly.
    const Case cases[] = {
        {"mode 0", 0, {{RENDER_PASS_OPAQUE, 0}, {RENDER_PASS_MAIN, 0}, {RENDER_PASS_QUERY_DEPTH, 0}}},
        {"mode 1", 1, {{RENDER_PASS_MAIN, 0}}},
        {"mode 2", 2, {{RENDER_PASS_MAIN, 2}}},
    };
    for (const Case& c : cases) {
        Model model;
        BillboardBatchInstance instance(&model, 2);
        Build(instance, {{1, 5, 1}, {2, 6, 1}}, 1, false);
        instance.SetBlendMode(c.blendMode);
        SetPasses({RENDER_PASS_OPAQUE, RENDER_PASS_MAIN, RENDER_PASS_QUERY_DEPTH});
        instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr);
        const auto items = Collect();
        ASSERT_EQ(items.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].pass, c.expected[i][0]) << c.name << " " << i;
            EXPECT_EQ(items[i].queue, c.expected[i][1]) << c.name << " " << i;
            const ShaderSlot& slot = instance.GetRenderMaterial().GetShaderSlot(items[i].pass);
            ASSERT_NE(slot.GetShader(), nullptr) << c.name;
            const int32_t keyType = m_queues.GetQueue(items[i].pass, items[i].queue).GetKeyType();
            // Depth 0: the identity view looks at the box's centre.
            EXPECT_EQ(items[i].key, MakeDrawableSortKey(keyType, 2, 0.0f, 5, slot.GetShader()->GetId()))
                << c.name << " " << i;
            EXPECT_EQ(items[i].pItem->GetInstance(), &instance) << c.name;
            EXPECT_EQ(items[i].pItem->GetDrawFlags(), instance.GetDrawFlags()) << c.name;
        }
        m_queues.ClearAll();
    }
    EXPECT_EQ(BillboardBatchRenderItem::GetPooledCount(), 0) << "every item went back to the pool";
}

TEST_F(BillboardQueueTest, KeysCarryTheViewDepthAndTheFirstPartsTag)
{
    Model model;
    Matrix4x4 world = Matrix4x4::Identity();
    world.m[3][2] = 40.0f;
    model.SetParentTransform(world);
    BillboardBatchInstance instance(&model, 0);
    Build(instance, {{1, 0, 1}}, 2, false);
    instance.GetParts().clear();
    SetPasses({RENDER_PASS_MAIN});
    instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr);
    const auto items = Collect();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FLOAT_EQ(items[0].pItem->GetViewDepth(), 40.0f);
    const int32_t keyType = m_queues.GetQueue(RENDER_PASS_MAIN, 2).GetKeyType();
    const uint16_t shaderId = instance.GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetShader()->GetId();
    EXPECT_EQ(items[0].key, MakeDrawableSortKey(keyType, 2, 40.0f, BillboardBatchInstance::NO_PART_SEQUENCE, shaderId));
}

TEST_F(BillboardQueueTest, OtherViewsQueueNothingAndOtherPassesStop)
{
    Model model;
    BillboardBatchInstance instance(&model, 1);
    SetPasses({RENDER_PASS_MAIN});
    instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr);
    EXPECT_TRUE(Collect().empty()) << "a new instance is in no view";

    Build(instance, {{1, 0, 1}}, 2, false);
    m_view.viewKindFlags = 1u << 2;
    instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr);
    EXPECT_TRUE(Collect().empty());

    m_view.viewKindFlags = BillboardBatchInstance::VIEW_MASK_BILLBOARDS;
    SetPasses({RENDER_PASS_REFLECTION});
    EXPECT_DEATH(instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr),
                 "Unsupported render pass");
}

TEST_F(BillboardQueueTest, ItemsPastThePoolComeFromTheHeap)
{
    Model model;
    BillboardBatchInstance instance(&model, 1);
    std::vector<BillboardBatchRenderItem*> items;
    for (int32_t i = 0; i <= BillboardBatchRenderItem::POOL_CAPACITY; ++i) {
        items.push_back(BillboardBatchRenderItem::Create(4, 0.0f, nullptr, &instance));
    }
    EXPECT_TRUE(items[size_t(BillboardBatchRenderItem::POOL_CAPACITY) - 1]->IsPooled());
    EXPECT_FALSE(items.back()->IsPooled());
    EXPECT_EQ(BillboardBatchRenderItem::GetPooledCount(), BillboardBatchRenderItem::POOL_CAPACITY);
    for (BillboardBatchRenderItem* pItem : items) {
        pItem->Release();
    }
    EXPECT_EQ(BillboardBatchRenderItem::GetPooledCount(), 0);
}

TEST_F(BillboardQueueTest, BillboardsDrawInTheirColoursWhereTheModelPlacesThem)
{
    Model model;
    Matrix4x4 world = Matrix4x4::Identity();
    world.m[3][1] = 8.0f;
    model.SetParentTransform(world);
    BillboardBatchInstance instance(&model, 4);
    Build(instance, {{1, 0, 1}, {1, 0, 1}, {2, 0, 1}, {1, 0, 1}}, 2);
    SetPasses({RENDER_PASS_MAIN});
    instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr);
    uint32_t triangles = 0;
    uint32_t draws = 0;
    EXPECT_TRUE(golden::MatchesGolden("models/billboards", DrawMainPass(&triangles, &draws)));
    EXPECT_EQ(triangles, 8u);
    EXPECT_EQ(draws, 1u) << "no visibility list: one draw of every index";
}

TEST_F(BillboardQueueTest, OnlyBatchesWithBonesUploadTransforms)
{
    // Without an animation state a batch with bones draws with the shared
    // defaults: the same picture as without bones.
    for (const bool withBones : {false, true}) {
        Model model;
        Matrix4x4 world = Matrix4x4::Identity();
        world.m[3][1] = 8.0f;
        model.SetParentTransform(world);
        BillboardBatchInstance instance(&model, 4);
        Build(instance, {{1, 0, 1}, {1, 0, 1}, {2, 0, 1}, {1, 0, 1}}, 2, true, withBones);
        ASSERT_EQ(instance.GetBatch().GetBoneCount(), withBones ? 5 : 1);
        SetPasses({RENDER_PASS_MAIN});
        instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr);
        EXPECT_TRUE(golden::MatchesGolden("models/billboards", DrawMainPass())) << withBones;
        EXPECT_EQ(instance.GetVertexTransforms().GetBoneCount(), withBones ? 5u : 0u);
        m_queues.ClearAll();
    }
}

TEST_F(BillboardQueueTest, HiddenPartsAreLeftOutOfTheDraw)
{
    // Parts A, A, B, A with B hidden: two draws, the third billboard gone.
    Model model;
    BillboardBatchInstance instance(&model, 4);
    Build(instance, {{1, 0, 1}, {1, 0, 1}, {2, 0, 1}, {1, 0, 1}}, 2);
    ModelVisibilityList visibility;
    visibility.Set(2, true);
    SetPasses({RENDER_PASS_MAIN});
    instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, &visibility);
    uint32_t triangles = 0;
    uint32_t draws = 0;
    EXPECT_TRUE(golden::MatchesGolden("models/billboards-hidden-part", DrawMainPass(&triangles, &draws)));
    EXPECT_EQ(triangles, 6u);
    EXPECT_EQ(draws, 2u) << "[0, 12) and [18, 24)";
}

TEST_F(BillboardQueueTest, AlphaTestedBillboardsCutByTheirThreshold)
{
    // Blend mode 1 with threshold 128: billboards of alpha 100 vanish.
    Model model;
    BillboardBatchInstance instance(&model, 1);
    BuildBillboards(instance, {{1, 0, 4}});
    BillboardBatch& batch = instance.GetBatch();
    // Lower the alpha of billboards 1 and 3 in their vertices.
    for (uint32_t v = 0; v < batch.GetVertexCount(); ++v) {
        if ((v / 4) % 2 == 1) {
            batch.GetVertexData()[v].m_colour[3] = 100;
        }
    }
    MaterialSettings record;
    record.m_valid = true;
    record.m_blendMode = 1;
    record.m_alphaTestThreshold = 128;
    instance.ApplyMaterial(record);
    batch.GetBoundingBox() = AABB(Vector3(-30.0f, -3.0f, -1.0f), Vector3(30.0f, 3.0f, 1.0f));
    batch.CreateBuffers();
    instance.SetLowPrecision(batch.IsLowPrecision());
    SetPasses({RENDER_PASS_MAIN});
    instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr);
    EXPECT_TRUE(golden::MatchesGolden("models/billboards-alpha-tested", DrawMainPass()));
}

// Materials 0 .. 9 for the atlas step: 7 has one KS7 texture of 64
// texels (id 500, one orange colour), 8 has none, 9 has a texture larger
// than the whole atlas (cell size 16, 32 cells per side: 512 texels).
class MaterialsAtlasOwner final : public TextureAtlasOwner {
public:
    MaterialsAtlasOwner()
    {
        m_desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0};
        for (int32_t id = 0; id < 10; ++id) {
            m_records[id].m_valid = true;
            m_records[id].m_materialId = id;
            m_records[id].m_blendMode = 2;
        }
        m_records[7].m_ks7 = true;
        m_records[7].m_ks7TextureIds[0] = 500;
        m_records[7].m_ks7TextureSizes[0] = 64;
        m_records[9].m_ks7 = true;
        m_records[9].m_ks7TextureIds[0] = 900;
        m_records[9].m_ks7TextureSizes[0] = 4096;
        m_table.m_pRecords = m_records;
        m_table.m_count = 10;
        m_texture = vmk::make_shared<TextureData>();
        // 64 texels = 4 cells; with the border the file holds 6 x 16 = 96.
        m_texture->width = 96;
        m_texture->height = 96;
        m_texture->dataMipLevels = 1;
        m_texture->rgbData.Resize(uint64_t(96) * 96 * 4, 255);
        m_texture->byteLength = uint32_t(m_texture->rgbData.size());
    }
    const graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        return m_table.Lookup(materialId);
    }
    vmk::shared_ptr<TextureData> GetTextureData(int32_t textureId, uint32_t) override
    {
        return textureId == 500 ? m_texture : vmk::shared_ptr<TextureData>();
    }

    graphicutils::TextureAtlasDesc m_desc;
    MaterialSettings m_records[10];
    MaterialSettingsTable m_table;
    vmk::shared_ptr<TextureData> m_texture;
};

// A model of one billboard section per material id of `materials`, its
// materials applied.
void DecodeBillboardModel(Model& model, std::initializer_list<uint16_t> materials, const MaterialSettingsTable& table)
{
    ModelPacketDesc desc;
    for (const uint16_t material : materials) {
        BillboardBodyDesc body;
        BillboardDesc billboard;
        billboard.x = static_cast<float>(material);
        body.billboards = {billboard};
        desc.billboards.push_back(BillboardSection(body, 0, static_cast<uint16_t>(material + 1)));
    }
    const Bytes bytes = WriteModelPacket(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(model.Decode(packet), ModelDecodeStatus::OK);
    model.ApplyMaterials(table);
}

TEST_F(BillboardQueueTest, AModelThatFitsOneAtlasSharesOneReference)
{
    MaterialsAtlasOwner owner;
    TextureAtlasManager manager(owner);
    Model model;
    DecodeBillboardModel(model, {7, 8}, owner.m_table);
    model.CreateAtlasReferences(owner.m_table, manager, 1, false);
    EXPECT_EQ(model.GetConstructedState(), ModelConstructedState::DATA_MAT_AND_ATLAS);
    ASSERT_EQ(model.GetTextureAtlasReferences().size(), 1u);
    const TextureAtlasReference* pReference = model.GetTextureAtlasReferences()[0].get();
    ASSERT_NE(pReference, nullptr);
    uint16_t slot = 0;
    ASSERT_TRUE(pReference->GetAtlas()->GetMaterialSlot(7, slot));
    ASSERT_NE(slot, 0);
    const auto instances = model.GetBillboardInstances();
    ASSERT_EQ(instances.size(), 2u);
    // Material 7's vertices carry its slot; material 8 has no texture.
    const BillboardVertex& textured = instances[0]->GetBatch().GetVertexData()[0];
    EXPECT_EQ(textured.m_slotX | (textured.m_slotY << 8), slot);
    const BillboardVertex& plain = instances[1]->GetBatch().GetVertexData()[0];
    EXPECT_EQ(plain.m_slotX | plain.m_slotY, 0);

    // Uploading hands every instance the one reference; the model then
    // queues its billboards.
    model.Upload();
    for (const auto& instance : instances) {
        EXPECT_EQ(instance->GetTextureAtlasReference(), pReference);
    }
    SetPasses({RENDER_PASS_MAIN});
    model.AddDrawables(m_queues, *s_renderers, m_view, m_effects);
    const auto items = Collect();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].queue, 2u);
    EXPECT_EQ(items[1].pItem->GetInstance(), instances[1].get());
}

TEST_F(BillboardQueueTest, AListNoAtlasTakesFallsBackToAReferencePerInstance)
{
    MaterialsAtlasOwner owner;
    TextureAtlasManager manager(owner);
    Model model;
    DecodeBillboardModel(model, {9, 7}, owner.m_table);
    model.CreateAtlasReferences(owner.m_table, manager, 0, false);
    const auto references = model.GetTextureAtlasReferences();
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[0], nullptr) << "material 9 fits no atlas";
    ASSERT_NE(references[1], nullptr);
    uint16_t slot = 0;
    ASSERT_TRUE(references[1]->GetAtlas()->GetMaterialSlot(7, slot));
    const BillboardVertex& textured = model.GetBillboardInstances()[1]->GetBatch().GetVertexData()[0];
    EXPECT_EQ(textured.m_slotX | (textured.m_slotY << 8), slot);
    model.Upload();
    EXPECT_EQ(model.GetBillboardInstances()[0]->GetTextureAtlasReference(), nullptr);
    EXPECT_EQ(model.GetBillboardInstances()[1]->GetTextureAtlasReference(), references[1].get());

    // A model without parts gets no reference at all.
    Model empty;
    empty.CreateAtlasReferences(owner.m_table, manager, 0, false);
    EXPECT_TRUE(empty.GetTextureAtlasReferences().empty());
}

TEST_F(BillboardQueueTest, CombinedModelsTakeTheirSourcesReferences)
{
    MaterialsAtlasOwner owner;
    TextureAtlasManager manager(owner);
    Model first;
    DecodeBillboardModel(first, {7}, owner.m_table);
    first.CreateAtlasReferences(owner.m_table, manager, 0, false);
    Model second;
    DecodeBillboardModel(second, {8}, owner.m_table);
    second.CreateAtlasReferences(owner.m_table, manager, 0, false);
    ASSERT_EQ(first.GetTextureAtlasReferences().size(), 1u);
    ASSERT_EQ(second.GetTextureAtlasReferences().size(), 1u);
    ASSERT_EQ(first.GetTextureAtlasReferences()[0]->GetAtlasId(), second.GetTextureAtlasReferences()[0]->GetAtlasId());
    const size_t firstEntries = first.GetTextureAtlasReferences()[0]->GetEntries().size();

    vmk::unordered_map<uint32_t, const Model*> models;
    models[11] = &first;
    models[12] = &second;
    Model combined;
    combined.TakeAtlasReferencesFromModels(models);
    ASSERT_EQ(combined.GetTextureAtlasReferences().size(), 1u);
    EXPECT_EQ(combined.GetTextureAtlasReferences()[0], nullptr) << "no combined hashes: one empty entry";

    const uint32_t one[] = {11};
    combined.SetCombinedModelHashes(one);
    combined.TakeAtlasReferencesFromModels(models);
    EXPECT_EQ(combined.GetTextureAtlasReferences()[0], first.GetTextureAtlasReferences()[0]) << "shared";

    const uint32_t both[] = {11, 12};
    combined.SetCombinedModelHashes(both);
    combined.TakeAtlasReferencesFromModels(models);
    const auto& merged = combined.GetTextureAtlasReferences()[0];
    ASSERT_NE(merged, nullptr);
    EXPECT_NE(merged, first.GetTextureAtlasReferences()[0]) << "merged into a reference of its own";
    const auto holds = [&](int32_t id) {
        return std::any_of(merged->GetEntries().begin(), merged->GetEntries().end(),
                           [&](const TextureAtlasMaterialEntry& entry) { return entry.m_materialId == id; });
    };
    EXPECT_TRUE(holds(7));
    EXPECT_TRUE(holds(8));
    EXPECT_EQ(first.GetTextureAtlasReferences()[0]->GetEntries().size(), firstEntries) << "the source is unchanged";


    Model copy;
    copy.TakeAtlasReferencesFromModels(second);
    ASSERT_EQ(copy.GetTextureAtlasReferences().size(), 1u);
    EXPECT_EQ(copy.GetTextureAtlasReferences()[0], second.GetTextureAtlasReferences()[0]);
    const vmk::shared_ptr<TextureAtlasReference> withEmpty[] = {nullptr, first.GetTextureAtlasReferences()[0]};
    copy.CopyAtlasReferences(withEmpty);
    ASSERT_EQ(copy.GetTextureAtlasReferences().size(), 1u) << "empty entries are left out";
    EXPECT_EQ(copy.GetTextureAtlasReferences()[0], first.GetTextureAtlasReferences()[0]);
}

} // namespace
