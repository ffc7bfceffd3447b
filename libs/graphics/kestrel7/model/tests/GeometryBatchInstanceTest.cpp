// Geometry batch instances on the CPU: part sorting and the hideable index
// ranges it rebuilds, the merge checks, the debug colour, and the rules by
// which an instance is queued (levels of detail, sort sequences).

#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstanceDrawing.h"
#include "libs/graphics/kestrel7/model/ModelWarnings.h"
#include "tests/support/content/GeometryBodyWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::testcontent;

std::vector<std::string> g_warnings;
void CollectWarning(const char* message)
{
    g_warnings.emplace_back(message);
}

// `quads` separate quads, quad q over vertices 4q .. 4q + 3 at height z = q
// and indices 6q .. 6q + 5, with faces coloured q + 1.
GeometryBodyDesc QuadsBody(uint32_t quads)
{
    GeometryBodyDesc desc;
    desc.lods.emplace_back();
    for (uint32_t q = 0; q < quads; ++q) {
        const uint16_t base = static_cast<uint16_t>(q * 4);
        for (const uint16_t corner : {0, 1, 2, 2, 1, 3}) {
            desc.lods[0].push_back(static_cast<uint16_t>(base + corner));
        }
        for (int corner = 0; corner < 4; ++corner) {
            GeometryVertexDesc vertex;
            vertex.position = {static_cast<int16_t>((corner & 1) * 10), static_cast<int16_t>((corner >> 1) * 10),
                               static_cast<int16_t>(q)};
            desc.vertices.push_back(vertex);
        }
        desc.faceColours.push_back(static_cast<uint16_t>(q + 1));
        desc.faceColours.push_back(static_cast<uint16_t>(q + 1));
    }
    return desc;
}

void Decode(GeometryBatch& batch, const GeometryBodyDesc& desc)
{
    const Bytes bytes = WriteGeometryBody(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(batch.Decode(packet, GeometryBodyFlags(desc)), GeometryBatch::DecodeStatus::OK);
}

// One part per quad with the given model ids and tags.
void SetQuadParts(GeometryBatchInstance& instance, const std::vector<int32_t>& modelIDs,
                  const std::vector<int32_t>& tags)
{
    auto& parts = instance.GetParts();
    parts.clear();
    for (size_t q = 0; q < modelIDs.size(); ++q) {
        BatchPartRecord part;
        part.m_modelID = modelIDs[q];
        part.m_partTag = tags[q];
        for (auto& range : part.m_lodRanges) {
            range.m_start = static_cast<int32_t>(q * 6);
            range.m_end = static_cast<int32_t>(q * 6 + 6);
        }
        part.m_firstVertex = static_cast<int32_t>(q * 4);
        part.m_vertexEnd = static_cast<int32_t>(q * 4 + 4);
        parts.push_back(part);
    }
}

TEST(GeometryBatchInstanceTest, SortPartsOrdersByTagAndRebuildsTheBatch)
{
    GeometryBatchInstance instance(nullptr, 4);
    Decode(instance.GetBatch(), QuadsBody(4));
    SetQuadParts(instance, {-1, -1, -1, -1}, {3, 1, 3, 0});
    ASSERT_TRUE(instance.SortParts());

    // Tags 0, 1, 3, 3: quads 3, 1, 0, 2 (equal tags keep their order).
    const std::vector<int32_t> expectedTags = {0, 1, 3, 3};
    const std::vector<float> expectedHeights = {3, 1, 0, 2};
    const GeometryBatch& batch = instance.GetBatch();
    ASSERT_EQ(instance.GetParts().size(), 4u);
    for (size_t p = 0; p < 4; ++p) {
        const BatchPartRecord& part = instance.GetParts()[p];
        EXPECT_EQ(part.m_partTag, expectedTags[p]) << p;
        EXPECT_EQ(part.m_lodRanges[0].m_start, int32_t(p * 6)) << p;
        EXPECT_EQ(part.m_lodRanges[4].m_end, int32_t(p * 6 + 6)) << p;
        EXPECT_EQ(part.m_firstVertex, int32_t(p * 4)) << p;
        EXPECT_EQ(batch.GetPositions()[size_t(part.m_firstVertex)].z, expectedHeights[p]) << p;
        EXPECT_EQ(batch.GetFaceColours()[p * 2], uint16_t(expectedHeights[p] + 1)) << p;
    }
    EXPECT_TRUE(instance.GetPartRanges().empty()) << "no part has a model id of 0 or more";
}

// Parts that already lie in order (what a merge leaves) give the same batch
// as a rebuild would; ranges that a rebuild refuses are still refused.
TEST(GeometryBatchInstanceTest, PartsAlreadyInOrderExtractToTheSameBatch)
{
    const auto part = [](uint32_t firstIndex, uint32_t endIndex, uint32_t firstVertex, uint32_t endVertex) {
        GeometryBatch::PartRange range;
        range.indexStart.fill(firstIndex);
        range.indexEnd.fill(endIndex);
        range.vertexStart = firstVertex;
        range.vertexEnd = endVertex;
        return range;
    };
    struct Case {
        const char* name;
        std::vector<GeometryBatch::PartRange> parts;
        bool extracted;
        std::vector<uint32_t> firstVertices;
        uint32_t quads;
    };
    const Case cases[] = {
        {"both quads in order", {part(0, 6, 0, 4), part(6, 12, 4, 8)}, true, {0, 4}, 2},
        {"the first quad alone", {part(0, 6, 0, 4)}, true, {0}, 1},
        {"in order, but the first part's indices reach the second's vertices",
         {part(0, 6, 0, 3), part(6, 12, 3, 8)},
         false,
         {99, 99},
         2},
    };
    const GeometryBodyDesc desc = QuadsBody(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryBatch batch;
        Decode(batch, desc);
        batch.SetDirty(false);
        std::vector<uint32_t> firstVertices(c.parts.size(), 99);
        EXPECT_EQ(batch.ExtractParts(c.parts, firstVertices), c.extracted);
        EXPECT_EQ(firstVertices, c.firstVertices);
        EXPECT_EQ(batch.IsDirty(), c.extracted);
        const auto indices = batch.GetIndices(0);
        EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()),
                  std::vector<uint16_t>(desc.lods[0].begin(), desc.lods[0].begin() + c.quads * 6));
        EXPECT_EQ(std::vector<uint16_t>(batch.GetFaceColours().begin(), batch.GetFaceColours().end()),
                  std::vector<uint16_t>(desc.faceColours.begin(), desc.faceColours.begin() + c.quads * 2));
        ASSERT_EQ(batch.GetVertexCount(), c.quads * 4);
        for (uint32_t v = 0; v < c.quads * 4; ++v) {
            EXPECT_EQ(batch.GetPositions()[v].z, float(v / 4)) << v;
        }
    }
}

