// Merging placed models into one (ModelCombineHelper): which source
// instances join which destination instance under the index, vertex, bone
// and label limits, what the destination takes from each source, and the
// averaging of the normals of coincident vertices.

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelCombineHelper.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/graphics/kestrel7/model/tests/ModelTestAccess.h"
#include "tests/support/ByteDigest.h"
#include "tests/support/content/BillboardBodyWriter.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

namespace zun::graphics {

namespace {

using namespace zun::testcontent;

// Materials 0 .. 3 without textures.
class PlainAtlasOwner final : public TextureAtlasOwner {
public:
    PlainAtlasOwner()
    {
        m_desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0};
        for (int32_t id = 0; id < 4; ++id) {
            m_records[id].m_valid = true;
            m_records[id].m_materialId = id;
            m_records[id].m_blendMode = 0;
        }
        // Material 2 is alpha-tested: it draws apart from the others.
        m_records[2].m_blendMode = 1;
        m_records[2].m_alphaTestThreshold = 100;
        m_table.m_pRecords = m_records;
        m_table.m_count = 4;
    }
    const graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        return m_table.Lookup(materialId);
    }
    vmk::shared_ptr<TextureData> GetTextureData(int32_t, uint32_t) override { return {}; }

    graphicutils::TextureAtlasDesc m_desc;
    MaterialSettings m_records[4];
    MaterialSettingsTable m_table;
};

// One quad at height `z`: corners (0|10, 0|10, z), normals `normals`.
GeometryBodyDesc QuadBody(int16_t z, std::array<std::array<int8_t, 3>, 4> normals = {})
{
    GeometryBodyDesc desc;
    desc.lods.push_back({0, 1, 2, 2, 1, 3});
    for (int corner = 0; corner < 4; ++corner) {
        GeometryVertexDesc vertex;
        vertex.position = {static_cast<int16_t>((corner & 1) * 10), static_cast<int16_t>((corner >> 1) * 10), z};
        if (normals[size_t(corner)] != std::array<int8_t, 3>{}) {
            vertex.normal = normals[size_t(corner)];
        }
        desc.vertices.push_back(vertex);
    }
    return desc;
}

// A strip whose vertices carry `bones` bone ids starting at `firstBone`
// and whose faces carry `labels` label ids.
GeometryBodyDesc AnimatedBody(uint32_t faces, uint16_t firstBone, uint16_t bones, uint16_t labels)
{
    GeometryBodyDesc desc = StripGeometryBody(faces);
    desc.boneIds = bones > 0;
    for (size_t v = 0; v < desc.vertices.size() && bones > 0; ++v) {
        desc.vertices[v].boneId = static_cast<uint16_t>(firstBone + v % bones);
    }
    for (uint32_t f = 0; f < faces && labels > 0; ++f) {
        desc.faceLabels.push_back(static_cast<uint16_t>(f % labels));
    }
    return desc;
}

struct GeometryPiece {
    GeometryBodyDesc body;
    uint16_t material = 0;
};

// A model of one geometry section per piece (and one billboard section per
// billboard material), its materials applied, moved by `offset`.
void BuildModel(Model& model, const std::vector<GeometryPiece>& pieces, const MaterialSettingsTable& table,
                const Vector3& offset = {}, const std::vector<uint16_t>& billboardMaterials = {})
{
    ModelPacketDesc desc;
    for (const GeometryPiece& piece : pieces) {
        desc.geometry.push_back(GeometrySection(piece.body, 0, static_cast<uint16_t>(piece.material + 1)));
    }
    for (const uint16_t material : billboardMaterials) {
        BillboardBodyDesc body;
        BillboardDesc billboard;
        billboard.x = 1.0f;
        body.billboards = {billboard};
        desc.billboards.push_back(BillboardSection(body, 0, static_cast<uint16_t>(material + 1)));
    }
    const Bytes bytes = WriteModelPacket(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(model.Decode(packet), ModelDecodeStatus::OK);
    model.ApplyMaterials(table);
    if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) {
        model.StartTransform();
        model.Translate(offset);
        model.EndTransform(true);
    }
    model.CalculateBounds();
}

class ModelCombineTest : public ::testing::Test {
protected:
    PlainAtlasOwner m_owner;
    TextureAtlasManager m_manager{m_owner};
    ModelCombineHelper m_helper;
};

