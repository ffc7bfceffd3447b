#include "libs/hal/windowing/ios/OpenGLViewBacking.h"
#include "libs/hal/windowing/ios/tests/WindowFixture.h"
#include "platform/opengles/eagl/GLContext.h"
#include "platform/opengles/eagl/GLLayer.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace zun;
using namespace zun::testing_windowing;

// The description fields a render context hands to the view.
struct ContextDesc {
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    vmk::shared_ptr<OpenGLView> m_OpenGLView;
};

TEST(OpenGLViewTest, DrawableSizeIsTheFrameTimesTheScaleTruncatedAfterAFloatMultiply)
{
    auto view = vmk::make_shared<OpenGLView>(nullptr, nullptr, 0.0f, 0.0f, 375.4f, 812.6f);
    view->GetBacking()->SetContentScaleFactor(2.0);
    ContextDesc desc;
    EXPECT_TRUE(view->UpdateDrawableSize(desc));
    EXPECT_EQ(desc.m_Width, 750u);
    EXPECT_EQ(desc.m_Height, 1625u);
    EXPECT_EQ(desc.m_OpenGLView.get(), view.get());
    EXPECT_FALSE(view->UpdateDrawableSize(desc)) << "nothing changed";

    auto other = vmk::make_shared<OpenGLView>(nullptr, nullptr, 0.0f, 0.0f, 375.4f, 812.6f);
    other->GetBacking()->SetContentScaleFactor(2.0);
    EXPECT_TRUE(other->UpdateDrawableSize(desc)) << "same size, another view";
    EXPECT_EQ(desc.m_OpenGLView.get(), other.get());

    view->GetBacking()->SetFrame(platform::Rect{platform::Point{}, platform::Size{100.0, 812.6f}});
    EXPECT_TRUE(view->UpdateDrawableSize(desc));
    EXPECT_EQ(desc.m_Width, 200u);
}

TEST(OpenGLViewTest, TheBackingLayerIsAnOpaqueRgba8GLLayer)
{
    auto view = vmk::make_shared<OpenGLView>(nullptr, nullptr, 0.0f, 0.0f, 10.0f, 10.0f);
    platform::GLLayer& layer = view->GetLayer();
    EXPECT_EQ(&layer, &view->GetBacking()->GetLayer());
    EXPECT_TRUE(layer.IsOpaque());
    EXPECT_FALSE(layer.IsRetainedBacking());
    EXPECT_EQ(layer.GetColorFormat(), platform::DrawableColorFormat::RGBA8);
    EXPECT_TRUE(view->GetBacking()->IsMultipleTouchEnabled());
}

TEST(OpenGLViewTest, ClearsTheDrawableToAColourAndReadsItBack)
{
    WindowWithView fixture(64.0f, 32.0f, 3.0f);
    ContextDesc desc;
    ASSERT_TRUE(fixture.m_view->UpdateDrawableSize(desc));
    EXPECT_EQ(desc.m_Width, 192u);
    EXPECT_EQ(desc.m_Height, 96u);

    const vmk::shared_ptr<platform::GLContext> context =
        platform::GLContext::Create(platform::GLContext::Api::OPENGLES2);
    ASSERT_TRUE(context);
    ASSERT_TRUE(platform::GLContext::SetCurrent(context.get()));
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(fixture.m_view->GetLayer()));
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(context->GetDrawableSize(width, height));
    EXPECT_EQ(static_cast<uint32_t>(width), desc.m_Width) << "the framebuffer has the view's drawable size";
    EXPECT_EQ(static_cast<uint32_t>(height), desc.m_Height);

    platform::GLContext::ClearDrawable(width, height, 0.0f, 0.6f, 1.0f, 1.0f);
    const std::array<uint8_t, 4> corner = platform::GLContext::ReadDrawablePixel(0, 0);
    const std::array<uint8_t, 4> opposite = platform::GLContext::ReadDrawablePixel(width - 1, height - 1);
    EXPECT_TRUE(platform::GLContext::NoErrorSinceLastCheck());
    EXPECT_EQ(corner, (std::array<uint8_t, 4>{0, 153, 255, 255}));
    EXPECT_EQ(opposite, corner);
    EXPECT_TRUE(context->PresentRenderbuffer());
    platform::GLContext::SetCurrent(nullptr);
}

} // namespace