TEST(GeometryBatchInstanceTest, PartRangesFollowRunsOfModelIds)
{
    struct Case {
        const char* name;
        std::vector<int32_t> modelIDs;
        // (model id, LOD-0 start, end) per range.
        std::vector<std::array<int32_t, 3>> expected;
    };
    const Case cases[] = {
        {"7, 7, 9", {7, 7, 9}, {{7, 0, 12}, {9, 12, 18}}},
        {"one id", {4, 4, 4}, {{4, 0, 18}}},
        {"all negative", {-1, -3, -1}, {}},
        {"negative among hideable", {-1, 2, 2}, {{-1, 0, 6}, {2, 6, 18}}},
        {"alternating", {1, 2, 1}, {{1, 0, 6}, {2, 6, 12}, {1, 12, 18}}},
    };
    for (const Case& c : cases) {
        GeometryBatchInstance instance(nullptr, 3);
        Decode(instance.GetBatch(), QuadsBody(3));
        SetQuadParts(instance, c.modelIDs, {0, 0, 0});
        ASSERT_TRUE(instance.SortParts()) << c.name;
        const auto& ranges = instance.GetPartRanges();
        ASSERT_EQ(ranges.size(), c.expected.size()) << c.name;
        for (size_t r = 0; r < ranges.size(); ++r) {
            EXPECT_EQ(ranges[r].m_modelID, c.expected[r][0]) << c.name << " " << r;
            for (int lod = 0; lod < 5; ++lod) {
                EXPECT_EQ(ranges[r].m_lodRanges[size_t(lod)].m_start, c.expected[r][1]) << c.name << " " << r;
                EXPECT_EQ(ranges[r].m_lodRanges[size_t(lod)].m_end, c.expected[r][2]) << c.name << " " << r;
            }
        }
    }
}

TEST(GeometryBatchInstanceTest, PartTagsAboveFifteenAreLoweredWithAWarning)
{
    g_warnings.clear();
    const auto previous = g_modelWarnings.SetSink(CollectWarning);
    GeometryBatchInstance instance(nullptr, 2);
    Decode(instance.GetBatch(), QuadsBody(2));
    SetQuadParts(instance, {1, 2}, {16, 15});
    ASSERT_TRUE(instance.SortParts());
    g_modelWarnings.SetSink(previous);
    EXPECT_EQ(instance.GetParts()[0].m_partTag, 15);
    EXPECT_EQ(instance.GetParts()[1].m_partTag, 15);
    EXPECT_EQ(instance.GetParts()[0].m_modelID, 1) << "the lowered tag keeps its place";
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_NE(g_warnings[0].find("16"), std::string::npos) << g_warnings[0];

    // The colour passes' sequence byte keeps the tag within its four bits.
    const int32_t tags[] = {0, 3, 15, 16, 255};
    const uint8_t expected[] = {0x05, 0x35, 0xF5, 0xF5, 0xF5};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(ColourSequence(&tags[i], 5), expected[i]) << tags[i];
    }
    EXPECT_EQ(ColourSequence(nullptr, 40), 0x0F) << "no parts: tag 0, index at most 15";
    EXPECT_EQ(PartSequence(&tags[1]), 3);
    EXPECT_EQ(PartSequence(nullptr), 255);
}

