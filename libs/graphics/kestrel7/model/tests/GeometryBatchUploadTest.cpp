// Geometry batches on the headless driver: packing, LOD trimming and upload
// into 16-bit index buffers and the two vertex streams (strides 8 and 24),
// read back from the GL buffers; release of every GPU object. Any GL error
// fails the test.

#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "tests/support/content/GeometryBodyWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::render_testing;
using namespace zun::testcontent;

class GeometryBatchUploadTest : public ::testing::Test {
protected:
    // One device for the suite: a context on the headless driver costs far
    // more than the cases that use it. Each case locks it and leaves it
    // unlocked.
    static void SetUpTestSuite() { s_fixture = std::make_unique<RenderFixture>(); }
    static void TearDownTestSuite() { s_fixture.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_fixture.Context().Lock();
    }
    void TearDown() override { m_fixture.Context().Unlock(); }

    template <class Buffer>
    static std::vector<uint8_t> ReadBack(Buffer& buffer)
    {
        const uint32_t size = buffer.GetSizeInBytes();
        const MappedBuffer mapping = buffer.Map(LOCK_TYPE_READ, 0, size);
        EXPECT_NE(mapping.m_pData, nullptr);
        std::vector<uint8_t> bytes(size);
        if (mapping.m_pData != nullptr) {
            memcpy(bytes.data(), mapping.m_pData, size);
        }
        EXPECT_TRUE(buffer.Unmap());
        return bytes;
    }

    static void Decode(GeometryBatch& batch, const GeometryBodyDesc& desc)
    {
        const Bytes bytes = WriteGeometryBody(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        ASSERT_EQ(batch.Decode(packet, GeometryBodyFlags(desc)), GeometryBatch::DecodeStatus::OK);
    }

    static inline std::unique_ptr<RenderFixture> s_fixture;
    RenderFixture& m_fixture = *s_fixture;
};

TEST_F(GeometryBatchUploadTest, TheDeclarationHasStridesEightAndTwentyFour)
{
    const VertexDeclaration& declaration = GeometryBatch::GetVertexDeclaration();
    EXPECT_EQ(&declaration, &GeometryBatch::GetVertexDeclaration());
    EXPECT_EQ(declaration.GetNumStreams(), 2u);
    EXPECT_EQ(declaration.GetVertexStride(0), 8u);
    EXPECT_EQ(declaration.GetVertexStride(1), 24u);
    ASSERT_EQ(declaration.GetNumElements(), 7u);
    const uint32_t expectedOffsets[] = {0, 0, 4, 8, 12, 16, 20};
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(declaration.GetOffset(i), expectedOffsets[i]) << declaration.GetElement(i).m_Name;
    }
    EXPECT_STREQ(declaration.GetElement(0).m_Name, "aVertexPosition_BoneLabel");
    EXPECT_STREQ(declaration.GetElement(6).m_Name, "aMaterialSettingsSlotXY_TilePositionXZ");
}

