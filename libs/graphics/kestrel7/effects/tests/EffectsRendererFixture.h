#pragma once
// A suite of the effects tests that queues and draws through the engine's
// renderers: on top of the shared headless device, the shader generators'
// registry made once per suite, and a fresh shader cache and renderer set
// for every case. A case's own set-up follows the base's and stops when the
// base found no device. SetUpRenderers takes the picture's scale, as
// SetUpDevice does.

#include "libs/graphics/kestrel7/effects/tests/EffectsGLFixture.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/EngineShaderGenerators.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"

#include <gtest/gtest.h>

#include <memory>

namespace zun::graphics::effects_testing {

class EffectsRendererGLTest : public EffectsGLTest {
protected:
    static void SetUpTestSuite() { SetUpRenderers(1.0f); }
    static void SetUpRenderers(float scale)
    {
        EffectsGLTest::SetUpDevice(scale);
        if (HasDevice()) {
            s_registry = std::make_unique<ShaderGeneratorRegistry>();
            RegisterEngineShaderGenerators(*s_registry);
        }
    }
    static void TearDownTestSuite()
    {
        s_registry.reset();
        EffectsGLTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        EffectsGLTest::SetUp();
        ASSERT_NE(s_registry, nullptr);
        m_cache = std::make_unique<ShaderCache>(*s_registry);
        m_renderers = std::make_unique<RendererSet>(Context(), *m_cache);
    }

    static inline std::unique_ptr<ShaderGeneratorRegistry> s_registry;
    std::unique_ptr<ShaderCache> m_cache;
    std::unique_ptr<RendererSet> m_renderers;
};

} // namespace zun::graphics::effects_testing