// Batches with the given face count, label count and bone ids. Both counts
// include local slot 0 (no label, no bone): 20 labels are 19 label ids.
void DecodeSized(GeometryBatch& batch, uint32_t faces, uint32_t labels, std::vector<uint16_t> bones)
{
    GeometryBodyDesc desc = StripGeometryBody(faces);
    if (labels > 1) {
        desc.faceLabels.assign(faces, 0xFFFF);
        for (uint32_t l = 0; l + 1 < labels; ++l) {
            desc.faceLabels[l] = static_cast<uint16_t>(100 + l);
        }
    }
    if (!bones.empty()) {
        desc.boneIds = true;
        for (size_t b = 0; b < bones.size(); ++b) {
            desc.vertices[b].boneId = bones[b];
        }
    }
    Decode(batch, desc);
    if (labels > 1) {
        ASSERT_EQ(batch.GetLabelCount(), labels);
    }
    if (!bones.empty()) {
        ASSERT_EQ(batch.GetBoneCount(), bones.size() + 1);
    }
}

// `count` bone ids from `first`: a bone count of count + 1.
std::vector<uint16_t> BoneRange(uint16_t first, uint16_t count)
{
    std::vector<uint16_t> ids;
    for (uint16_t i = 0; i < count; ++i) {
        ids.push_back(static_cast<uint16_t>(first + i));
    }
    return ids;
}

TEST(GeometryBatchInstanceTest, CanCombineNamesTheFirstReason)
{
    struct Side {
        uint32_t faces = 10;
        uint32_t labels = 0;
        std::vector<uint16_t> bones;
    };
    struct Case {
        const char* name;
        Side a, b;
        bool checkSizes;
        bool keepMaps;
        int32_t expected;
    };
    const Case cases[] = {
        {"small", {10, 0, {}}, {10, 0, {}}, true, true, 0},
        {"indices 30000 + 35535", {10000, 0, {}}, {11845, 0, {}}, true, true, 0},
        {"indices 30000 + 35536", {10000, 0, {}}, {11846, 0, {}}, true, true, 4},
        {"indices unchecked", {10000, 0, {}}, {11846, 0, {}}, false, true, 0},
        {"labels 20 + 13", {20, 20, {}}, {20, 13, {}}, true, true, 5},
        {"labels 20 + 12", {20, 20, {}}, {20, 12, {}}, true, true, 0},
        {"labels dropped", {20, 20, {}}, {20, 13, {}}, true, false, 0},
        {"bones 30 + 27", {40, 0, BoneRange(1, 29)}, {40, 0, BoneRange(100, 26)}, true, true, 8},
        {"bones 30 + 27, one shared", {40, 0, BoneRange(1, 29)}, {40, 0, BoneRange(29, 26)}, true, true, 0},
        {"bones 30 + 26", {40, 0, BoneRange(1, 29)}, {40, 0, BoneRange(100, 25)}, true, true, 0},
    };
    for (const Case& c : cases) {
        GeometryBatchInstance a(nullptr, 1);
        GeometryBatchInstance b(nullptr, 1);
        DecodeSized(a.GetBatch(), c.a.faces, c.a.labels, c.a.bones);
        DecodeSized(b.GetBatch(), c.b.faces, c.b.labels, c.b.bones);
        EXPECT_EQ(a.CanCombine(b, c.checkSizes, false, c.keepMaps), c.expected) << c.name;
    }
}

TEST(GeometryBatchInstanceTest, CanCombineComparesNormalsMaterialsAndTags)
{
    auto make = [](GeometryBatchInstance& instance) {
        Decode(instance.GetBatch(), StripGeometryBody(2));
        instance.InitialisePart(1, 2, 5);
    };
    GeometryBatchInstance a(nullptr, 1);
    GeometryBatchInstance b(nullptr, 1);
    make(a);
    make(b);
    ASSERT_EQ(a.CanCombine(b, true, false, true), 0);

    b.GetBatch().SetSmoothNormals(!a.GetBatch().HasSmoothNormals());
    EXPECT_EQ(a.CanCombine(b, true, false, true), GeometryBatchInstance::COMBINE_SMOOTH_NORMALS_DIFFER);
    b.GetBatch().SetSmoothNormals(a.GetBatch().HasSmoothNormals());

    b.SetMaterialFlag(GeometryBatchInstance::MATERIAL_NOT_DRAWN, true);
    EXPECT_EQ(a.CanCombine(b, true, false, true), GeometryBatchInstance::COMBINE_MATERIALS_DIFFER);
    b.SetMaterialFlag(GeometryBatchInstance::MATERIAL_NOT_DRAWN, false);
    b.SetMaterialFlag(GeometryBatchInstance::MATERIAL_TINT_PASS, true);
    EXPECT_EQ(a.CanCombine(b, true, false, true), 0) << "bit 12 is not compared";

    // The threshold counts only under blend mode 1.
    a.SetBlendMode(1);
    b.SetBlendMode(1);
    a.SetAlphaTestThreshold(100);
    b.SetAlphaTestThreshold(90);
    EXPECT_EQ(a.GetAlphaTestThreshold(), 100);
    EXPECT_EQ(a.CanCombine(b, true, false, true), GeometryBatchInstance::COMBINE_MATERIALS_DIFFER);
    a.SetBlendMode(2);
    b.SetBlendMode(2);
    a.SetAlphaTestThreshold(100);
    b.SetAlphaTestThreshold(90);
    EXPECT_EQ(a.GetAlphaTestThreshold(), 0) << "mode 2 keeps no threshold";
    EXPECT_EQ(a.CanCombine(b, true, false, true), 0);

    b.GetParts()[0].m_partTag = 3;
    EXPECT_EQ(a.CanCombine(b, true, false, true), GeometryBatchInstance::COMBINE_PART_TAGS_DIFFER);
    EXPECT_EQ(a.CanCombine(b, true, true, true), 0);
}

