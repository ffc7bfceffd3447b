#include "platform/opengles/eagl/GLContext.h"
#include "platform/opengles/eagl/GLLayer.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/View.h"
#include "platform/uikit/app/ViewController.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>

namespace {

using namespace zun;
using namespace zun::platform;

class GLView final : public View {
public:
    using View::View;

protected:
    vmk::unique_ptr<Layer> CreateLayer() override { return vmk::make_unique<GLLayer>(*this); }
};

std::array<uint8_t, 4> ReadPixel(int32_t x, int32_t y)
{
    std::array<uint8_t, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// A 40 x 30 point window at scale 2 whose root view draws with GL.
class GLContextTest : public ::testing::Test {
protected:
    GLContextTest()
    {
        m_window = vmk::make_shared<NativeWindow>(Rect{Point{}, Size{40.0, 30.0}});
        m_window->SetContentScaleFactor(2.0);
        m_controller = vmk::make_shared<ViewController>();
        m_window->SetRootViewController(m_controller);
        m_view = vmk::make_shared<GLView>(Rect{Point{}, Size{40.0, 30.0}});
        m_controller->SetView(m_view);
    }
    ~GLContextTest() override { GLContext::SetCurrent(nullptr); }

    GLLayer& Layer() { return static_cast<GLLayer&>(m_view->GetLayer()); }

    vmk::shared_ptr<NativeWindow> m_window;
    vmk::shared_ptr<ViewController> m_controller;
    vmk::shared_ptr<View> m_view;
};

TEST_F(GLContextTest, DrawsIntoTheWindowsFramebufferAndPresents)
{
    ASSERT_TRUE(m_window->IsValid());
    const vmk::shared_ptr<GLContext> context = GLContext::Create(GLContext::Api::OPENGLES2);
    ASSERT_TRUE(context);
    EXPECT_FALSE(context->HasDrawable());
    EXPECT_FALSE(context->PresentRenderbuffer()) << "nothing to present without a drawable";

    ASSERT_TRUE(GLContext::SetCurrent(context.get()));
    EXPECT_EQ(GLContext::GetCurrent(), context.get());
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(Layer()));
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(context->GetDrawableSize(width, height));
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 60);

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(version).find("OpenGL ES 3"), std::string::npos) << version;

    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0) << "the drawable is the default framebuffer";
    glViewport(0, 0, width, height);
    glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(ReadPixel(79, 59), (std::array<uint8_t, 4>{255, 128, 64, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(context->PresentRenderbuffer());
}

TEST_F(GLContextTest, SharedContextsSeeEachOthersObjects)
{
    const vmk::shared_ptr<GLContext> first = GLContext::Create(GLContext::Api::OPENGLES3);
    ASSERT_TRUE(first);
    ASSERT_TRUE(GLContext::SetCurrent(first.get()));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_NE(texture, 0u);

    const vmk::shared_ptr<GLContext> shared = GLContext::Create(GLContext::Api::OPENGLES3, first.get());
    const vmk::shared_ptr<GLContext> alone = GLContext::Create(GLContext::Api::OPENGLES3);
    ASSERT_TRUE(shared && alone);
    EXPECT_EQ(GLContext::GetCurrent(), first.get()) << "creation keeps the thread's context";
    ASSERT_TRUE(GLContext::SetCurrent(shared.get()));
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(GLContext::SetCurrent(alone.get()));
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(GLContextTest, AViewOutsideAWindowHasNoDrawable)
{
    const vmk::shared_ptr<View> loose = vmk::make_shared<GLView>(Rect{Point{}, Size{10.0, 10.0}});
    const vmk::shared_ptr<GLContext> context = GLContext::Create(GLContext::Api::OPENGLES2);
    ASSERT_TRUE(context);
    int32_t width = -1;
    int32_t height = -1;
    EXPECT_FALSE(static_cast<GLLayer&>(loose->GetLayer()).GetDrawableSize(width, height));
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(context->RenderbufferStorageFromDrawable(static_cast<GLLayer&>(loose->GetLayer())));
    EXPECT_FALSE(context->HasDrawable());
}

} // namespace