TEST_F(GeometryBatchUploadTest, AnUploadHoldsTheBatchInGPUBuffers)
{
    RenderDevice& device = *m_fixture.m_device;
    const uint64_t memoryBefore = device.GetTotalGPUMemory();

    // LOD 1 saves enough; its padded copies in LODs 2 to 4 do not.
    GeometryBodyDesc desc = StripGeometryBody(300, {-40, 3, 9});
    AddStripLod(desc, 100);
    desc.boneIds = true;
    desc.vertices[7].boneId = 77;
    desc.faceLabels.assign(300, 0xFFFF);
    desc.faceLabels[0] = 12;
    for (size_t v = 0; v < desc.vertices.size(); ++v) {
        desc.vertices[v].normal = {static_cast<int8_t>(v % 100), -5, 6};
        desc.vertices[v].tangent = {7, 8, 9, static_cast<int8_t>(v % 2 ? 127 : -128)};
    }
    GeometryBatch batch;
    Decode(batch, desc);
    batch.ApplyColours(0, 900, 0, 0, 0);
    batch.CreateSecondaryVertexBuffers();
    batch.ConstructFinishAndUpload();

    const uint32_t vertexCount = 302;
    EXPECT_EQ(batch.GetNumLods(), 2);
    EXPECT_EQ(batch.GetIndexCount(0), 900u);
    EXPECT_EQ(batch.GetIndexCount(1), 300u);
    EXPECT_EQ(batch.GetIndices(0).size(), 900u) << "LOD 0 stays on the CPU";
    EXPECT_TRUE(batch.GetIndices(1).empty());
    EXPECT_TRUE(batch.GetVertices().empty());
    EXPECT_EQ(batch.GetVertexCount(), vertexCount);
    EXPECT_EQ(device.GetTotalGPUMemory(), memoryBefore + (900 + 300) * 2 + vertexCount * (8 + 24));

    for (int32_t lod = 0; lod < 2; ++lod) {
        IndexBuffer& indices = batch.GetIndexBuffer(lod);
        EXPECT_EQ(indices.GetFormat(), static_cast<int32_t>(INDEX_TYPE_U16));
        const std::vector<uint8_t> bytes = ReadBack(indices);
        std::vector<uint8_t> expected;
        for (const uint16_t index : desc.lods[lod]) {
            expected.push_back(static_cast<uint8_t>(index & 0xFF));
            expected.push_back(static_cast<uint8_t>(index >> 8));
        }
        EXPECT_EQ(bytes, expected) << "LOD " << lod;
    }

    // Stream 0: x, y, z as int16, bone, label.
    const std::vector<uint8_t> positions = ReadBack(batch.GetPositionVertexBuffer());
    ASSERT_EQ(positions.size(), vertexCount * 8u);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        int16_t xyz[3];
        memcpy(xyz, &positions[v * 8], sizeof(xyz));
        EXPECT_EQ(xyz[0], desc.vertices[v].position[0]);
        EXPECT_EQ(xyz[1], desc.vertices[v].position[1]);
        EXPECT_EQ(xyz[2], desc.vertices[v].position[2]);
        EXPECT_EQ(positions[v * 8 + 6], v == 7 ? 1 : 0) << "bone of " << v;
        EXPECT_EQ(positions[v * 8 + 7], v <= 2 ? 1 : 0) << "label of " << v;
    }

    // Stream 1: the 24-byte records.
    const std::vector<uint8_t> records = ReadBack(batch.GetAttributeVertexBuffer());
    ASSERT_EQ(records.size(), vertexCount * 24u);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint8_t* record = &records[v * 24];
        const auto& source = desc.vertices[v];
        EXPECT_EQ(record[0] | (record[1] << 8), source.uv[0]);
        EXPECT_EQ(record[2] | (record[3] << 8), source.uv[1]);
        EXPECT_EQ(static_cast<int8_t>(record[4]), source.normal[0]);
        EXPECT_EQ(static_cast<int8_t>(record[5]), -5);
        EXPECT_EQ(static_cast<int8_t>(record[11]), source.tangent[3]);
        EXPECT_EQ(record[15], 255) << "face alpha";
    }

    // One input-assembler state per kept LOD, over both streams.
    std::array<InputAssemblerState*, 2> states{};
    for (int32_t lod = 0; lod < 2; ++lod) {
        InputAssemblerState* state = batch.GetInputAssemblerState(lod);
        ASSERT_NE(state, nullptr);
        states[size_t(lod)] = state;
        EXPECT_EQ(state->GetVertexDeclaration(), &GeometryBatch::GetVertexDeclaration());
        EXPECT_EQ(state->GetVertexBuffer(0), &batch.GetPositionVertexBuffer());
        EXPECT_EQ(state->GetVertexBuffer(1), &batch.GetAttributeVertexBuffer());
        EXPECT_EQ(state->GetIndexBuffer(), &batch.GetIndexBuffer(lod));
        EXPECT_TRUE(state->Prepare());
        EXPECT_TRUE(state->IsValid());
    }
    EXPECT_EQ(batch.GetInputAssemblerState(2), nullptr);

    batch.ReleaseGPUResources();
    EXPECT_EQ(batch.GetInputAssemblerState(0), nullptr);
    // Every uploaded LOD's state lets go of the destroyed buffers.
    for (const InputAssemblerState* state : states) {
        EXPECT_EQ(state->GetVertexDeclaration(), nullptr);
        EXPECT_EQ(state->GetVertexBuffer(0), nullptr);
        EXPECT_EQ(state->GetVertexBuffer(1), nullptr);
        EXPECT_EQ(state->GetIndexBuffer(), nullptr);
    }
    EXPECT_FALSE(batch.GetPositionVertexBuffer().IsCreated());
    EXPECT_FALSE(batch.GetIndexBuffer(1).IsCreated());
    EXPECT_EQ(device.GetTotalGPUMemory(), memoryBefore);
}

