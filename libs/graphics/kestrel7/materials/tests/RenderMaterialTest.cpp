// Materials on the headless driver: copies share their slots' shaders,
// resetting empties every slot and a new request gets the cached shader
// again, and a pass beyond the ten slots is fatal.

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/materials/RenderMaterial.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/tests/CacheTestGenerators.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::graphics::cache_testing;
using namespace zun::render_testing;

const EffectDefines MATERIAL_PLAIN{EffectDefine::VIEW_TRANSFORMS};
const EffectDefines MATERIAL_COLOURED{EffectDefine::VIEW_TRANSFORMS, EffectDefine::VERTEX_COLOUR};

class RenderMaterialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_fixture.Context().Lock();
        RegisterCacheTestTypes(m_registry);
        m_declaration.Init(CACHE_TEST_VERTEX, 2);
    }
    void TearDown() override { m_fixture.Context().Unlock(); }

    void Fetch(RenderMaterial& material, uint32_t pass, const EffectDefines& defines)
    {
        ShaderSlot& slot = material.GetShaderSlot(pass);
        slot.SetRequestedDefines(defines);
        slot.SetEffectiveDefines(defines);
        slot.GetReadyShader(m_effects, m_cache, COLOURED_TYPE, m_declaration, static_cast<int32_t>(pass), 0);
    }

    RenderFixture m_fixture;
    ShaderGeneratorRegistry m_registry;
    EffectManager m_effects;
    VertexDeclaration m_declaration;
    ShaderCache m_cache{m_registry};
};

TEST_F(RenderMaterialTest, CopiesShareShadersAndResetEmptiesEverySlot)
{
    RenderMaterial material;
    EXPECT_EQ(material.GetViewMask(), 0u);
    EXPECT_EQ(material.GetEnvironmentTextureId(), -1);
    EXPECT_EQ(material.GetViewportMapMode(), -1);
    Fetch(material, RENDER_PASS_MAIN, MATERIAL_COLOURED);
    Fetch(material, RENDER_PASS_SHADOW_MAP, MATERIAL_PLAIN);
    material.SetViewMask(0x11);
    const std::shared_ptr<Shader> main = material.GetShaderSlot(RENDER_PASS_MAIN).GetShader();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->IsReady());
    // The cache (its key and its texts), the slot and this test.
    const long held = main.use_count();
    EXPECT_EQ(held, 4);

    {
        const RenderMaterial copy(material);
        EXPECT_EQ(copy.GetShaderSlot(RENDER_PASS_MAIN).GetShader(), main);
        EXPECT_EQ(copy.GetShaderSlot(RENDER_PASS_MAIN).GetEffectiveDefines(), MATERIAL_COLOURED);
        EXPECT_EQ(copy.GetViewMask(), 0x11u);
        EXPECT_EQ(main.use_count(), held + 1);
    }
    EXPECT_EQ(main.use_count(), held);

    material.ResetShaders();
    for (uint32_t pass = 0; pass < SCENE_RENDER_PASS_NTYPES; ++pass) {
        const ShaderSlot& slot = material.GetShaderSlot(pass);
        EXPECT_EQ(slot.GetShader(), nullptr) << pass;
        EXPECT_TRUE(slot.GetRequestedDefines().IsEmpty()) << pass;
        EXPECT_TRUE(slot.GetEffectiveDefines().IsEmpty()) << pass;
    }
    EXPECT_EQ(main.use_count(), held - 1);

    // The same key gets the same shader from the cache.
    const uint32_t created = m_cache.GetCreatedCount();
    Fetch(material, RENDER_PASS_MAIN, MATERIAL_COLOURED);
    EXPECT_EQ(material.GetShaderSlot(RENDER_PASS_MAIN).GetShader(), main);
    EXPECT_EQ(m_cache.GetCreatedCount(), created);
}

TEST(RenderMaterialDeathTest, APassBeyondTheSlotsIsFatal)
{
    RenderMaterial material;
    EXPECT_DEATH(material.GetShaderSlot(SCENE_RENDER_PASS_NTYPES), "renderPass < SCENE_RENDER_PASS_NTYPES");
}

} // namespace