TEST_F(ModelCombineTest, SourcesOfOneMaterialJoinOneInstance)
{
    Model sources[3];
    for (int i = 0; i < 3; ++i) {
        BuildModel(sources[i], {{QuadBody(0), 1}}, m_owner.m_table, {float(i) * 100.0f, 0.0f, 0.0f});
        sources[i].SetModelHash(uint32_t(10 + i));
    }
    Model destination;
    m_helper.Begin(destination, false);
    for (const Model& source : sources) {
        m_helper.AddModel(&source, m_manager, 0);
    }
    EXPECT_EQ(m_helper.GetGeometryRecordCount(), 1u);
    m_helper.Finish();
    EXPECT_EQ(m_helper.GetDestination(), nullptr);
    EXPECT_EQ(m_helper.GetGeometryRecordCount(), 0u);

    ASSERT_EQ(destination.GetGeometryInstances().size(), 1u);
    const GeometryBatchInstance& merged = *destination.GetGeometryInstances()[0];
    EXPECT_EQ(merged.GetOwner(), &destination);
    const GeometryBatch& batch = merged.GetBatch();
    EXPECT_EQ(batch.GetIndexCount(0), 18u);
    ASSERT_EQ(batch.GetVertexCount(), 12u);
    EXPECT_EQ(batch.GetPackedPositions()[4].x, 100);
    EXPECT_EQ(batch.GetPackedPositions()[11].x, 210);
    EXPECT_TRUE(batch.VertexBuffersInitialised()) << "the packed positions are built";
    // One part per source, their ranges one after the other.
    ASSERT_EQ(merged.GetParts().size(), 1u) << "equal parts extend the last one";
    EXPECT_EQ(merged.GetParts()[0].m_lodRanges[0].m_end, 18);

    EXPECT_EQ(destination.GetCombinedModelHashes(), (vmk::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(destination.GetAABB().GetMin().x, 0.0f);
    EXPECT_EQ(destination.GetAABB().GetMax().x, 210.0f);
    EXPECT_EQ(destination.GetConstructedState(), ModelConstructedState::DATA_AND_MAT);
    // The sources keep their own batches.
    for (const Model& source : sources) {
        ASSERT_EQ(source.GetGeometryInstances().size(), 1u);
        EXPECT_EQ(source.GetGeometryInstances()[0]->GetBatch().GetVertexCount(), 4u);
    }
}

TEST_F(ModelCombineTest, AnInstanceNoRecordTakesStartsOneThatLaterSourcesJoin)
{
    // Materials 1, 2, 2, 1: the second source starts a new instance, the
    // third joins it, the fourth joins the first.
    const uint16_t materials[] = {1, 2, 2, 1};
    Model sources[4];
    for (int i = 0; i < 4; ++i) {
        BuildModel(sources[i], {{QuadBody(int16_t(i)), materials[i]}}, m_owner.m_table);
    }
    Model destination;
    m_helper.Begin(destination, false);
    for (const Model& source : sources) {
        m_helper.AddModel(&source, m_manager, 0);
    }
    m_helper.Finish();
    const auto instances = destination.GetGeometryInstances();
    ASSERT_EQ(instances.size(), 2u);
    const float expectedHeights[2][2] = {{0, 3}, {1, 2}};
    for (size_t i = 0; i < 2; ++i) {
        const GeometryBatch& batch = instances[i]->GetBatch();
        ASSERT_EQ(batch.GetVertexCount(), 8u) << i;
        EXPECT_EQ(batch.GetPackedPositions()[0].z, expectedHeights[i][0]) << i;
        EXPECT_EQ(batch.GetPackedPositions()[4].z, expectedHeights[i][1]) << i;
        EXPECT_EQ(instances[i]->GetParts()[0].m_materialID, i == 0 ? 1 : 2) << i;
    }
}

TEST_F(ModelCombineTest, LimitsDecideWhetherASourceJoins)
{
    struct Case {
        const char* name;
        GeometryBodyDesc first;
        GeometryBodyDesc second;
        bool keepAnimation;
        size_t expectedInstances;
    };
    const Case cases[] = {
        // 60,000 + 5,535 indices stay below 65,536; one face more passes it.
        {"indices 65,535", StripGeometryBody(20000), StripGeometryBody(1845), false, 1},
        {"indices 65,538", StripGeometryBody(20000), StripGeometryBody(1846), false, 2},
        // Counts start at 1: 1 + 30 + 25 bones is 56, one more is 57.
        {"bones 30 + 25", AnimatedBody(40, 0, 30, 0), AnimatedBody(40, 100, 25, 0), true, 1},
        {"bones 30 + 26", AnimatedBody(40, 0, 30, 0), AnimatedBody(40, 100, 26, 0), true, 2},
        {"bones 30 + 27 without animation", AnimatedBody(40, 0, 30, 0), AnimatedBody(40, 100, 27, 0), false, 1},
        {"labels 20 + 13", AnimatedBody(40, 0, 0, 20), AnimatedBody(40, 0, 0, 13), true, 2},
        {"labels 20 + 11", AnimatedBody(40, 0, 0, 20), AnimatedBody(40, 0, 0, 11), true, 1},
        {"labels 20 + 13 without animation", AnimatedBody(40, 0, 0, 20), AnimatedBody(40, 0, 0, 13), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model first;
        Model second;
        BuildModel(first, {{c.first, 1}}, m_owner.m_table);
        BuildModel(second, {{c.second, 1}}, m_owner.m_table);
        const uint32_t vertices =
            first.GetGeometryInstances()[0]->GetBatch().GetVertexCount() +
            second.GetGeometryInstances()[0]->GetBatch().GetVertexCount();
        Model destination;
        m_helper.Begin(destination, c.keepAnimation);
        m_helper.AddModel(&first, m_manager, 0);
        m_helper.AddModel(&second, m_manager, 0);
        m_helper.Finish();
        ASSERT_EQ(destination.GetGeometryInstances().size(), c.expectedInstances);
        uint32_t total = 0;
        for (const auto& instance : destination.GetGeometryInstances()) {
            total += instance->GetBatch().GetVertexCount();
        }
        EXPECT_EQ(total, vertices) << "no vertex is lost";
    }
}

TEST_F(ModelCombineTest, ASourcePastTheVertexRangeStartsAnInstanceOfItsOwn)
{
    // Few indices but many vertices: the indices fit, the vertices would
    // not, and the batch would refuse the append.
    GeometryBodyDesc wide = StripGeometryBody(1);
    GeometryBodyDesc many = StripGeometryBody(40000);
    many.lods[0].resize(3);
    Model first;
    Model second;
    Model third;
    BuildModel(first, {{many, 1}}, m_owner.m_table);
    BuildModel(second, {{many, 1}}, m_owner.m_table);
    BuildModel(third, {{wide, 1}}, m_owner.m_table);
    Model destination;
    m_helper.Begin(destination, false);
    m_helper.AddModel(&first, m_manager, 0);
    m_helper.AddModel(&second, m_manager, 0);
    m_helper.AddModel(&third, m_manager, 0);
    m_helper.Finish();
    const auto instances = destination.GetGeometryInstances();
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[0]->GetBatch().GetVertexCount(), 40002u + 3u);
    EXPECT_EQ(instances[1]->GetBatch().GetVertexCount(), 40002u);
}

TEST_F(ModelCombineTest, HiddenBatchesNeitherTakeNorJoin)
{
    GeometryBodyDesc hidden = QuadBody(5);
    hidden.hidden = true;
    Model first;
    Model second;
    BuildModel(first, {{hidden, 1}}, m_owner.m_table);
    BuildModel(second, {{QuadBody(0), 1}, {hidden, 1}}, m_owner.m_table);
    ASSERT_TRUE(first.GetGeometryInstances()[0]->GetBatch().IsHidden());
    Model destination;
    m_helper.Begin(destination, false);
    m_helper.AddModel(&first, m_manager, 0);
    m_helper.AddModel(&second, m_manager, 0);
    m_helper.Finish();
    const auto instances = destination.GetGeometryInstances();
    ASSERT_EQ(instances.size(), 3u);
    EXPECT_TRUE(instances[0]->GetBatch().IsHidden());
    EXPECT_EQ(instances[1]->GetBatch().GetVertexCount(), 4u);
    EXPECT_TRUE(instances[2]->GetBatch().IsHidden());
}

// The sample packet taken through the build steps up to `state` (an empty
// model for NONE).
void BuildToState(Model& model, ModelConstructedState state, const PlainAtlasOwner& owner)
{
    if (state == ModelConstructedState::NONE) {
        return;
    }
    const Bytes bytes = WriteModelPacket(SampleModelPacket());
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(model.Decode(packet), ModelDecodeStatus::OK);
    model.CalculateBounds();
    if (state >= ModelConstructedState::DATA_AND_MAT) {
        model.ApplyMaterials(owner.m_table);
    }
    if (state >= ModelConstructedState::DATA_MAT_AND_ATLAS) {
        // The atlas step needs a render device; its state is all that
        // matters here.
        ModelTestAccess::SetState(model, state);
    }
    ASSERT_EQ(model.GetConstructedState(), state);
}

TEST_F(ModelCombineTest, StatesAndParticleSourcesMerge)
{
    struct Case {
        ModelConstructedState destination;
        ModelConstructedState source;
        ModelConstructedState expected;
    };
    const Case cases[] = {
        {ModelConstructedState::NONE, ModelConstructedState::DATA_MAT_AND_ATLAS,
         ModelConstructedState::DATA_MAT_AND_ATLAS},
        {ModelConstructedState::DATA_MAT_AND_ATLAS, ModelConstructedState::DATA_AND_MAT,
         ModelConstructedState::DATA_AND_MAT},
        {ModelConstructedState::DATA, ModelConstructedState::DATA_MAT_AND_ATLAS, ModelConstructedState::DATA},
        {ModelConstructedState::DATA_AND_MAT, ModelConstructedState::NONE, ModelConstructedState::DATA_AND_MAT},
    };
    for (const Case& c : cases) {
        Model destination;
        Model source;
        BuildToState(destination, c.destination, m_owner);
        BuildToState(source, c.source, m_owner);
        const size_t emitters = destination.GetParticleEmitters().size();
        m_helper.Begin(destination, false);
        m_helper.AddModel(&source, m_manager, 0);
        m_helper.AddModel(nullptr, m_manager, 0);
        m_helper.Finish();
        EXPECT_EQ(destination.GetConstructedState(), c.expected);
        ASSERT_EQ(destination.GetParticleEmitters().size(), emitters + source.GetParticleEmitters().size());
        if (!source.GetParticleEmitters().empty()) {
            EXPECT_EQ(destination.GetParticleEmitters()[emitters].get(), source.GetParticleEmitters()[0].get());
        }
    }
}

TEST_F(ModelCombineTest, OnlyTheFirstBillboardInstanceThatCanTakeASourceReceivesIt)
{
    Model destination;
    BuildModel(destination, {}, m_owner.m_table, {}, {1, 1});
    ASSERT_EQ(destination.GetBillboardInstances().size(), 2u);
    Model source;
    BuildModel(source, {}, m_owner.m_table, {}, {1, 2});
    m_helper.Begin(destination, true);
    m_helper.AddModel(&source, m_manager, 0);
    EXPECT_EQ(m_helper.GetBillboardRecordCount(), 3u);
    m_helper.Finish();
    const auto instances = destination.GetBillboardInstances();
    ASSERT_EQ(instances.size(), 3u);
    EXPECT_EQ(instances[0]->GetBatch().GetBillboardCount(), 2u);
    EXPECT_EQ(instances[1]->GetBatch().GetBillboardCount(), 1u);
    EXPECT_EQ(instances[2]->GetBatch().GetBillboardCount(), 1u);
    EXPECT_EQ(instances[2]->GetParts()[0].m_materialID, 2);
}

TEST_F(ModelCombineTest, BeginAgainStartsFresh)
{
    Model source;
    BuildModel(source, {{QuadBody(0), 1}}, m_owner.m_table);
    Model first;
    Model second;
    m_helper.Begin(first, false);
    m_helper.AddModel(&source, m_manager, 0);
    m_helper.Begin(second, false);
    EXPECT_EQ(m_helper.GetGeometryRecordCount(), 0u);
    m_helper.AddModel(&source, m_manager, 0);
    m_helper.Finish();
    ASSERT_EQ(second.GetGeometryInstances().size(), 1u);
    EXPECT_EQ(second.GetGeometryInstances()[0]->GetBatch().GetVertexCount(), 4u);
}

// A batch instance of its own (no model) decoded from `body`.
void DecodeInstance(GeometryBatchInstance& instance, const GeometryBodyDesc& body)
{
    const Bytes bytes = WriteGeometryBody(body);
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(instance.GetBatch().Decode(packet, GeometryBodyFlags(body)), GeometryBatch::DecodeStatus::OK);
}

TEST(GeometryCombineRecordTest, TotalsCountsAndTheRepresentative)
{
    GeometryBatchInstance destination(nullptr, 1);
    GeometryBatchInstance bones25(nullptr, 1);
    GeometryBatchInstance bones26(nullptr, 1);
    DecodeInstance(destination, AnimatedBody(40, 0, 30, 4));
    DecodeInstance(bones25, AnimatedBody(40, 100, 25, 2));
    DecodeInstance(bones26, AnimatedBody(40, 100, 26, 2));
    ASSERT_EQ(destination.GetBatch().GetBoneIDMap().size(), 30u);

    GeometryBatchCombineHelper keeping(&destination, 0, true);
    EXPECT_EQ(keeping.m_combinedIndexCount, 120u);
    EXPECT_EQ(keeping.m_combinedVertexCount, 42u);
    EXPECT_EQ(keeping.m_combinedBoneCount, 31u);
    EXPECT_EQ(keeping.m_combinedLabelCount, 5u);
    EXPECT_EQ(keeping.m_pRepresentative, &destination);
    keeping.Add(bones25);
    EXPECT_EQ(keeping.m_combinedIndexCount, 240u);
    EXPECT_EQ(keeping.m_combinedBoneCount, 56u);
    EXPECT_EQ(keeping.m_combinedLabelCount, 7u);
    EXPECT_EQ(keeping.m_sourceInstances.size(), 1u);

    // Without the maps the counts stay 1; selector -1 leaves the
    // representative to the first Add.
    GeometryBatchCombineHelper dropping(&destination, -1, false);
    EXPECT_EQ(dropping.m_pRepresentative, nullptr);
    dropping.Add(bones26);
    dropping.Add(bones25);
    EXPECT_EQ(dropping.m_combinedBoneCount, 1u);
    EXPECT_EQ(dropping.m_combinedLabelCount, 1u);
    EXPECT_EQ(dropping.m_pRepresentative, &bones26);
    dropping.Reset();
    EXPECT_EQ(dropping.m_destGeometryBatchInstance, nullptr);
    EXPECT_EQ(dropping.m_combinedIndexCount, 0u);
    EXPECT_TRUE(dropping.m_sourceInstances.empty());
    EXPECT_GE(dropping.m_sourceInstances.capacity(), GeometryBatchCombineHelper::INITIAL_CAPACITY);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GeometryBatchCombineHelper record(&destination, 0, true);
            record.Add(bones26);
        },
        "m_combinedBoneCount <= AnimationConstants::MAX_BONES_IN_BATCH");
}