TEST_F(GeometryBatchUploadTest, AScaledBatchUploadsItsPackedPositions)
{
    GeometryBodyDesc desc = StripGeometryBody(2, {10000, 0, 0});
    GeometryBatch batch;
    Decode(batch, desc);
    Matrix4x4 scale = Matrix4x4::Identity();
    scale.m[0][0] = 4.0f;
    batch.TransformByMatrix(scale);
    batch.CreateSecondaryVertexBuffers();
    batch.ConstructFinishAndUpload();
    EXPECT_EQ(batch.GetNumLods(), 1);
    const std::vector<uint8_t> positions = ReadBack(batch.GetPositionVertexBuffer());
    ASSERT_EQ(positions.size(), 4u * 8u);
    int16_t lastX = 0;
    memcpy(&lastX, &positions[3 * 8], sizeof(lastX));
    // 40120 is the largest coordinate: it packs to 32767.
    EXPECT_NEAR(lastX, 32767, 1);
    EXPECT_NEAR(batch.GetDequantisationScale(), 40120.0f / 32767.0f, 1e-4f);

    // A copy of an uploaded batch has its own, not yet created, GPU objects.
    GeometryBatch copy(batch);
    EXPECT_EQ(copy.GetInputAssemblerState(0), nullptr);
    EXPECT_FALSE(copy.GetPositionVertexBuffer().IsCreated());
    EXPECT_TRUE(copy.VertexBuffersInitialised());
    EXPECT_EQ(copy.GetDequantisationScale(), batch.GetDequantisationScale());
}

// Reads the attributes of both streams the way the model shaders do:
// positions in model units over 100, the label from w = bone + 256 x label,
// the normal and texture u as colours.
constexpr const char* GEOMETRY_VERTEX_BODY =
    "attribute vec4 aVertexPosition_BoneLabel;\n"
    "attribute vec2 aTextureUV;\n"
    "attribute vec4 aVertexNormal_BatchFlags;\n"
    "attribute vec4 aVertexTangent;\n"
    "attribute vec4 aVertexColour;\n"
    "attribute vec4 aVertexColourUnwhitenedRGB_TilePositionLevel;\n"
    "attribute vec4 aMaterialSettingsSlotXY_TilePositionXZ;\n"
    "varying vec4 vColour;\n"
    "void main() {\n"
    "  float label = floor(aVertexPosition_BoneLabel.w / 256.0);\n"
    "  vColour = vec4(aVertexNormal_BatchFlags.x * 0.5 + 0.5, label * 0.5, aTextureUV.x, 1.0);\n"
    "  gl_Position = vec4(aVertexPosition_BoneLabel.xyz / 100.0, 1.0);\n"
    "}\n";
constexpr const char* GEOMETRY_PIXEL_BODY = "varying vec4 vColour;\n"
                                            "void main() { gl_FragColor = vColour; }\n";

