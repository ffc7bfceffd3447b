// Viewport maps: the manager's cache by id with its textures made from the
// texture manager's data, sky-box ids through the sky-box cache, and the
// effect that records a draw's id and binds its map.

#include "libs/graphics/kestrel7/effects/skybox/SkyBoxCache.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsGLFixture.h"
#include "libs/graphics/kestrel7/effects/viewportmap/ViewportMapEffect.h"
#include "libs/graphics/kestrel7/effects/viewportmap/ViewportMapManager.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/materials/textures/TextureArchiveIds.h"
#include "libs/graphics/kestrel7/materials/textures/TextureManager.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"
#include "tests/support/content/EngineTextureWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace zun;
using namespace zun::graphics;

// Uncompressed texture files by group (texture id).
class UncompressedTextures final : public Xr4ResourceProvider {
public:
    UncompressedTextures() : Xr4ResourceProvider(Config{}) {}

    const DataStatus* RequestFile(const Xr4Archive& archive, int32_t group, int32_t file, const Priority*,
                                  bool) override
    {
        if (archive.m_archiveId != TextureArchiveIds::UNCOMPRESSED || file != 0 || files.count(group) == 0) {
            return DataStatus::MISSING;
        }
        return DataStatus::READY;
    }
    const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive, int32_t group,
                              int32_t file, const Priority* pPriority, bool urgent, bool, bool) override
    {
        const DataStatus* status = RequestFile(archive, group, file, pPriority, urgent);
        if (status == DataStatus::READY) {
            const testcontent::Bytes& data = files.at(group);
            bytes = vmk::make_shared<CheckedPacket>(data.data(), data.size());
        }
        return status;
    }

    std::map<int32_t, testcontent::Bytes> files;
};

// RGBA from the uncompressed archive.
constexpr uint32_t VIEWPORT_QUALITY = 0x20;

class ViewportMapTest : public effects_testing::EffectsGLTest {
protected:
    void SetUp() override
    {
        EffectsGLTest::SetUp();
        m_archive.m_archiveId = TextureArchiveIds::UNCOMPRESSED;
        m_settings.m_pProvider = &m_provider;
        m_settings.m_pUncompressedArchive = &m_archive;
        m_table.m_default.m_valid = true;
        m_textures = std::make_unique<TextureManager>(m_table, m_settings);
    }
    void TearDown() override { m_textures.reset(); }

    void AddTexture(int32_t id, uint32_t width, uint32_t height)
    {
        testcontent::UncompressedLayout layout;
        layout.width = width;
        layout.height = height;
        m_provider.files[id] = testcontent::WriteUncompressedContainer(layout);
    }

    UncompressedTextures m_provider;
    Xr4Archive m_archive;
    MaterialSettingsTable m_table;
    TextureManager::Settings m_settings;
    std::unique_ptr<TextureManager> m_textures;
    SkyBoxCache m_skyBoxes;
};


TEST_F(ViewportMapTest, OneTexturePerIdRestampedOnLaterRequests)
{
    AddTexture(7, 8, 4);
    ViewportMapManager manager(*m_textures, m_skyBoxes, VIEWPORT_QUALITY);
    manager.RequestMap(7);
    ASSERT_EQ(manager.GetEntries().size(), 1u);
    const ViewportMapManager::Entry first = manager.GetEntries()[0];
    EXPECT_EQ(first.id, 7);
    ASSERT_NE(first.texture, nullptr);
    EXPECT_TRUE(first.texture->IsCreated());
    EXPECT_EQ(first.texture->GetDesc().m_Width, 8u);
    EXPECT_EQ(first.texture->GetDesc().m_Height, 4u);

    manager.RequestMap(7);
    ASSERT_EQ(manager.GetEntries().size(), 1u);
    EXPECT_EQ(manager.GetEntries()[0].texture, first.texture) << "no second texture";
    EXPECT_GE(manager.GetEntries()[0].lastUseMs, first.lastUseMs);
}

