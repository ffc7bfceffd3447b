// The runtime model: construction, packet decoding and its refusals, Append,
// copies, the small setters and the edits, with packets from the test
// content's model-packet writer.

#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/BillboardBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/GroundHeightSource.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/ModelParticleSource.h"
#include "libs/graphics/kestrel7/model/tests/ModelTestAccess.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/model/ModelTransformCounter.h"
#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"
#include "libs/graphics/kestrel7/model/ModelWarnings.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/math/colour/ColourUtils.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/ModelPacketWriter.h"
#include "tests/support/WarningRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun::graphics {

namespace {

using testcontent::Bytes;
using testcontent::ModelPacketDesc;

// The model warnings, collected while it lives.
using ModelWarningRecorder = testsupport::WarningRecorder<g_modelWarnings>;

ModelDecodeStatus DecodeBytes(Model& model, const Bytes& bytes)
{
    CheckedPacket packet(bytes.data(), bytes.size());
    return model.Decode(packet);
}

ModelDecodeStatus DecodeDesc(Model& model, const ModelPacketDesc& desc)
{
    return DecodeBytes(model, testcontent::WriteModelPacket(desc));
}

TEST(ModelTest, DefaultModel)
{
    Model model;
    EXPECT_EQ(model.GetConstructedState(), ModelConstructedState::NONE);
    EXPECT_FALSE(model.GetAABB().IsValid());
    EXPECT_EQ(model.GetTransformID(), -1);
    EXPECT_EQ(model.GetModelID(), 0xFFFFFFFFu);
    EXPECT_EQ(model.GetFade(), -1.0f);
    EXPECT_EQ(model.GetObjectShadowAttenuation(), 1.0f);
    EXPECT_EQ(model.GetPointLightLevel(), -1);
    EXPECT_TRUE(model.IsEmptyModel());
    EXPECT_FALSE(model.TransformStarted());
    EXPECT_FALSE(model.IsTransformed());
    EXPECT_FALSE(model.HasAlphaFaces());
    EXPECT_FALSE(model.HasOpaqueFaces());
}

TEST(ModelDecodeTest, EmptyPacketGivesDataAndANewTransformID)
{
    Model model;
    const int32_t next = ModelTransformCounter::Peek();
    // The reserved byte may hold anything.
    const Bytes bytes{2, 3, 0xA5, 0, 0, 0, 0, 0};
    ASSERT_EQ(DecodeBytes(model, bytes), ModelDecodeStatus::OK);
    EXPECT_EQ(model.GetConstructedState(), ModelConstructedState::DATA);
    EXPECT_EQ(model.GetTransformID(), next);
    EXPECT_EQ(ModelTransformCounter::Peek(), next + 1);
    EXPECT_TRUE(model.IsEmptyModel());
    EXPECT_TRUE(model.GetParticleEffectors().empty());
}

TEST(ModelDecodeTest, SamplePacketFillsEveryList)
{
    Model model;
    ASSERT_EQ(DecodeDesc(model, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
    ASSERT_EQ(model.GetGeometryInstances().size(), 1u);
    ASSERT_EQ(model.GetBillboardInstances().size(), 1u);
    ASSERT_EQ(model.GetParticleEmitters().size(), 2u);
    ASSERT_EQ(model.GetParticleEffectors().size(), 2u);

    const GeometryBatchInstance& geometry = *model.GetGeometryInstances()[0];
    EXPECT_EQ(geometry.GetOwner(), &model);
    ASSERT_EQ(geometry.GetParts().size(), 1u);
    const BatchPartRecord& part = geometry.GetParts()[0];
    EXPECT_EQ(part.m_modelID, -1); // the model's id, not yet given
    EXPECT_EQ(part.m_partTag, 1);
    EXPECT_EQ(part.m_materialID, 2); // number 3 = index 2
    EXPECT_EQ(part.m_lightness, 64);
    EXPECT_EQ(part.m_vertexEnd, 6);
    for (const BatchPartRecord::IndexRange& range : part.m_lodRanges) {
        EXPECT_EQ(range.m_start, 0);
        EXPECT_EQ(range.m_end, 12); // LOD 0 of four faces, padded to every level
    }
    EXPECT_EQ(geometry.GetBatch().GetBoneCount(), 3); // none, 5 and 261

    const BillboardBatchInstance& billboard = *model.GetBillboardInstances()[0];
    ASSERT_EQ(billboard.GetParts().size(), 1u);
    const BatchPartRecord& billboardPart = billboard.GetParts()[0];
    EXPECT_EQ(billboardPart.m_partTag, 2);
    EXPECT_EQ(billboardPart.m_materialID, 3);
    EXPECT_EQ(billboardPart.m_secondMaterialID, 8);
    EXPECT_EQ(billboardPart.m_lodRanges[0].m_end, 12); // six indices per billboard
    EXPECT_EQ(billboardPart.m_lodRanges[1].m_end, 0);
    EXPECT_EQ(billboardPart.m_vertexEnd, 8); // four vertices per billboard

    const ModelParticleSource& emitter = *model.GetParticleEmitters()[0];
    EXPECT_TRUE(emitter.IsEmitter());
    EXPECT_EQ(emitter.GetSourceID(), 11u);
    EXPECT_EQ(emitter.GetModelID(), 0);
    EXPECT_EQ(emitter.GetPoint(0).m_label, -1); // 0xFFFF: no label
    EXPECT_EQ(emitter.GetPoint(1).m_label, 7);
    EXPECT_EQ(emitter.GetPoint(2).m_position, (Vector3{7, 8, 9}));

    const ModelParticleSource& effector = *model.GetParticleEffectors()[1];
    EXPECT_FALSE(effector.IsEmitter());
    EXPECT_EQ(effector.GetSourceID(), 22u);
    EXPECT_EQ(effector.GetPoint(0), effector.GetPoint(1));
    EXPECT_EQ(effector.GetPoint(0), effector.GetPoint(2));
    EXPECT_EQ(effector.GetPoint(0).m_position, (Vector3{10, 20, 30}));
    EXPECT_EQ(effector.GetPoint(0).m_label, 3);

    EXPECT_TRUE(model.HasAlphaFaces()); // it has a billboard
    EXPECT_TRUE(model.HasOpaqueFaces());
}

TEST(ModelDecodeTest, HiddenBatchAndMaterialZero)
{
    ModelPacketDesc desc;
    testcontent::GeometryBodyDesc hidden = testcontent::StripGeometryBody(2);
    hidden.hidden = true;
    desc.geometry.push_back(testcontent::GeometrySection(hidden, 0, 5));
    desc.geometry.push_back(testcontent::GeometrySection(testcontent::StripGeometryBody(1), 0, 0));
    Model model;
    ASSERT_EQ(DecodeDesc(model, desc), ModelDecodeStatus::OK);
    ASSERT_EQ(model.GetGeometryInstances().size(), 2u);
    const GeometryBatchInstance& hiddenInstance = *model.GetGeometryInstances()[0];
    EXPECT_TRUE(hiddenInstance.GetBatch().IsHidden());
    EXPECT_TRUE(hiddenInstance.GetParts().empty());
    EXPECT_NE(hiddenInstance.GetMaterialFlags() & GeometryBatchInstance::MATERIAL_NOT_DRAWN, 0u);
    const GeometryBatchInstance& shown = *model.GetGeometryInstances()[1];
    ASSERT_EQ(shown.GetParts().size(), 1u);
    EXPECT_EQ(shown.GetParts()[0].m_materialID, -1);
    EXPECT_EQ(shown.GetMaterialFlags() & GeometryBatchInstance::MATERIAL_NOT_DRAWN, 0u);
}

TEST(ModelMaterialsTest, InstancesTakeTheirFirstPartsRecordAndColours)
{
    // Section material fields are the id + 1: ids 4 and 5; the first batch
    // has face alphas and so blends in mode 2 whatever its record says.
    ModelPacketDesc desc;
    testcontent::GeometryBodyDesc alpha = testcontent::StripGeometryBody(2);
    alpha.faceAlphas.assign(alpha.lods[0].size() / 3, 128);
    desc.geometry.push_back(testcontent::GeometrySection(alpha, 0, 5));
    desc.geometry.push_back(testcontent::GeometrySection(testcontent::StripGeometryBody(2), 0, 6));
    Model model;
    ASSERT_EQ(DecodeDesc(model, desc), ModelDecodeStatus::OK);
    ASSERT_EQ(model.GetGeometryInstances().size(), 2u);
    ASSERT_EQ(model.GetGeometryInstances()[0]->GetParts().size(), 1u);
    ASSERT_EQ(model.GetGeometryInstances()[0]->GetParts()[0].m_materialID, 4);

    std::vector<MaterialSettings> records(6);
    records[4].m_valid = true;
    records[4].m_materialId = 4;
    records[4].m_blendMode = 1;
    records[4].m_alphaTestThreshold = 50;
    records[5].m_valid = true;
    records[5].m_materialId = 5;
    records[5].m_blendMode = 1;
    records[5].m_alphaTestThreshold = 60;
    records[5].m_colourAmount = 255;
    records[5].m_brightness = 40;
    MaterialSettingsTable table;
    table.m_pRecords = records.data();
    table.m_count = static_cast<uint32_t>(records.size());
    model.ApplyMaterials(table);
    EXPECT_EQ(model.GetConstructedState(), ModelConstructedState::DATA_AND_MAT);
    ASSERT_TRUE(model.GetGeometryInstances()[0]->GetBatch().HasFaceAlphas());
    EXPECT_EQ(model.GetGeometryInstances()[0]->GetBlendMode(), 2);
    EXPECT_EQ(model.GetGeometryInstances()[0]->GetAlphaTestThreshold(), 0);
    EXPECT_EQ(model.GetGeometryInstances()[1]->GetBlendMode(), 1);
    EXPECT_EQ(model.GetGeometryInstances()[1]->GetAlphaTestThreshold(), 60);
    EXPECT_EQ(model.GetMaterialIDs(), (vmk::vector<int32_t>{4, 5}));

    // A full colour amount and a brightness change the vertex colours the
    // decoder wrote; a material without them does not.
    const auto coloursOf = [&](size_t i) {
        std::vector<std::array<uint8_t, 3>> colours;
        for (const auto& vertex : model.GetGeometryInstances()[i]->GetBatch().GetVertices()) {
            colours.push_back({vertex.colour[0], vertex.colour[1], vertex.colour[2]});
        }
        return colours;
    };
    MaterialSettingsTable empty;
    model.ApplyMaterialColours(empty);
    const auto plain0 = coloursOf(0);
    const auto plain1 = coloursOf(1);
    model.ApplyMaterialColours(table);
    EXPECT_EQ(coloursOf(0), plain0);
    EXPECT_NE(coloursOf(1), plain1);
}

TEST(ModelMaterialsTest, ColourAmountsOfBothKinds)
{
    struct Case {
        bool ks7;
        uint8_t byteAmount;
        float fraction;
        int32_t expected;
    };
    const Case cases[] = {
        {false, 77, 0.0f, 77}, {true, 77, 0.4f, 153}, {true, 0, 0.0f, 255}, {true, 0, 1.0f, 0},
        {true, 0, -2.0f, 255}, {true, 0, 3.0f, 0},    {true, 0, NAN, 0},
    };
    for (const Case& c : cases) {
        MaterialSettings record;
        record.m_ks7 = c.ks7;
        record.m_colourAmount = c.byteAmount;
        record.m_ks7ColourAmount = c.fraction;
        EXPECT_EQ(GeometryBatchInstance::MaterialColourAmount(record), c.expected) << c.fraction;
    }
}

TEST(ModelDecodeTest, DecodingAgainReplacesTheLists)
{
    Model model;
    ASSERT_EQ(DecodeDesc(model, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
    const int32_t first = model.GetTransformID();
    ModelPacketDesc second;
    second.effectors.push_back({});
    ASSERT_EQ(DecodeDesc(model, second), ModelDecodeStatus::OK);
    EXPECT_TRUE(model.GetGeometryInstances().empty());
    EXPECT_TRUE(model.GetBillboardInstances().empty());
    EXPECT_TRUE(model.GetParticleEmitters().empty());
    EXPECT_EQ(model.GetParticleEffectors().size(), 1u);
    EXPECT_GT(model.GetTransformID(), first);
    // Effectors do not make a model non-empty.
    EXPECT_TRUE(model.IsEmptyModel());
}

TEST(ModelDecodeTest, VersionsOneToThree)
{
    for (uint8_t version = 1; version <= 3; ++version) {
        ModelPacketDesc desc = testcontent::SampleModelPacket();
        desc.version = version;
        Model model;
        EXPECT_EQ(DecodeDesc(model, desc), ModelDecodeStatus::OK) << int(version);
    }
}

TEST(ModelDecodeTest, FirstWarningsName)
{
    ModelWarningRecorder warnings;
    Model model;
    EXPECT_EQ(DecodeBytes(model, {2}), ModelDecodeStatus::TRUNCATED);
    EXPECT_EQ(DecodeBytes(model, {2, 4, 0, 0, 0, 0, 0, 0}), ModelDecodeStatus::BAD_VERSION);
    EXPECT_EQ(DecodeBytes(model, {7, 3, 0, 0, 0, 0, 0, 0}), ModelDecodeStatus::BAD_TYPE);
    ASSERT_EQ(ModelWarningRecorder::Messages().size(), 3u);
    EXPECT_NE(ModelWarningRecorder::Messages()[1].find("Unexpected model packetVersion field in ks7: 4"),
              std::string::npos);
    EXPECT_NE(ModelWarningRecorder::Messages()[2].find("Unexpected model type field in ks7: 7"), std::string::npos);
    EXPECT_EQ(model.GetConstructedState(), ModelConstructedState::NONE);
}

// Every broken packet is refused whole, with one warning, and the model
// keeps what it held: the same instances, sources, id and state.
TEST(ModelDecodeTest, EveryRefusalLeavesTheModelUntouched)
{
    const std::vector<testcontent::BrokenModelPacket> broken = testcontent::BrokenModelPackets();
    ASSERT_FALSE(broken.empty());
    for (const testcontent::BrokenModelPacket& packet : broken) {
        SCOPED_TRACE(packet.name);
        Model model;
        ASSERT_EQ(DecodeDesc(model, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
        const GeometryBatchInstance* geometry = model.GetGeometryInstances()[0].get();
        const BillboardBatchInstance* billboard = model.GetBillboardInstances()[0].get();
        const ModelParticleSource* emitter = model.GetParticleEmitters()[0].get();
        const int32_t transformID = model.GetTransformID();
        const int32_t next = ModelTransformCounter::Peek();

        ModelWarningRecorder warnings;
        EXPECT_NE(DecodeBytes(model, packet.bytes), ModelDecodeStatus::OK);
        EXPECT_EQ(ModelWarningRecorder::Messages().size(), 1u);
        ASSERT_EQ(model.GetGeometryInstances().size(), 1u);
        EXPECT_EQ(model.GetGeometryInstances()[0].get(), geometry);
        EXPECT_EQ(geometry->GetParts().size(), 1u);
        EXPECT_EQ(geometry->GetBatch().GetVertexCount(), 6u);
        ASSERT_EQ(model.GetBillboardInstances().size(), 1u);
        EXPECT_EQ(model.GetBillboardInstances()[0].get(), billboard);
        ASSERT_EQ(model.GetParticleEmitters().size(), 2u);
        EXPECT_EQ(model.GetParticleEmitters()[0].get(), emitter);
        EXPECT_EQ(model.GetParticleEffectors().size(), 2u);
        EXPECT_EQ(model.GetTransformID(), transformID);
        EXPECT_EQ(ModelTransformCounter::Peek(), next);
        EXPECT_EQ(model.GetConstructedState(), ModelConstructedState::DATA);
    }
}

TEST(ModelDecodeTest, RefusedFirstPacketLeavesAnEmptyModel)
{
    ModelWarningRecorder warnings;
    Model model;
    ModelPacketDesc desc = testcontent::SampleModelPacket();
    desc.effectorCount = 3;
    EXPECT_EQ(DecodeDesc(model, desc), ModelDecodeStatus::TRUNCATED);
    EXPECT_EQ(model.GetConstructedState(), ModelConstructedState::NONE);
    EXPECT_EQ(model.GetTransformID(), -1);
    EXPECT_TRUE(model.IsEmptyModel());
    EXPECT_TRUE(model.GetParticleEffectors().empty());
}

TEST(ModelTest, AppendMergesStatesAndMovesEverything)
{
    struct Case {
        ModelConstructedState target;
        ModelConstructedState source;
        ModelConstructedState expected;
    };
    const Case cases[] = {
        {ModelConstructedState::DATA, ModelConstructedState::NONE, ModelConstructedState::DATA},
        {ModelConstructedState::NONE, ModelConstructedState::DATA_AND_MAT, ModelConstructedState::DATA_AND_MAT},
        {ModelConstructedState::DATA_MAT_AND_ATLAS, ModelConstructedState::DATA, ModelConstructedState::DATA},
        {ModelConstructedState::DATA, ModelConstructedState::DATA_MAT_AND_ATLAS, ModelConstructedState::DATA},
    };
    for (const Case& c : cases) {
        Model target;
        Model source;
        ASSERT_EQ(DecodeDesc(source, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
        source.GetModelValues().push_back(42);
        source.StartTransform();
        source.EndTransform(false);
        source.CalculateBounds();
        ModelTestAccess::SetState(target, c.target);
        ModelTestAccess::SetState(source, c.source);
        const GeometryBatch* batch = &source.GetGeometryInstances()[0]->GetBatch();
        const ModelParticleSource* emitter = source.GetParticleEmitters()[0].get();

        target.StartTransform();
        target.Append(source);
        target.EndTransform(false);
        EXPECT_EQ(target.GetConstructedState(), c.expected);
        ASSERT_EQ(target.GetGeometryInstances().size(), 1u);
        EXPECT_EQ(&target.GetGeometryInstances()[0]->GetBatch(), batch);
        EXPECT_EQ(target.GetGeometryInstances()[0]->GetOwner(), &target);
        EXPECT_EQ(target.GetGeometryInstances()[0]->GetParts().size(), 1u);
        EXPECT_EQ(target.GetBillboardInstances().size(), 1u);
        EXPECT_EQ(target.GetBillboardInstances()[0]->GetOwner(), &target);
        ASSERT_EQ(target.GetParticleEmitters().size(), 2u);
        EXPECT_EQ(target.GetParticleEmitters()[0].get(), emitter);
        EXPECT_EQ(target.GetParticleEffectors().size(), 2u);
        EXPECT_EQ(target.GetModelValues(), vmk::vector<uint32_t>{42});
        EXPECT_TRUE(target.GetAABB().IsValid());
        EXPECT_TRUE(source.GetGeometryInstances().empty());
        EXPECT_TRUE(source.GetBillboardInstances().empty());
        EXPECT_TRUE(source.GetParticleEmitters().empty());
        EXPECT_TRUE(source.GetParticleEffectors().empty());
    }
}

TEST(ModelTest, SetModelIDLeavesMergedPartsAlone)
{
    Model target;
    Model other;
    ASSERT_EQ(DecodeDesc(target, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
    target.SetModelID(7, false);
    other.SetModelID(9, false);
    ASSERT_EQ(DecodeDesc(other, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
    target.StartTransform();
    target.Append(other);
    target.EndTransform(false);
    target.SetModelID(8, true);
    ASSERT_EQ(target.GetGeometryInstances().size(), 2u);
    EXPECT_EQ(target.GetGeometryInstances()[0]->GetParts()[0].m_modelID, 8);
    EXPECT_EQ(target.GetGeometryInstances()[1]->GetParts()[0].m_modelID, 9);
    EXPECT_EQ(target.GetBillboardInstances()[0]->GetParts()[0].m_modelID, 8);
    EXPECT_EQ(target.GetBillboardInstances()[1]->GetParts()[0].m_modelID, 9);
    EXPECT_EQ(target.GetModelID(), 8u);
    for (const Model::ParticleSourceHandle& emitter : target.GetParticleEmitters()) {
        EXPECT_EQ(emitter->GetModelID(), 8);
    }
}

TEST(ModelTest, FootprintIsTileAligned)
{
    struct Case {
        Vector3 position;
        int32_t sizeX;
        int32_t sizeZ;
        Vector4 expected;
    };
    const Case cases[] = {
        // floor(1000 - 256) = 744: tile 1, from 512 to 1023.
        {{1000, 0, 1000}, 1, 1, {512, 512, 1023, 1023}},
        {{1000, 0, 3000}, 2, 3, {0, 2048, 1023, 3583}},
        // Below the first tile the quotient is truncated toward zero.
        {{-100, 0, 256}, 1, 1, {0, 0, 511, 511}},
    };
    for (const Case& c : cases) {
        Model model;
        model.SetFootprint(c.position, c.sizeX, c.sizeZ);
        EXPECT_EQ(model.GetFootprint(), c.expected);
    }
}

TEST(ModelTest, InstanceFlagsReachEveryInstance)
{
    Model model;
    ASSERT_EQ(DecodeDesc(model, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
    EXPECT_FALSE(model.HasFlaggedInstances());
    model.SetInstancesFlag(true);
    EXPECT_TRUE(model.HasFlaggedInstances());
    EXPECT_NE(model.GetGeometryInstances()[0]->GetDrawFlags() & GeometryBatchInstance::DRAW_INSTANCES, 0u);
    EXPECT_NE(model.GetBillboardInstances()[0]->GetDrawFlags() & BillboardBatchInstance::DRAW_INSTANCES, 0u);
    model.SetInstancesFlag(false);
    EXPECT_FALSE(model.HasFlaggedInstances());
    model.SetPointLightVertexData(true);
    EXPECT_NE(model.GetGeometryInstances()[0]->GetMaterialFlags() &
                  GeometryBatchInstance::MATERIAL_POINT_LIGHT_VERTEX_DATA,
              0u);
    model.SetSmoothNormals(true);
    EXPECT_TRUE(model.GetGeometryInstances()[0]->GetBatch().HasSmoothNormals());
    model.DetachAnimation();
    EXPECT_EQ(model.GetGeometryInstances()[0]->GetAnimationState(), nullptr);
}

// Broken calling orders of our own code stop the program.
TEST(ModelDeathTest, BrokenCallingOrdersStop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Model model;
            model.Translate({1, 0, 0});
        },
        "m_transformStarted");
    EXPECT_DEATH(
        {
            Model model;
            model.StartTransform();
            model.StartTransform();
        },
        "!m_transformStarted");
    EXPECT_DEATH(
        {
            Model model;
            model.Upload();
        },
        "DATA_MAT_AND_ATLAS");
    EXPECT_DEATH(
        {
            Model model;
            model.UploadBatches();
            model.UploadBatches();
        },
        "Already uploaded");
}

TEST(ModelTest, VisibilityListKeepsIDsSorted)
{
    ModelVisibilityList list;
    list.Set(9, true);
    list.Set(-1, false);
    list.Set(4, true);
    list.Set(9, false);
    ASSERT_EQ(list.GetEntries().size(), 3u);
    EXPECT_EQ(list.GetEntries()[0].modelID, -1);
    EXPECT_EQ(list.GetEntries()[2].modelID, 9);
    EXPECT_TRUE(list.IsHidden(4));
    EXPECT_FALSE(list.IsHidden(9));
    EXPECT_FALSE(list.IsHidden(5));
}

TEST(ModelTest, DeepCopyOwnsItsBatchesAndSources)
{
    Model source;
    ASSERT_EQ(DecodeDesc(source, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
    source.SetModelID(5, true);
    source.GetModelValues().push_back(3);
    source.SetTint({1, 0, 0, 1}, 0.5f);
    Model copy(source, ModelCopyMode::DEEP_COPY);
    EXPECT_EQ(copy.GetConstructedState(), ModelConstructedState::DATA);
    EXPECT_EQ(copy.GetTransformID(), source.GetTransformID());
    EXPECT_EQ(copy.GetModelID(), 5u);
    EXPECT_EQ(copy.GetModelValues(), source.GetModelValues());
    EXPECT_EQ(copy.GetTintAmount(), 0.0f); // tints are not copied
    ASSERT_EQ(copy.GetGeometryInstances().size(), 1u);
    EXPECT_NE(&copy.GetGeometryInstances()[0]->GetBatch(), &source.GetGeometryInstances()[0]->GetBatch());
    EXPECT_EQ(copy.GetGeometryInstances()[0]->GetBatch().GetVertexCount(), 6u);
    EXPECT_EQ(copy.GetGeometryInstances()[0]->GetOwner(), &copy);
    EXPECT_NE(&copy.GetBillboardInstances()[0]->GetBatch(), &source.GetBillboardInstances()[0]->GetBatch());
    ASSERT_EQ(copy.GetParticleEmitters().size(), 2u);
    EXPECT_NE(copy.GetParticleEmitters()[0].get(), source.GetParticleEmitters()[0].get());
    EXPECT_EQ(copy.GetParticleEmitters()[0]->GetPoints(), source.GetParticleEmitters()[0]->GetPoints());
    EXPECT_EQ(copy.GetParticleEmitters()[0]->GetModelID(), 5);

    Model shared(source, ModelCopyMode::SHARE_BATCHES);
    EXPECT_EQ(&shared.GetGeometryInstances()[0]->GetBatch(), &source.GetGeometryInstances()[0]->GetBatch());
    EXPECT_EQ(shared.GetParticleEmitters()[0].get(), source.GetParticleEmitters()[0].get());
}

// The geometry arrays of one packet come from one block sized up front, so
// more sections cost no more heap calls for their arrays; the block lives
// as long as any batch that uses it, and arrays that grow later or are
// copied move to the heap.
TEST(ModelDecodeTest, BatchArraysShareOneBlockThatLivesWithTheBatches)
{
    const auto packetOf = [](size_t sections) {
        testcontent::GeometryBodyDesc body = testcontent::StripGeometryBody(40);
        AddStripLod(body, 20);
        body.boneIds = true;
        body.faceColours.assign(40, 7);
        body.faceLabels.assign(40, 0xFFFF);
        for (size_t v = 0; v < body.vertices.size(); ++v) {
            body.vertices[v].boneId = static_cast<uint16_t>(v % 9);
        }
        for (size_t f = 0; f < 40; f += 3) {
            body.faceLabels[f] = static_cast<uint16_t>(f % 5);
        }
        ModelPacketDesc desc;
        desc.geometry.assign(sections, testcontent::GeometrySection(body));
        return testcontent::WriteModelPacket(desc);
    };
    // The fewest over a few decodes: a pool that refills its block during
    // one decode adds a call that is not the decode's own.
    const auto heapCallsPerDecode = [](const Bytes& bytes) {
        int64_t fewest = INT64_MAX;
        for (int round = 0; round < 3; ++round) {
            Model model;
            fewest = std::min(fewest, testing_support::CountHeapAllocations(
                                          [&] { EXPECT_EQ(DecodeBytes(model, bytes), ModelDecodeStatus::OK); }));
        }
        return fewest;
    };
    const Bytes one = packetOf(1);
    const Bytes nine = packetOf(9);
    heapCallsPerDecode(nine); // the pools are made on first use
    // Each instance still reserves its one part record.
    EXPECT_LE(heapCallsPerDecode(nine) - heapCallsPerDecode(one), 8);

    std::optional<Model> shared;
    {
        Model source;
        ASSERT_EQ(DecodeBytes(source, nine), ModelDecodeStatus::OK);
        shared.emplace(source, ModelCopyMode::SHARE_BATCHES);
    }
    // The source is gone; its batches and their block live on in the copy.
    ASSERT_EQ(shared->GetGeometryInstances().size(), 9u);
    const GeometryBatch& batch = shared->GetGeometryInstances()[8]->GetBatch();
    ASSERT_EQ(batch.GetBoneVertexLists().size(), 9u);
    EXPECT_EQ(batch.GetBoneVertexLists()[8].vertices.size(), 4u);
    EXPECT_EQ(batch.GetIndices(4).size(), 60u);
    EXPECT_EQ(batch.GetPositions()[41].bone, 6);

    // Appending grows the arrays past their block; a deep copy and a second
    // decode without a block leave the block's memory behind.
    GeometryBatch grown(batch);
    GeometryBatch& first = shared->GetGeometryInstances()[0]->GetBatch();
    ASSERT_TRUE(first.Append(batch, true));
    EXPECT_EQ(first.GetVertexCount(), 84u);
    EXPECT_EQ(first.GetIndices(0)[120], 42);
    const Bytes body = testcontent::WriteGeometryBody(testcontent::StripGeometryBody(3));
    CheckedPacket packet(body.data(), body.size());
    ASSERT_EQ(first.Decode(packet, 0), GeometryBatch::DecodeStatus::OK);
    EXPECT_EQ(first.GetVertexCount(), 5u);
    EXPECT_EQ(grown.GetVertexCount(), 42u);
    EXPECT_EQ(grown.GetBoneVertexLists()[8].vertices[3], 35);
}

TEST(ModelEditTest, EndTransformMarksBatchesAndTakesANewID)
{
    Model model;
    ASSERT_EQ(DecodeDesc(model, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
    EXPECT_FALSE(model.IsTransformed());
    const int32_t decoded = model.GetTransformID();
    model.StartTransform();
    EXPECT_TRUE(model.TransformStarted());
    // A scale by one still marks every batch.
    model.Scale({1, 1, 1});
    EXPECT_TRUE(model.GetGeometryInstances()[0]->GetBatch().IsDirty());
    EXPECT_TRUE(model.GetBillboardInstances()[0]->GetBatch().IsTransformed());
    model.EndTransform(false);
    EXPECT_FALSE(model.IsTransformed());
    EXPECT_GT(model.GetTransformID(), decoded);
    model.StartTransform();
    model.EndTransform(true);
    EXPECT_TRUE(model.IsTransformed());
}

TEST(ModelEditTest, BoundsFollowTranslateAndRecompute)
{
    Model model;
    ASSERT_EQ(DecodeDesc(model, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
    model.StartTransform();
    // An empty box stays empty.
    model.Translate({1, 2, 3});
    EXPECT_FALSE(model.GetAABB().IsValid());
    model.CalculateBounds();
    const AABB before = model.GetAABB();
    ASSERT_TRUE(before.IsValid());
    model.Translate({10, 0, -5});
    const AABB moved = model.GetAABB();
    model.CalculateBounds();
    EXPECT_EQ(model.GetAABB().GetMin(), moved.GetMin());
    EXPECT_EQ(model.GetAABB().GetMax(), moved.GetMax());
    EXPECT_EQ(moved.GetMin(), before.GetMin() + Vector3(10, 0, -5));
    model.EndTransform(false);
}

TEST(ModelEditTest, BoundsOfOneEffectorAreOnePoint)
{
    ModelPacketDesc desc;
    desc.effectors.push_back({.id = 1, .point = {4, 5, 6, 0xFFFF}});
    Model model;
    ASSERT_EQ(DecodeDesc(model, desc), ModelDecodeStatus::OK);
    model.CalculateBounds();
    EXPECT_EQ(model.GetAABB().GetMin(), (Vector3{4, 5, 6}));
    EXPECT_EQ(model.GetAABB().GetMax(), (Vector3{4, 5, 6}));
}

TEST(ModelEditTest, RetextureAndMirror)
{
    Model model;
    ASSERT_EQ(DecodeDesc(model, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
    model.StartTransform();
    model.Retexture(2, 0xFFFF);  // geometry material 2 -> none
    model.Retexture(0xFFFF, 6);  // and none -> 6
    model.Retexture(3, 4);       // billboard first material
    EXPECT_EQ(model.GetGeometryInstances()[0]->GetParts()[0].m_materialID, 6);
    EXPECT_EQ(model.GetBillboardInstances()[0]->GetParts()[0].m_materialID, 4);
    model.MirrorZ();
    EXPECT_EQ(model.GetParticleEmitters()[0]->GetPoint(0).m_position, (Vector3{1, 2, -3}));
    EXPECT_EQ(model.GetParticleEffectors()[0]->GetPoint(2).m_position, (Vector3{-1, -2, 3}));
    EXPECT_EQ(model.GetBillboardInstances()[0]->GetBatch().GetVertexData()[0].m_z, -7.0f);
    model.MirrorZ();
    EXPECT_EQ(model.GetBillboardInstances()[0]->GetBatch().GetVertexData()[0].m_z, 7.0f);
    model.EndTransform(false);
}

TEST(ModelEditTest, BoneCentresAverageTheVerticesOfEachBone)
{
    Model model;
    ASSERT_EQ(DecodeDesc(model, testcontent::SampleModelPacket()), ModelDecodeStatus::OK);
    model.CalculateBoneCentres();
    // The strip's even vertices (x = 0, 20, 40) have bone 5, the odd ones
    // (x = 10, 30, 50; y = 10) bone 261.
    ASSERT_EQ(model.GetBoneCentres().size(), 262u);
    const Model::BoneCentre& five = model.GetBoneCentres()[5];
    EXPECT_EQ(five.count, 3);
    EXPECT_FLOAT_EQ(five.x, 20.0f);
    EXPECT_FLOAT_EQ(five.y, 0.0f);
    const Model::BoneCentre& other = model.GetBoneCentres()[261];
    EXPECT_EQ(other.count, 3);
    EXPECT_FLOAT_EQ(other.x, 30.0f);
    EXPECT_FLOAT_EQ(other.y, 10.0f);
    EXPECT_EQ(model.GetBoneCentres()[6].count, 0);

    // Batches of one bone each leave the centres as they were.
    Model plain;
    ModelPacketDesc desc;
    desc.geometry.push_back(testcontent::GeometrySection(testcontent::StripGeometryBody(2)));
    ASSERT_EQ(DecodeDesc(plain, desc), ModelDecodeStatus::OK);
    plain.CalculateBoneCentres();
    EXPECT_TRUE(plain.GetBoneCentres().empty());
    plain.StartTransform();
    plain.Append(model);
    plain.EndTransform(false);
    plain.CalculateBoneCentres();
    ASSERT_EQ(plain.GetBoneCentres().size(), 262u);
    EXPECT_EQ(plain.GetBoneCentres()[261].count, 3);
}

TEST(ModelEditTest, BoneCentresOfAHighBoneIdSurviveADeepCopy)
{
    // Bones 5 and 60000: the table reaches id 60000, and every id between
    // holds a zero record, in the model and in its deep copy.
    ModelPacketDesc desc;
    testcontent::GeometryBodyDesc strip = testcontent::StripGeometryBody(4);
    strip.boneIds = true;
    for (size_t i = 0; i < strip.vertices.size(); ++i) {
        strip.vertices[i].boneId = static_cast<uint16_t>(i % 2 == 0 ? 5 : 60000);
    }
    desc.geometry.push_back(testcontent::GeometrySection(strip, 1, 3));
    Model model;
    ASSERT_EQ(DecodeDesc(model, desc), ModelDecodeStatus::OK);
    model.CalculateBoneCentres();
    const Model copy(model, ModelCopyMode::DEEP_COPY);
    for (const Model* pModel : {static_cast<const Model*>(&model), &copy}) {
        const std::span<const Model::BoneCentre> centres = pModel->GetBoneCentres();
        ASSERT_EQ(centres.size(), 60001u);
        EXPECT_EQ(centres[5].count, 3);
        EXPECT_FLOAT_EQ(centres[5].x, 20.0f);
        EXPECT_EQ(centres[60000].count, 3);
        EXPECT_FLOAT_EQ(centres[60000].x, 30.0f);
        EXPECT_FLOAT_EQ(centres[60000].y, 10.0f);
        for (const uint32_t id : {0u, 4u, 6u, 261u, 59999u}) {
            EXPECT_EQ(centres[id].count, 0) << id;
            EXPECT_EQ(centres[id].x, 0.0f) << id;
            EXPECT_EQ(centres[id].y, 0.0f) << id;
            EXPECT_EQ(centres[id].z, 0.0f) << id;
        }
    }
    EXPECT_NE(copy.GetBoneCentres().data(), model.GetBoneCentres().data());
}

TEST(ModelEditTest, LightnessAndBlendReachEveryColour)
{
    ModelPacketDesc desc;
    testcontent::GeometryBodyDesc strip = testcontent::StripGeometryBody(2);
    // Lightness 100 and a face without colour.
    strip.faceColours = {static_cast<uint16_t>((5 << 10) | (3 << 7) | 100), 0xFFFF};
    desc.geometry.push_back(testcontent::GeometrySection(strip));
    testcontent::BillboardBodyDesc billboards;
    billboards.billboards.push_back(testcontent::BillboardDesc{.colour = 80});
    desc.billboards.push_back(testcontent::BillboardSection(billboards));
    Model model;
    ASSERT_EQ(DecodeDesc(model, desc), ModelDecodeStatus::OK);
    model.StartTransform();
    model.ScaleLightness(64);
    const GeometryBatch& batch = model.GetGeometryInstances()[0]->GetBatch();
    EXPECT_EQ(batch.GetFaceColours()[0], ColourUtils::ScaleLightness((5 << 10) | (3 << 7) | 100, 64));
    EXPECT_EQ(batch.GetFaceColours()[0] & 0x7F, 50);
    EXPECT_EQ(batch.GetFaceColours()[1], 0xFFFF);
    EXPECT_EQ(model.GetBillboardInstances()[0]->GetBatch().GetBillboardColours()[0], 40);
    EXPECT_EQ(model.GetGeometryInstances()[0]->GetParts()[0].m_lightness, 64);
    const uint16_t before = batch.GetFaceColours()[0];
    model.BlendHSL(-1, -1, 127, 128);
    EXPECT_EQ(batch.GetFaceColours()[0], ColourUtils::BlendHSL(before, -1, -1, 127, 128));
    EXPECT_EQ(batch.GetFaceColours()[1], 0xFFFF);
    model.EndTransform(false);
}

// A ground whose height is 7 under every point for contour type 1, and the
// point's own height toward zero otherwise.
class StepGround final : public GroundHeightSource {
public:
    int32_t ContourHeight(int32_t contourType, int32_t /*contourParameter*/, const ContourContext& context,
                          const Vector3& point) const override
    {
        m_lastContext = context;
        ++m_calls;
        return contourType == 1 ? 7 : static_cast<int32_t>(point.y);
    }

    mutable ContourContext m_lastContext;
    mutable int32_t m_calls = 0;
};

TEST(ModelEditTest, FitToGroundSetsEveryHeight)
{
    ModelPacketDesc desc = testcontent::SampleModelPacket();
    desc.emitters[0].points[1].y = 5.75f;
    Model model;
    ASSERT_EQ(DecodeDesc(model, desc), ModelDecodeStatus::OK);
    model.CalculateBounds();
    model.StartTransform();
    model.EndTransform(false);
    model.StartTransform();
    StepGround ground;
    // Types other than the fitted ones keep heights, toward zero.
    model.FitToGround(0, 0, 512, 512, 1, ground, 3);
    EXPECT_EQ(model.GetParticleEmitters()[0]->GetPoint(1).m_position.y, 5.0f);
    EXPECT_TRUE(model.GetGeometryInstances()[0]->GetBatch().IsDirty());
    EXPECT_TRUE(model.GetBillboardInstances()[0]->GetBatch().IsTransformed());
    EXPECT_EQ(ground.m_lastContext.rotation, 1);
    EXPECT_EQ(ground.m_lastContext.baseHeight, 3);
    EXPECT_EQ(ground.m_lastContext.top, static_cast<int32_t>(model.GetAABB().GetMax().y));

    model.FitToGround(1, 0, 512, 512, 0, ground, 0);
    for (const GeometryBatch::PositionRecord& position :
         model.GetGeometryInstances()[0]->GetBatch().GetPositions()) {
        EXPECT_EQ(position.y, 7.0f);
    }
    for (const BillboardVertex& vertex : model.GetBillboardInstances()[0]->GetBatch().GetVertexData()) {
        EXPECT_EQ(vertex.m_y, 7.0f);
    }
    for (const ModelParticleSource::Point& point : model.GetParticleEmitters()[0]->GetPoints()) {
        EXPECT_EQ(point.m_position.y, 7.0f);
    }
    // An effector fits its counted point.
    EXPECT_EQ(model.GetParticleEffectors()[1]->GetPoint(0).m_position.y, 7.0f);
    model.EndTransform(true);
}

TEST(ModelEditTest, FitToGroundOfAnEmptyModelDoesNothing)
{
    Model model;
    StepGround ground;
    model.StartTransform();
    model.FitToGround(1, 0, 512, 512, 0, ground, 0);
    EXPECT_EQ(ground.m_calls, 0);
    model.EndTransform(false);
}

// Upload and copies of an uploaded model on the headless driver; a GL
// error fails the test.
TEST(ModelUploadTest, UploadAndCopiesOfAnUploadedModel)
{
    render_testing::RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    const RenderStateCaches caches(8, 8, 8);
    fixture.Context().Lock();
    struct Unlock {
        RenderContext& context;
        ~Unlock() { context.Unlock(); }
    } unlock{fixture.Context()};
    ModelPacketDesc desc = testcontent::SampleModelPacket();
    testcontent::GeometryBodyDesc hidden = testcontent::StripGeometryBody(2);
    hidden.hidden = true;
    desc.geometry.push_back(testcontent::GeometrySection(hidden));
    Model model;
    ASSERT_EQ(DecodeDesc(model, desc), ModelDecodeStatus::OK);
    ModelTestAccess::SetState(model, ModelConstructedState::DATA_MAT_AND_ATLAS);
    model.PackVertexData();
    model.Upload();
    EXPECT_EQ(model.GetConstructedState(), ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED);
    EXPECT_TRUE(model.IsUploaded());
    GeometryBatch& geometry = model.GetGeometryInstances()[0]->GetBatch();
    ASSERT_TRUE(geometry.GetPositionVertexBuffer().IsCreated());
    ASSERT_TRUE(geometry.GetAttributeVertexBuffer().IsCreated());
    EXPECT_EQ(geometry.GetPositionVertexBuffer().GetSizeInBytes(), 6u * GeometryBatch::POSITION_STRIDE);
    EXPECT_EQ(geometry.GetAttributeVertexBuffer().GetSizeInBytes(), 6u * GeometryBatch::VERTEX_STRIDE);
    // The hidden batch gave its data up without GPU buffers.
    GeometryBatch& hiddenBatch = model.GetGeometryInstances()[1]->GetBatch();
    EXPECT_FALSE(hiddenBatch.GetPositionVertexBuffer().IsCreated());
    EXPECT_EQ(hiddenBatch.GetVertexCount(), 0u);
    const BillboardBatchInstance& billboard = *model.GetBillboardInstances()[0];
    ASSERT_TRUE(billboard.GetBatch().GetVertexBuffer().IsCreated());
    EXPECT_EQ(billboard.IsLowPrecision(), billboard.GetBatch().IsLowPrecision());
    EXPECT_NE(billboard.GetViewMask() & (1u << 4), 0u);
    // The visible geometry instance has its slots set up (skinned when its
    // batch has bones besides 0), so views of its passes queue it; the
    // hidden one is left alone.
    const GeometryBatchInstance& visible = *model.GetGeometryInstances()[0];
    EXPECT_EQ(visible.GetViewMask(), 0x33Du);
    EXPECT_EQ(visible.GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetRequestedDefines().Test(
                  EffectDefine::ANIMATION_VERTEX),
              geometry.GetBoneCount() > 1);
    EXPECT_EQ(model.GetGeometryInstances()[1]->GetViewMask(), 0u);
    const uint32_t positionBuffer = geometry.GetPositionVertexBuffer().GetNativeBuffer();

    // Shared batches: the copy is prepared, not uploaded again, and draws
    // from the same buffers.
    Model shared(model, ModelCopyMode::SHARE_BATCHES);
    EXPECT_EQ(shared.GetConstructedState(), ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED);
    EXPECT_FALSE(shared.IsUploaded());
    EXPECT_EQ(&shared.GetGeometryInstances()[0]->GetBatch(), &geometry);
    EXPECT_EQ(shared.GetGeometryInstances()[0]->GetBatch().GetPositionVertexBuffer().GetNativeBuffer(),
              positionBuffer);
    EXPECT_NE(shared.GetBillboardInstances()[0]->GetViewMask() & (1u << 4), 0u);
    EXPECT_EQ(shared.GetGeometryInstances()[0]->GetViewMask(), 0x33Du);

    // A deep copy uploads billboard batches of its own; uploaded geometry
    // batches no longer hold their vertex records, so it shares them.
    Model deep(model, ModelCopyMode::DEEP_COPY);
    EXPECT_TRUE(deep.IsUploaded());
    EXPECT_EQ(&deep.GetGeometryInstances()[0]->GetBatch(), &geometry);
    EXPECT_NE(&deep.GetGeometryInstances()[1]->GetBatch(), &hiddenBatch);
    BillboardBatch& deepBillboard = deep.GetBillboardInstances()[0]->GetBatch();
    EXPECT_NE(&deepBillboard, &billboard.GetBatch());
    ASSERT_TRUE(deepBillboard.GetVertexBuffer().IsCreated());
    EXPECT_NE(deepBillboard.GetVertexBuffer().GetNativeBuffer(), billboard.GetBatch().GetVertexBuffer().GetNativeBuffer());
}

} // namespace

} // namespace zun::graphics
