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

    // The state a drawing case draws a frame with: no culling and one
    // viewport over the whole drawable. It must outlive the frame's draws.
    struct DrawFrame {
        RasterState noCulling{[] {
            RasterStateDesc desc;
            desc.m_CullMode = 0;
            return desc;
        }()};
        DrawCallState state;
    };
    // Begins a frame on the default target cleared to opaque black and depth
    // 1, and sets up the frame's state. False when the frame did not begin.
    static bool OpenFrame(DrawFrame& frame)
    {
        RenderContext& context = Context();
        if (!context.BeginFrame()) {
            return false;
        }
        const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
        context.SetRenderTargets(nullptr);
        context.ClearColour(&black, 1);
        context.ClearDepthStencil(0, CLEAR_DEPTH, 1.0f);
        frame.state.GetRenderPipelineState().m_pRasterState = &frame.noCulling;
        Viewport viewport;
        viewport.m_Width = static_cast<int32_t>(s_fixture->m_desc.m_Width);
        viewport.m_Height = static_cast<int32_t>(s_fixture->m_desc.m_Height);
        frame.state.GetOutputMergerState().m_Viewports.assign(1, viewport);
        return true;
    }

    static bool HasDevice() { return s_fixture != nullptr && s_fixture->m_initialised; }
    static RenderContext& Context() { return s_fixture->Context(); }

    static inline std::unique_ptr<render_testing::RenderFixture> s_fixture;
    static inline std::unique_ptr<RenderStateCaches> s_caches;
};

} // namespace zun::graphics::effects_testing