TEST(GeometryBatchInstanceTest, DebugColoursAreOpaqueAndDrawnPerThread)
{
    std::set<std::array<float, 4>> seen;
    std::vector<std::array<float, 4>> fromThreads(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < fromThreads.size(); ++t) {
        threads.emplace_back([&fromThreads, t] {
            for (int i = 0; i < 1000; ++i) {
                fromThreads[t] = RandomDebugColour();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < 64; ++i) {
        seen.insert(GeometryBatchInstance(nullptr, 0).GetDebugColour());
    }
    for (const auto& colour : fromThreads) {
        seen.insert(colour);
    }
    EXPECT_GT(seen.size(), 60u);
    for (const auto& colour : seen) {
        EXPECT_EQ(colour[3], 1.0f);
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(colour[size_t(c)], 0.0f);
            EXPECT_LE(colour[size_t(c)], 1.0f);
            const float byte = colour[size_t(c)] * 255.0f;
            EXPECT_FLOAT_EQ(byte, std::round(byte)) << "a whole 8-bit channel";
        }
    }
}

MaterialSettings MaterialRecord(int32_t id, uint8_t blendMode, uint64_t switches)
{
    MaterialSettings record;
    record.m_valid = true;
    record.m_materialId = id;
    record.m_blendMode = blendMode;
    record.m_switches = switches;
    return record;
}

TEST(GeometryBatchInstanceTest, ApplyMaterialTakesTheDefinition)
{
    constexpr uint64_t KS7 = GeometryBatchInstance::MATERIAL_KS7;
    constexpr uint64_t BIT4 = GeometryBatchInstance::MATERIAL_BATCH_FLAG_4;
    constexpr uint64_t BIT5 = GeometryBatchInstance::MATERIAL_BATCH_FLAG_5;
    constexpr uint64_t BIT9 = GeometryBatchInstance::MATERIAL_BATCH_FLAG_9;
    constexpr uint64_t CASTS = GeometryBatchInstance::MATERIAL_CASTS_SHADOWS;
    constexpr uint64_t RECEIVES = GeometryBatchInstance::MATERIAL_RECEIVES_SHADOWS;
    struct Case {
        const char* name;
        uint8_t blendMode;
        bool ks7;
        uint64_t switches;
        bool force2;
        float refraction;
        uint8_t expectedMode;
        uint8_t expectedThreshold;
        uint64_t expectedFlags;
        uint8_t expectedBatchFlags; // 0xEE: vertices left as they were
        uint32_t expectedDrawFlagBits;
    };
    const Case cases[] = {
        {"mode 1 keeps its threshold", 1, false, CASTS, false, 0.0f, 1, 100, CASTS, 1u << 3, 1},
        {"mode 0 stores no threshold", 0, false, CASTS | RECEIVES, false, 0.0f, 0, 0, CASTS | RECEIVES, 0xEE, 3},
        {"mode 2 stores no threshold", 2, false, 0, false, 0.0f, 2, 0, 0, 1u << 3, 0},
        {"forced mode 2", 1, false, CASTS, true, 0.0f, 2, 0, CASTS, 1u << 3, 1},
        {"refraction draws opaque", 1, false, 0, false, 0.5f, 0, 0, 0, 0xEE, 0},
        {"KS5 batch bits", 0, false, BIT4 | BIT5 | BIT9 | (5u << 1), false, 0.0f, 0, 0, BIT4 | BIT5 | BIT9 | (5u << 1),
         (1u << 3) | (3u << 4) | 5u, 0},
        {"KS7 drops bits 4 and 5", 0, true, BIT4 | BIT5 | RECEIVES, false, 0.0f, 0, 0, KS7 | RECEIVES, 0xEE, 2},
        {"bits 10 and 11 are not the definition's", 0, false, (1u << 10) | (1u << 11), false, 0.0f, 0, 0,
         GeometryBatchInstance::MATERIAL_NOT_DRAWN, 0xEE, 0},
    };
    for (const Case& c : cases) {
        GeometryBatchInstance instance(nullptr, 1);
        Decode(instance.GetBatch(), QuadsBody(2));
        for (auto& vertex : instance.GetBatch().GetVertices()) {
            vertex.batchFlags = 0xEE;
        }
        // The model's own bits stay: bit 10 was set by the decoder.
        instance.SetMaterialFlag(GeometryBatchInstance::MATERIAL_NOT_DRAWN, c.name[0] == 'b');
        MaterialSettings record = MaterialRecord(12, c.blendMode, c.switches);
        record.m_ks7 = c.ks7;
        record.m_alphaTestThreshold = 100;
        record.m_refractionStrength = c.refraction;
        record.m_texture0Id = 40;
        record.m_hasTexture0 = true;
        record.m_textureSize = 64;
        instance.ApplyMaterial(&record, c.force2);
        EXPECT_EQ(instance.GetBlendMode(), c.expectedMode) << c.name;
        EXPECT_EQ(instance.GetAlphaTestThreshold(), c.expectedThreshold) << c.name;
        EXPECT_EQ(instance.GetMaterialFlags(), c.expectedFlags) << c.name;
        EXPECT_EQ(instance.GetDrawFlags() & 3u, c.expectedDrawFlagBits) << c.name;
        for (const auto& vertex : instance.GetBatch().GetVertices()) {
            ASSERT_EQ(vertex.batchFlags, c.expectedBatchFlags) << c.name;
        }
        ASSERT_EQ(instance.GetTextureList().size(), 1u) << c.name;
        EXPECT_EQ(instance.GetTextureList()[0].m_materialId, 12) << c.name;
        EXPECT_EQ(instance.GetTextureList()[0].m_textureIds[0], c.ks7 ? -1 : 40) << c.name;
    }
}

TEST(GeometryBatchInstanceTest, ApplyMaterialWithoutADefinitionOnlyBlends)
{
    MaterialSettings invalid = MaterialRecord(3, 1, 0);
    invalid.m_valid = false;
    for (const MaterialSettings* pDefinition : {static_cast<const MaterialSettings*>(nullptr),
                                                static_cast<const MaterialSettings*>(&invalid)}) {
        GeometryBatchInstance instance(nullptr, 1);
        Decode(instance.GetBatch(), QuadsBody(1));
        instance.ApplyMaterial(pDefinition, false);
        EXPECT_EQ(instance.GetBlendMode(), 2);
        EXPECT_EQ(instance.GetMaterialFlags(), GeometryBatchInstance::MATERIAL_CASTS_SHADOWS);
        EXPECT_TRUE(instance.GetTextureList().empty());
        EXPECT_EQ(instance.GetBatch().GetVertices()[0].batchFlags, 0);
    }
}

TEST(GeometryBatchInstanceTest, MaterialComparisonCoversTheDefinitionSettings)
{
    struct Case {
        const char* name;
        void (*change)(MaterialSettings&);
        bool equal;
    };
    const Case cases[] = {
        {"same", [](MaterialSettings&) {}, true},
        {"environment", [](MaterialSettings& m) { m.m_environmentTextureId = 4; }, false},
        {"viewport map", [](MaterialSettings& m) { m.m_viewportMapMode = 0; }, false},
        {"definition", [](MaterialSettings& m) { m.m_definitionId = 9; }, false},
        {"visibility", [](MaterialSettings& m) { m.m_visibilityCondition = 1; }, false},
        {"refraction offset", [](MaterialSettings& m) { m.m_refractionOffset = 0.25f; }, false},
        {"threshold under mode 1", [](MaterialSettings& m) { m.m_alphaTestThreshold = 7; }, false},
        {"texture alpha bits are not compared", [](MaterialSettings& m) { m.m_switches |= 2u; }, true},
    };
    for (const Case& c : cases) {
        GeometryBatchInstance a(nullptr, 1);
        GeometryBatchInstance b(nullptr, 1);
        Decode(a.GetBatch(), QuadsBody(1));
        Decode(b.GetBatch(), QuadsBody(1));
        const MaterialSettings base = MaterialRecord(1, 1, GeometryBatchInstance::MATERIAL_CASTS_SHADOWS);
        MaterialSettings changed = base;
        c.change(changed);
        a.ApplyMaterial(&base, false);
        b.ApplyMaterial(&changed, false);
        EXPECT_EQ(a.MaterialEquals(b), c.equal) << c.name;
    }
}

TEST(GeometryBatchInstanceTest, ApplyMaterialSlotsStampsEachPartsVertices)
{
    GeometryBatchInstance instance(nullptr, 3);
    Decode(instance.GetBatch(), QuadsBody(3));
    SetQuadParts(instance, {-1, -1, -1}, {0, 0, 0});
    instance.GetParts()[0].m_materialID = 5;  // KS5, in the table, with a slot
    instance.GetParts()[1].m_materialID = 6;  // KS7, in the table, no slot
    instance.GetParts()[2].m_materialID = 77; // not in the table
    std::vector<MaterialSettings> records(8);
    records[5] = MaterialRecord(5, 0, GeometryBatchInstance::MATERIAL_BATCH_FLAG_4);
    records[6] = MaterialRecord(6, 0, GeometryBatchInstance::MATERIAL_BATCH_FLAG_5 |
                                          GeometryBatchInstance::MATERIAL_BATCH_FLAG_9);
    records[6].m_ks7 = true;
    MaterialSettingsTable table;
    table.m_pRecords = records.data();
    table.m_count = static_cast<uint32_t>(records.size());
    vmk::unordered_map<int32_t, uint16_t> slots;
    slots[5] = static_cast<uint16_t>(3 + 256 * 2);
    slots[77] = 0x0101;
    instance.SetMaterialFlag(GeometryBatchInstance::MATERIAL_BATCH_FLAG_5, true);
    instance.ApplyMaterialSlots(table, slots);

    // Bit 5 was cleared, bit 4 comes from the KS5 record, bit 9 from the KS7
    // one, whose bit 5 does not count.
    EXPECT_EQ(instance.GetMaterialFlags() & (GeometryBatchInstance::MATERIAL_BATCH_FLAG_4 |
                                             GeometryBatchInstance::MATERIAL_BATCH_FLAG_5 |
                                             GeometryBatchInstance::MATERIAL_BATCH_FLAG_9),
              GeometryBatchInstance::MATERIAL_BATCH_FLAG_4 | GeometryBatchInstance::MATERIAL_BATCH_FLAG_9);
    const auto vertices = instance.GetBatch().GetVertices();
    const std::array<std::pair<uint8_t, uint8_t>, 3> expected = {{{3, 2}, {0, 0}, {1, 1}}};
    for (size_t v = 0; v < 12; ++v) {
        EXPECT_EQ(vertices[v].materialSlotX, expected[v / 4].first) << v;
        EXPECT_EQ(vertices[v].materialSlotY, expected[v / 4].second) << v;
    }
}

TEST(GeometryBatchInstanceTest, AppendExtendsAnEqualLastPartAndMovesTheOthers)
{
    GeometryBatchInstance target(nullptr, 2);
    GeometryBatchInstance source(nullptr, 2);
    Decode(target.GetBatch(), QuadsBody(2));
    Decode(source.GetBatch(), QuadsBody(2));
    SetQuadParts(target, {4, 7}, {1, 1});
    SetQuadParts(source, {7, 9}, {1, 1});
    target.GetParts()[1].m_materialID = 3;
    source.GetParts()[0].m_materialID = 3;
    const MaterialSettings a = MaterialRecord(3, 0, GeometryBatchInstance::MATERIAL_CASTS_SHADOWS);
    const MaterialSettings b = MaterialRecord(8, 0, GeometryBatchInstance::MATERIAL_RECEIVES_SHADOWS);
    target.ApplyMaterial(&a, false);
    source.ApplyMaterial(&b, false);

    ASSERT_TRUE(target.Append(source, true));
    const auto& parts = target.GetParts();
    ASSERT_EQ(parts.size(), 3u);
    // Part (7, tag 1, material 3) met its equal and grew over the source's
    // first quad; the source's second quad moved past the target's 12
    // indices and 8 vertices.
    EXPECT_EQ(parts[1].m_lodRanges[0].m_start, 6);
    EXPECT_EQ(parts[1].m_lodRanges[0].m_end, 18);
    EXPECT_EQ(parts[1].m_lodRanges[4].m_end, 18);
    EXPECT_EQ(parts[1].m_vertexEnd, 12);
    EXPECT_EQ(parts[2].m_modelID, 9);
    EXPECT_EQ(parts[2].m_lodRanges[0].m_start, 18);
    EXPECT_EQ(parts[2].m_lodRanges[0].m_end, 24);
    EXPECT_EQ(parts[2].m_firstVertex, 12);
    EXPECT_EQ(parts[2].m_vertexEnd, 16);
    EXPECT_EQ(target.GetBatch().GetIndexCount(0), 24u);
    EXPECT_EQ(target.GetMaterialFlags(), GeometryBatchInstance::MATERIAL_CASTS_SHADOWS |
                                             GeometryBatchInstance::MATERIAL_RECEIVES_SHADOWS);
    EXPECT_EQ(target.GetDrawFlags() & 3u, 3u);
    ASSERT_EQ(target.GetTextureList().size(), 2u);
    EXPECT_EQ(target.GetTextureList()[1].m_materialId, 8);
    // The hideable ranges follow the merged parts.
    ASSERT_EQ(target.GetPartRanges().size(), 3u);
    EXPECT_EQ(target.GetPartRanges()[2].m_lodRanges[0].m_start, 18);
}

TEST(GeometryBatchInstanceTest, AppendsInARowTakeOneRebuildOfTheRanges)
{
    // Appending without the rebuild, then rebuilding once, leaves the parts
    // and ranges that rebuilding after every append leaves.
    const auto make = [](GeometryBatchInstance& instance, std::vector<int32_t> ids) {
        Decode(instance.GetBatch(), QuadsBody(static_cast<uint32_t>(ids.size())));
        SetQuadParts(instance, ids, std::vector<int32_t>(ids.size(), 1));
    };
    GeometryBatchInstance each(nullptr, 8);
    GeometryBatchInstance once(nullptr, 8);
    make(each, {3});
    make(once, {3});
    std::vector<std::unique_ptr<GeometryBatchInstance>> sources;
    for (const std::vector<int32_t>& ids : {std::vector<int32_t>{3, 5}, {5}, {-1, 8}}) {
        make(*sources.emplace_back(std::make_unique<GeometryBatchInstance>(nullptr, 2)), ids);
    }
    const size_t rangesBefore = once.GetPartRanges().size();
    for (const auto& source : sources) {
        ASSERT_TRUE(each.Append(*source, false));
        ASSERT_TRUE(once.AppendKeepingRanges(*source, false));
    }
    EXPECT_EQ(once.GetPartRanges().size(), rangesBefore) << "no rebuild until asked";
    once.RebuildPartRanges();

    ASSERT_EQ(once.GetParts().size(), each.GetParts().size());
    for (size_t p = 0; p < each.GetParts().size(); ++p) {
        EXPECT_EQ(once.GetParts()[p].m_modelID, each.GetParts()[p].m_modelID) << p;
        EXPECT_EQ(once.GetParts()[p].m_lodRanges[0].m_end, each.GetParts()[p].m_lodRanges[0].m_end) << p;
    }
    const auto& ranges = each.GetPartRanges();
    ASSERT_EQ(ranges.size(), 4u) << "runs 3, 5, -1, 8";
    ASSERT_EQ(once.GetPartRanges().size(), ranges.size());
    for (size_t r = 0; r < ranges.size(); ++r) {
        EXPECT_EQ(once.GetPartRanges()[r].m_modelID, ranges[r].m_modelID) << r;
        for (int32_t lod = 0; lod < BatchPartRecord::NUM_LODS; ++lod) {
            EXPECT_EQ(once.GetPartRanges()[r].m_lodRanges[size_t(lod)].m_start,
                      ranges[r].m_lodRanges[size_t(lod)].m_start) << r;
            EXPECT_EQ(once.GetPartRanges()[r].m_lodRanges[size_t(lod)].m_end,
                      ranges[r].m_lodRanges[size_t(lod)].m_end) << r;
        }
    }
}

TEST(GeometryBatchInstanceTest, CopiesKeepTheMaterialAndTextureList)
{
    GeometryBatchInstance source(nullptr, 1);
    Decode(source.GetBatch(), QuadsBody(1));
    const MaterialSettings record = MaterialRecord(2, 1, GeometryBatchInstance::MATERIAL_RECEIVES_SHADOWS);
    source.ApplyMaterial(&record, false);
    const GeometryBatchInstance copy(source, nullptr, false);
    EXPECT_TRUE(copy.MaterialEquals(source));
    EXPECT_EQ(copy.GetBlendMode(), 1);
    EXPECT_EQ(copy.GetDrawFlags() & 3u, 2u);
    EXPECT_EQ(copy.GetTextureList().size(), 1u);
    const Drawable& drawable = copy;
    EXPECT_EQ(static_cast<uint32_t>(drawable.GetDrawFlags()), copy.GetDrawFlags());
}

TEST(GeometryBatchInstanceTest, SetupShaderSlotsAsksEachPassForItsDefines)
{
    using D = EffectDefine;
    struct Case {
        const char* name;
        uint8_t blendMode;
        bool ks7;
        bool animated;
        int32_t featureLevel;
        uint32_t pass;
        std::vector<D> present;
        std::vector<D> absent;
    };
    const Case cases[] = {
        {"main, plain", 0, false, false, 2, RENDER_PASS_MAIN, {D::POINT_LIGHTING, D::VERTEX_COLOUR, D::TINT},
         {D::KS7_MATERIAL, D::POINT_LIGHTING_SPECULAR, D::ANIMATION_VERTEX, D::GLOBAL_ENVIRONMENTMAPPING,
          D::TEXTURE_ATLAS, D::CLIP_PLANE, D::STIPPLE_TRANSPARENCY_CUTOUT}},
        {"main, KS7 animated", 0, true, true, 3, RENDER_PASS_MAIN,
         {D::KS7_MATERIAL, D::POINT_LIGHTING_SPECULAR, D::ANIMATION_VERTEX, D::GLOBAL_ENVIRONMENTMAPPING}, {}},
        {"reflection clips", 0, false, false, 2, RENDER_PASS_REFLECTION, {D::CLIP_PLANE, D::TINT}, {}},
        {"opaque, mode 0", 0, false, false, 2, RENDER_PASS_OPAQUE, {D::DEPTH_ONLY_GEOMETRY_PASS}, {D::VERTEX_COLOUR}},
        {"opaque, mode 1", 1, false, false, 2, RENDER_PASS_OPAQUE, {D::VERTEX_COLOUR}, {}},
        {"shadow, mode 2", 2, false, true, 2, RENDER_PASS_SHADOW_MAP,
         {D::POINT_LIGHT_SHADOWS_PASS, D::TEXTURE_ALPHA_USAGE, D::VERTEX_COLOUR, D::ANIMATION_VERTEX},
         {D::TEXTURE_ATLAS}},
        {"query, mode 1", 1, true, false, 2, RENDER_PASS_QUERY_DEPTH,
         {D::TEXTURE_ALBEDO_GLOBAL, D::VIEW_TRANSFORMS, D::VERTEX_COLOUR, D::KS7_MATERIAL}, {D::NORMAL_MAP}},
        {"stages, mode 2", 2, false, false, 2, RENDER_PASS_GEOMETRY_STAGES,
         {D::VIEWPORTLOOKUPSCALE, D::VERTEX_COLOUR}, {D::TINT}},
        {"minimap", 1, false, true, 2, RENDER_PASS_MINIMAP, {D::TINT, D::TEXTURE_ALPHA_USAGE},
         {D::ANIMATION_VERTEX, D::POINT_LIGHTING}},
    };
    for (const Case& c : cases) {
        GeometryBatchInstance instance(nullptr, 1);
        instance.SetBlendMode(c.blendMode);
        instance.SetMaterialFlag(GeometryBatchInstance::MATERIAL_KS7, c.ks7);
        instance.SetupShaderSlots(c.animated, c.featureLevel);
        EXPECT_EQ(instance.GetViewMask(), 0x33Du) << c.name;
        const EffectDefines& defines = instance.GetRenderMaterial().GetShaderSlot(c.pass).GetRequestedDefines();
        for (const D define : c.present) {
            EXPECT_TRUE(defines.Test(define)) << c.name << " " << EffectDefines::GetName(define);
        }
        for (const D define : c.absent) {
            EXPECT_FALSE(defines.Test(define)) << c.name << " " << EffectDefines::GetName(define);
        }
        for (const uint32_t unused : {1u, 6u, 7u}) {
            EXPECT_TRUE(instance.GetRenderMaterial().GetShaderSlot(unused).GetRequestedDefines().IsEmpty())
                << c.name;
        }
    }
}

TEST(ModelLodSettingsTest, LevelsFollowDepthScreenSizeAndRecord)
{
    const auto records = ModelLodSettings::Defaults();
    struct Case {
        const char* name;
        int32_t record;
        float depth;
        float radius;
        float size;
        int32_t numLods;
        int32_t expected;
    };
    const Case cases[] = {
        // Record 0 weighs screen size 0: distance alone, offset -2.
        {"depth 4000", 0, 4000.0f, 10.0f, 0.0f, 5, 0},
        {"depth 20000: n = 3", 0, 20000.0f, 10.0f, 0.0f, 5, 1},
        {"depth 20000, one LOD", 0, 20000.0f, 10.0f, 0.0f, 1, 0},
        {"depth 24566: n = 4", 0, 24566.0f, 10.0f, 0.0f, 5, 2},
        // Record 2 has factor 1.0: past 50000 n = 10, v limited to 4.
        {"record 2 past 50000", 2, 50001.0f, 10.0f, 0.0f, 5, 4},
        {"record 2 past 50000, large on screen", 2, 60000.0f, 10.0f, 1.0f, 5, 4},
        {"record 2 at 50000", 2, 50000.0f, 10.0f, 1.0f, 5, 2},
        // Camera inside the sphere: distance only (n above 3 counts 4).
        {"inside, record 1", 1, 13000.0f, 20000.0f, 1.0f, 5, 2},
        {"inside, far", 1, 1.0e6f, 2.0e6f, 1.0f, 5, 4},
        // Record 1: n = 2 (12000 x 2.2^2 = 58080), screen level 4 when tiny,
        // v = 2 + (4 - 2) x 0.15 = 2.3 -> 2, + 1.
        {"record 1 tiny", 1, 50000.0f, 10.0f, 0.0f, 5, 3},
        // Screen level 0 when large: v = 2 - 0.3 = 1.7 -> 2, + 1.
        {"record 1 large", 1, 50000.0f, 10.0f, 1.0f, 5, 3},
        {"record 1 near and large", 1, 100.0f, 10.0f, 1.0f, 5, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectLodLevel(records[size_t(c.record)], c.depth, c.radius, c.size, c.numLods), c.expected)
            << c.name;
    }
    // The records are the process-wide tuning values.
    EXPECT_EQ(ModelLodSettings::Get()[0].baseDistance, 5000.0f);
    EXPECT_EQ(ModelLodSettings::Get()[2].levelOffset, 2);
}

TEST(ModelLodSettingsTest, ScreenLevelsOfAnInvertedRecord)
{
    // Weight 1: the level is the screen level alone. Inverted: 5 - m.
    ModelLodSettings settings{1000.0f, 2.0f, 0.1f, 4.0f, true, 1.0f, 0};
    const float sizes[] = {0.2f, 0.1f, 0.05f, 0.025f, 0.01f, 0.00625f, 0.001f};
    const int32_t inverted[] = {4, 4, 3, 3, 2, 2, 1};
    const int32_t plain[] = {0, 0, 2, 2, 3, 3, 4};
    for (size_t i = 0; i < 7; ++i) {
        settings.invertScreenLevel = true;
        EXPECT_EQ(SelectLodLevel(settings, 5000.0f, 1.0f, sizes[i], 5), inverted[i]) << sizes[i];
        settings.invertScreenLevel = false;
        EXPECT_EQ(SelectLodLevel(settings, 5000.0f, 1.0f, sizes[i], 5), plain[i]) << sizes[i];
    }
}

} // namespace