TEST_F(ViewportMapTest, MissingDataIsTriedAgainOnTheNextRequest)
{
    ViewportMapManager manager(*m_textures, m_skyBoxes, VIEWPORT_QUALITY);
    manager.RequestMap(9);
    EXPECT_TRUE(manager.GetEntries().empty());
    EXPECT_EQ(manager.Find(9), nullptr);
    AddTexture(9, 4, 4);
    manager.RequestMap(9);
    ASSERT_EQ(manager.GetEntries().size(), 1u);
    AddTexture(3, 4, 4);
    manager.RequestMap(3);
    ASSERT_EQ(manager.GetEntries().size(), 2u);
    EXPECT_EQ(manager.Find(3)->id, 3);
    EXPECT_EQ(manager.Find(9)->id, 9);
}

TEST_F(ViewportMapTest, NoMapAndSkyBoxIdsCacheNothing)
{
    ViewportMapManager manager(*m_textures, m_skyBoxes, VIEWPORT_QUALITY);
    manager.RequestMap(-2);
    EXPECT_TRUE(m_skyBoxes.GetEntries().empty());
    manager.RequestMap(-3);
    ASSERT_EQ(m_skyBoxes.GetEntries().size(), 1u);
    EXPECT_EQ(m_skyBoxes.GetEntries()[0].key, 0);
    manager.RequestMap(-5);
    ASSERT_EQ(m_skyBoxes.GetEntries().size(), 2u);
    EXPECT_EQ(m_skyBoxes.GetEntries()[1].key, 2);
    manager.RequestMap(-3);
    EXPECT_EQ(m_skyBoxes.GetEntries().size(), 2u);
    EXPECT_TRUE(manager.GetEntries().empty());
    EXPECT_DEATH(manager.RequestMap(-1), "viewportMapID != -1");
}

TEST_F(ViewportMapTest, EffectRecordsTheDrawsIdAndBindsItsMap)
{
    AddTexture(4, 16, 8);
    ViewportMapEffect effect(*m_textures, m_skyBoxes, VIEWPORT_QUALITY);
    const std::string vertex = std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_VERTEX, {}).c_str()) +
                               "attribute vec2 aPosition;\nuniform vec2 uViewportMapTextureSize;\n"
                               "void main() { gl_Position = vec4(aPosition * uViewportMapTextureSize, 0.0, 1.0); }\n";
    const std::string pixel = std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_PIXEL, {}).c_str()) +
                              "uniform sampler2D uViewportMap;\n"
                              "void main() { gl_FragColor = texture2D(uViewportMap, vec2(0.5)); }\n";
    constexpr VertexElementDesc POSITION_ONLY[] = {
        {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_POSITION, 0, 1},
    };
    ShaderProgram program("viewport map");
    ASSERT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), POSITION_ONLY, 1, 0));

    DrawCallState state;
    effect.Apply(state, s_fixture->Context(), program);
    EXPECT_TRUE(state.GetRenderPipelineState().m_TextureBindings.empty()) << "no id yet";

    ViewportMapEffect::SetViewportMapID(effect, 4);
    EXPECT_EQ(effect.GetViewportMapID(), 4);
    ASSERT_NE(effect.GetManager().Find(4), nullptr);
    effect.Apply(state, s_fixture->Context(), program);
    const auto& bindings = state.GetRenderPipelineState().m_TextureBindings;
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].m_pTexture, effect.GetManager().Find(4)->texture.get());
    EXPECT_EQ(bindings[0].m_TextureUnit, ViewportMapEffect::TEXTURE_UNIT);
    EXPECT_EQ(bindings[0].m_SamplerLocation, program.GetUniformLocation("uViewportMap"));
    auto& cache = const_cast<ShaderProgramStateCache&>(program.GetStateCache());
    const float size[2] = {16.0f, 8.0f};
    EXPECT_FALSE(cache.SetFloats(program.GetUniformLocation("uViewportMapTextureSize"), 2, size, 0));

    ViewportMapEffect::SetViewportMapID(effect, 5);
    EXPECT_EQ(effect.GetViewportMapID(), 5);
    DrawCallState other;
    effect.Apply(other, s_fixture->Context(), program);
    EXPECT_TRUE(other.GetRenderPipelineState().m_TextureBindings.empty()) << "no data for id 5";
}

} // namespace