TEST_F(GeometryBatchUploadTest, AnUploadedBatchDrawsThroughItsInputAssemblerState)
{
    RenderStateCaches caches(8, 8, 8);
    const auto& declaration = GeometryBatch::GetVertexDeclaration();
    const std::string vertexSource =
        ShaderUtils::WriteShaderPreamble(SHADER_STAGE_VERTEX, {}).c_str() + std::string(GEOMETRY_VERTEX_BODY);
    const std::string pixelSource =
        ShaderUtils::WriteShaderPreamble(SHADER_STAGE_PIXEL, {}).c_str() + std::string(GEOMETRY_PIXEL_BODY);
    auto program = std::make_unique<ShaderProgram>("geometry");
    ASSERT_TRUE(program->Create(vertexSource.c_str(), pixelSource.c_str(), declaration.GetElements(),
                                declaration.GetNumElements(), 0));

    // A quad of two faces over the middle of the drawable, labelled.
    GeometryBodyDesc desc;
    desc.lods = {{0, 1, 2, 2, 1, 3}};
    desc.faceLabels = {40, 40};
    for (const auto& corner : {std::array<int16_t, 3>{-50, -50, 0}, std::array<int16_t, 3>{50, -50, 0},
                               std::array<int16_t, 3>{-50, 50, 0}, std::array<int16_t, 3>{50, 50, 0}}) {
        GeometryVertexDesc vertex;
        vertex.position = corner;
        vertex.normal = {127, 0, 0};
        vertex.uv = {0x3C00, 0};  // 1.0 as a half float
        desc.vertices.push_back(vertex);
    }
    GeometryBatch batch;
    Decode(batch, desc);
    batch.CreateSecondaryVertexBuffers();
    batch.ConstructFinishAndUpload();

    ASSERT_TRUE(m_fixture.Context().BeginFrame());
    const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
    m_fixture.Context().SetRenderTargets(nullptr);
    m_fixture.Context().ClearColour(&black, 1);
    RasterStateDesc rasterDesc;
    rasterDesc.m_CullMode = 0;
    RasterState noCulling(rasterDesc);
    {
        DrawCallState state;
        state.SetInputAssemblerState(batch.GetInputAssemblerState(0));
        RenderPipelineState& pipeline = state.GetRenderPipelineState();
        pipeline.m_pShaderProgram = program.get();
        pipeline.m_pRasterState = &noCulling;
        pipeline.m_pDepthStencilState =
            &m_fixture.m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
        Viewport viewport;
        viewport.m_Width = static_cast<int32_t>(m_fixture.m_desc.m_Width);
        viewport.m_Height = static_cast<int32_t>(m_fixture.m_desc.m_Height);
        state.GetOutputMergerState().m_Viewports.assign(1, viewport);
        ASSERT_TRUE(m_fixture.Context().DrawIndexed(state, PRIMITIVE_TRIANGLES, batch.GetIndexCount(0), 0));
        state.SetInputAssemblerState(nullptr);
    }
    const auto centre = ReadPixel(static_cast<int32_t>(m_fixture.m_desc.m_Width / 2),
                                  static_cast<int32_t>(m_fixture.m_desc.m_Height / 2));
    EXPECT_EQ(centre[0], 255);
    EXPECT_NEAR(centre[1], 128, 1) << "label 1 in the high byte of w";
    EXPECT_EQ(centre[2], 255) << "u of 1.0 as a half float";
    const auto corner = ReadPixel(1, 1);
    EXPECT_EQ(corner[0], 0) << "outside the quad";
    m_fixture.Context().EndFrame();
    program = nullptr;
}

TEST(GeometryBatchOrderTest, UploadBeforePackingStops)
{
    GeometryBatch batch;
    const Bytes bytes = WriteGeometryBody(StripGeometryBody(1));
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(batch.Decode(packet, 0), GeometryBatch::DecodeStatus::OK);
    EXPECT_DEATH(batch.ConstructFinishAndUpload(), "CreateSecondaryVertexBuffers");
    batch.CreateSecondaryVertexBuffers();
    EXPECT_DEATH(batch.CreateSecondaryVertexBuffers(), "VertexBuffersInitialised");
    // Only hidden batches drop their data.
    EXPECT_DEATH(batch.ReleaseData(), "IsHidden");
}

TEST(GeometryBatchOrderTest, AHiddenBatchReleasesItsData)
{
    GeometryBodyDesc desc = StripGeometryBody(3);
    desc.hidden = true;
    desc.boneIds = true;
    GeometryBatch batch;
    const Bytes bytes = WriteGeometryBody(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(batch.Decode(packet, GeometryBodyFlags(desc)), GeometryBatch::DecodeStatus::OK);
    ASSERT_TRUE(batch.IsHidden());
    batch.ReleaseData();
    EXPECT_EQ(batch.GetVertexCount(), 0u);
    EXPECT_EQ(batch.GetFaceCount(), 0u);
    EXPECT_TRUE(batch.GetIndices(0).empty());
    EXPECT_TRUE(batch.GetBoneVertexLists().empty());
}

} // namespace
