#pragma once
// The headless render device that a suite of the effects tests shares: made
// once per suite with the render-state caches, its context locked from the
// suite's start to its end. A suite that makes GL objects of its own for all
// its cases makes them after the base's SetUpTestSuite, when the device is
// there, and frees them before the base's TearDownTestSuite. A suite that
// wants a larger picture calls SetUpDevice with the fixture's scale from its
// own SetUpTestSuite.

#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace zun::graphics::effects_testing {

class EffectsGLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpDevice(1.0f); }
    static void SetUpDevice(float scale)
    {
        s_fixture = std::make_unique<render_testing::RenderFixture>(scale);
        if (s_fixture->m_initialised) {
            s_fixture->Context().Lock();
            s_caches = std::make_unique<RenderStateCaches>(8, 8, 8);
        }
    }
    static void TearDownTestSuite()
    {
        if (s_fixture->m_initialised) {
            s_caches.reset();
            s_fixture->Context().Unlock();
        }
        s_fixture.reset();
    }

    void SetUp() override { ASSERT_TRUE(s_fixture->m_initialised) << "no render device"; }

    static bool HasDevice() { return s_fixture != nullptr && s_fixture->m_initialised; }
    static RenderContext& Context() { return s_fixture->Context(); }

    static inline std::unique_ptr<render_testing::RenderFixture> s_fixture;
    static inline std::unique_ptr<RenderStateCaches> s_caches;
};

} // namespace zun::graphics::effects_testing