TEST(ModelCombineDeathTest, APlacedSourceMustHaveNoLocalTransform)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            PlainAtlasOwner owner;
            TextureAtlasManager manager(owner);
            Model destination;
            Model source;
            Matrix4x4 moved = Matrix4x4::Identity();
            moved.m[3][0] = 1.0f;
            source.SetLocalTransform(moved);
            ModelCombineHelper helper;
            helper.Begin(destination, false);
            helper.AddModel(&source, manager, 0);
        },
        "GetLocalTransform");
}

// Normals as signed bytes.
using Normal = std::array<int8_t, 3>;

Normal NormalOf(const GeometryBatch& batch, size_t vertex)
{
    const int8_t* n = batch.GetVertices()[vertex].normal;
    return {n[0], n[1], n[2]};
}

TEST_F(ModelCombineTest, NormalsOfCoincidentVerticesAreAveraged)
{
    // Two quads meeting along x = 10: the right quad's corners 0 and 2 lie
    // on the left quad's corners 1 and 3. Each quad's triangles carry two
    // normals, so none is flat.
    const Normal x = {127, 0, 0};
    const Normal y = {0, 127, 0};
    const Normal minusX = {-127, 0, 0};
    struct Case {
        const char* name;
        Normal leftEdge;   // the left quad's corners 1 and 3
        Normal rightEdge;  // the right quad's corners 0 and 2
        bool smooth;
        bool hiddenRight;
        Normal expectedLeftEdge;
        Normal expectedRightEdge;
    };
    // The unit sum of x and y, 0.7071 x 127, is written as 89.
    const Case cases[] = {
        {"x and y", x, y, true, false, {89, 89, 0}, {89, 89, 0}},
        {"opposite: a zero sum is left alone", x, minusX, true, false, x, minusX},
        {"flat batches keep theirs", x, y, false, false, x, y},
        {"a hidden batch takes no part", x, y, true, true, x, y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryBodyDesc left = QuadBody(0, {y, c.leftEdge, y, c.leftEdge});
        GeometryBodyDesc right = QuadBody(0, {c.rightEdge, x, c.rightEdge, x});
        right.hidden = c.hiddenRight;
        Model leftModel;
        Model rightModel;
        BuildModel(leftModel, {{left, 1}}, m_owner.m_table);
        BuildModel(rightModel, {{right, 2}}, m_owner.m_table, {10.0f, 0.0f, 0.0f});
        leftModel.SetSmoothNormals(c.smooth);
        rightModel.SetSmoothNormals(c.smooth);
        Model destination;
        m_helper.Begin(destination, false);
        m_helper.AddModel(&leftModel, m_manager, 0);
        m_helper.AddModel(&rightModel, m_manager, 0);
        m_helper.Finish();
        const auto instances = destination.GetGeometryInstances();
        ASSERT_EQ(instances.size(), 2u);
        const GeometryBatch& leftBatch = instances[0]->GetBatch();
        EXPECT_EQ(NormalOf(leftBatch, 1), c.expectedLeftEdge);
        EXPECT_EQ(NormalOf(leftBatch, 3), c.expectedLeftEdge);
        // Vertices that occur once keep their normal.
        EXPECT_EQ(NormalOf(leftBatch, 0), y);
        if (!c.hiddenRight) {
            const GeometryBatch& rightBatch = instances[1]->GetBatch();
            EXPECT_EQ(NormalOf(rightBatch, 0), c.expectedRightEdge);
            EXPECT_EQ(NormalOf(rightBatch, 3), x);
        }
    }
}

// Positions match by value: a mirrored quad's corners at z = -0 meet the
// other quad's at z = 0.
TEST_F(ModelCombineTest, NormalsMeetAcrossMinusZero)
{
    const Normal x = {127, 0, 0};
    const Normal y = {0, 127, 0};
    Model leftModel;
    Model rightModel;
    BuildModel(leftModel, {{QuadBody(0, {y, x, y, x}), 1}}, m_owner.m_table);
    BuildModel(rightModel, {{QuadBody(0, {y, x, y, x}), 2}}, m_owner.m_table, {10.0f, 0.0f, 0.0f});
    rightModel.StartTransform();
    rightModel.MirrorZ();
    rightModel.EndTransform(true);
    ASSERT_TRUE(std::signbit(rightModel.GetGeometryInstances()[0]->GetBatch().GetPositions()[0].z));
    leftModel.SetSmoothNormals(true);
    rightModel.SetSmoothNormals(true);
    Model destination;
    m_helper.Begin(destination, false);
    m_helper.AddModel(&leftModel, m_manager, 0);
    m_helper.AddModel(&rightModel, m_manager, 0);
    m_helper.Finish();
    const auto instances = destination.GetGeometryInstances();
    ASSERT_EQ(instances.size(), 2u);
    // The left quad's corners 1 and 3 (x) lie on the right quad's 0 and 2 (y).
    EXPECT_EQ(NormalOf(instances[0]->GetBatch(), 1), (Normal{89, 89, 0}));
    EXPECT_EQ(NormalOf(instances[0]->GetBatch(), 3), (Normal{89, 89, 0}));
    EXPECT_EQ(NormalOf(instances[1]->GetBatch(), 0), (Normal{89, 89, 0}));
    EXPECT_EQ(NormalOf(instances[0]->GetBatch(), 0), y);
}

// FNV-1a over what a merge leaves in the destination: each instance's
// parts and texture count, and its batch's packed positions, vertex
// records, index lists, face arrays, id maps, scale and unused positions.
// Equal digests mean byte-equal merges.
class MergeDigest : public zun::testing_support::ByteDigest {
public:
    using ByteDigest::Add;
    void Add(int64_t value) { AddValue(value); }
    template <class T>
    void AddArray(std::span<const T> values)
    {
        Add(int64_t(values.size()));
        Add(values.data(), values.size_bytes());
    }
};

uint64_t DigestOf(const Model& destination)
{
    MergeDigest digest;
    for (const auto& handle : destination.GetGeometryInstances()) {
        const GeometryBatchInstance& instance = *handle;
        for (const BatchPartRecord& part : instance.GetParts()) {
            digest.Add(int64_t(part.m_modelID));
            digest.Add(int64_t(part.m_partTag));
            digest.Add(int64_t(part.m_materialID));
            digest.Add(int64_t(part.m_lightness));
            for (const auto& range : part.m_lodRanges) {
                digest.Add(int64_t(range.m_start));
                digest.Add(int64_t(range.m_end));
            }
            digest.Add(int64_t(part.m_firstVertex));
            digest.Add(int64_t(part.m_vertexEnd));
        }
        digest.Add(int64_t(instance.GetTextureList().size()));
        const GeometryBatch& batch = instance.GetBatch();
        digest.Add(int64_t(batch.GetNumLods()));
        for (int32_t lod = 0; lod < GeometryBatch::MAX_LOD_LEVELS; ++lod) {
            digest.AddArray(batch.GetIndices(lod));
        }
        digest.AddArray(batch.GetVertices());
        for (const GeometryBatch::PackedPosition& position : batch.GetPackedPositions()) {
            const int64_t fields[] = {position.x, position.y, position.z, position.bone, position.label};
            digest.Add(fields, sizeof fields);
        }
        digest.Add(int64_t(batch.GetPositions().size()));
        digest.AddArray(batch.GetFaceColours());
        digest.AddArray(batch.GetFaceAlphas());
        digest.AddArray(batch.GetBoneIDMap());
        digest.AddArray(batch.GetLabelIDMap());
        const float scale = batch.GetDequantisationScale();
        digest.Add(&scale, sizeof scale);
        const vmk::vector<uint32_t>* pUnused = batch.GetUnusedPackedPositions();
        digest.Add(pUnused == nullptr ? -1 : int64_t(pUnused->size()));
        if (pUnused != nullptr) {
            digest.AddArray(std::span<const uint32_t>(*pUnused));
        }
    }
    return digest.Get();
}

TEST_F(ModelCombineTest, MergedBytesMatchTheirRecordedDigests)
{
    // Each case merges `count` placed copies of one body (alternating
    // materials 0 and 2, two instances, where asked), with the recorded digest of the
    // result. The bodies cover what the merge's loops handle apart: LOD
    // lists, face colours and alphas, bones and labels with and without
    // keeping them, coincident and spread positions, flat and smooth
    // normals, coordinates past the 16-bit range, unnamed vertices (few
    // and many), part tags that reorder the parts, and distinct source ids.
    enum Body : uint8_t { STRIP, STRIP_WITH_LODS, COLOURED, ANIMATED, UNNAMED_FEW, UNNAMED_MANY, FLAT };
    struct Case {
        const char* name;
        Body body;
        uint32_t faces;
        int32_t count;
        bool alternate;
        bool smooth;
        bool keepAnimation;
        bool distinctIds;
        bool reorderTags;
        float spacing;
        uint64_t digest;
    };
    const Case cases[] = {
        {"strips sharing end points", STRIP, 60, 300, true, true, false, false, false, 600.0f, 0xbacae8b25d990eedull},
        {"strips with LODs", STRIP_WITH_LODS, 40, 20, false, true, false, true, false, 400.0f, 0x980e2b7b867ed79full},
        {"coloured strips, ids kept apart", COLOURED, 12, 30, true, false, false, true, false, 50.0f,
         0x7ce6a55dba446009ull},
        {"animated, maps kept", ANIMATED, 20, 6, false, true, true, true, false, 200.0f, 0xdb09373e8e145d03ull},
        {"animated, maps dropped", ANIMATED, 20, 6, false, true, false, false, false, 200.0f, 0xcdac2b9a6eb7d221ull},
        {"few unnamed vertices", UNNAMED_FEW, 40, 10, false, true, false, false, false, 400.0f, 0x1c71918a8a941388ull},
        {"many unnamed vertices", UNNAMED_MANY, 4, 10, false, true, false, false, false, 60.0f, 0x33196212b7d252full},
        {"flat faces among smooth ones", FLAT, 30, 12, true, true, false, false, false, 0.0f, 0x1d7d2f3942ab4b27ull},
        {"past the 16-bit range", STRIP, 30, 40, false, true, false, false, false, 2000.0f, 0xd7f84cf84f7296aull},
        {"tags reorder the parts", STRIP, 10, 16, false, true, false, true, true, 100.0f, 0x278c274852b07973ull},
        {"one position many times", STRIP, 8, 200, false, true, false, false, false, 0.0f, 0x19343f5661e71383ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryBodyDesc body = StripGeometryBody(c.faces);
        switch (c.body) {
            case STRIP:
                break;
            case STRIP_WITH_LODS:
                AddStripLod(body, c.faces / 2);
                AddStripLod(body, c.faces / 4);
                break;
            case COLOURED:
                for (uint32_t f = 0; f < c.faces; ++f) {
                    body.faceColours.push_back(static_cast<uint16_t>(f * 977));
                    body.faceAlphas.push_back(static_cast<uint8_t>(f * 31));
                }
                break;
            case ANIMATED:
                body = AnimatedBody(c.faces, 3, 5, 4);
                break;
            case UNNAMED_FEW:
            case UNNAMED_MANY: {
                // Vertices past the strip that no index names.
                const size_t extra = c.body == UNNAMED_FEW ? 1 : 6;
                for (size_t e = 0; e < extra; ++e) {
                    GeometryVertexDesc vertex;
                    vertex.position = {static_cast<int16_t>(-7 - int16_t(e)), 3, 5};
                    body.vertices.push_back(vertex);
                }
                break;
            }
            case FLAT:
                // Every third vertex's normal differs, so some triangles
                // carry one normal and others do not.
                for (size_t v = 0; v < body.vertices.size(); ++v) {
                    body.vertices[v].normal = {static_cast<int8_t>(v % 3 == 0 ? 90 : 0), 90,
                                               static_cast<int8_t>(v % 5 == 0 ? -40 : 0)};
                }
                break;
        }
        if (c.body != FLAT) {
            for (size_t v = 0; v < body.vertices.size(); ++v) {
                body.vertices[v].normal = {static_cast<int8_t>(v % 2 ? 90 : 0), 90, static_cast<int8_t>(v % 7)};
            }
        }
        std::vector<std::unique_ptr<Model>> sources;
        for (int32_t m = 0; m < c.count; ++m) {
            Model& source = *sources.emplace_back(std::make_unique<Model>());
            ModelPacketDesc desc;
            const uint8_t tag = c.reorderTags ? static_cast<uint8_t>((c.count - m) % 4) : 0;
            const uint16_t material = c.alternate ? static_cast<uint16_t>(m % 2 * 2) : 0;
            desc.geometry.push_back(GeometrySection(body, tag, static_cast<uint16_t>(material + 1)));
            const Bytes bytes = WriteModelPacket(desc);
            CheckedPacket packet(bytes.data(), bytes.size());
            ASSERT_EQ(source.Decode(packet), ModelDecodeStatus::OK);
            source.ApplyMaterials(m_owner.m_table);
            source.SetSmoothNormals(c.smooth);
            if (c.distinctIds) {
                source.SetModelID(uint32_t(100 + m), false);
            }
            source.StartTransform();
            source.Translate({float(m % 20) * c.spacing, float(m % 3) * 0.5f, float(m / 20) * c.spacing * 0.5f});
            source.EndTransform(true);
            source.CalculateBounds();
        }
        Model destination;
        m_helper.Begin(destination, c.keepAnimation);
        for (const auto& source : sources) {
            m_helper.AddModel(source.get(), m_manager, 0);
        }
        m_helper.Finish();
        const uint64_t digest = DigestOf(destination);
        EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest;
    }
}

} // namespace

} // namespace zun::graphics
