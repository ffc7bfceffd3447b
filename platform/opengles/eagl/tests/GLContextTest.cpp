#include "platform/opengles/eagl/GLContext.h"
#include "platform/opengles/eagl/GLLayer.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/View.h"
#include "platform/uikit/app/ViewController.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <thread>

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

// Worker contexts: made and used on threads of their own while the main
// context stays current on the main thread, on the main window.
TEST_F(GLContextTest, WorkerContextsCreateObjectsTheMainContextDraws)
{
    const vmk::shared_ptr<GLContext> main = GLContext::Create(GLContext::Api::OPENGLES2);
    ASSERT_TRUE(main);
    ASSERT_TRUE(GLContext::SetCurrent(main.get()));
    ASSERT_TRUE(main->RenderbufferStorageFromDrawable(Layer()));

    // Two workers at once, each filling a texture of its own colour: one
    // hidden surface shared between threads could not be current on both.
    constexpr int WORKERS = 2;
    const std::array<std::array<uint8_t, 4>, WORKERS> colours{{{200, 10, 20, 255}, {30, 220, 40, 255}}};
    std::array<GLuint, WORKERS> textures{};
    std::array<std::promise<void>, WORKERS> created;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::array<std::future<bool>, WORKERS> results;
    for (int i = 0; i < WORKERS; ++i) {
        results[i] = std::async(std::launch::async, [&, i]() {
            vmk::shared_ptr<GLContext> worker = GLContext::CreateWorker(*main);
            bool ok = worker && !worker->HasDrawable() && GLContext::SetCurrent(worker.get()) &&
                      GLContext::GetCurrent() == worker.get();
            if (ok) {
                std::array<uint8_t, 16> texels{};
                for (size_t t = 0; t < texels.size(); ++t) {
                    texels[t] = colours[i][t % 4];
                }
                glGenTextures(1, &textures[i]);
                glBindTexture(GL_TEXTURE_2D, textures[i]);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
                ok = glGetError() == GL_NO_ERROR;
                glFinish();
            }
            created[i].set_value();
            // Keep the context current until the main thread has looked.
            released.wait_for(std::chrono::seconds(60));
            GLContext::SetCurrent(nullptr);
            worker = nullptr;
            return ok;
        });
    }
    for (auto& promise : created) {
        ASSERT_EQ(promise.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }
    EXPECT_EQ(GLContext::GetCurrent(), main.get()) << "the workers left the main thread's context alone";
    for (int i = 0; i < WORKERS; ++i) {
        ASSERT_NE(textures[i], 0u);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        EXPECT_EQ(ReadPixel(1, 1), colours[i]) << "worker " << i;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
    }
    // The main context still draws into its window.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(ReadPixel(3, 3), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    release.set_value();
    for (auto& result : results) {
        ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_TRUE(result.get());
    }
    glDeleteTextures(WORKERS, textures.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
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
