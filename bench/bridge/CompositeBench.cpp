// The render bridge's compositing on Mesa, headless, at 1024 x 768: one
// frame of the compositor (canvas upload, composite over the cleared
// drawable, and with argument 1 also 2000 scene triangles) against a plain
// glTexSubImage2D of the same canvas plus one textured quad drawn with a
// minimal program. Each iteration ends with glFinish on both sides, and the
// time is wall time: llvmpipe draws on threads of its own (LP_NUM_THREADS=0
// draws on the calling thread, which makes the figures steadier on a busy
// machine). A 60 fps frame is 16.7 ms: the compositor's time is its share
// of one. Both sides read a canvas pixel back at the end: a side that drew
// nothing reports an error instead of a time.

#include "bench/support/OffscreenRenderDevice.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRFrameCompositor.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace zun;

constexpr int32_t WIDTH = 1024;
constexpr int32_t HEIGHT = 768;
constexpr int32_t TRIANGLES = 2000;

// A device on a 1024 x 768 offscreen drawable.
class Screen {
public:
    Screen() : m_target(WIDTH, HEIGHT)
    {
        m_ready = m_target.IsReady() && m_target.Width() == uint32_t(WIDTH);
        if (m_ready) {
            m_caches = std::make_unique<RenderStateCaches>(64, 64, 64);
        }
    }
    RenderContext& Context() { return m_target.Context(); }
    bool IsReady() const { return m_ready; }

private:
    bench_support::OffscreenRenderDevice m_target;
    std::unique_ptr<RenderStateCaches> m_caches;
    bool m_ready = false;
};

// An interface-like canvas: mostly clear, panels opaque, some translucent.
tidemark::SharedPixels MakeCanvas()
{
    tidemark::SharedPixels pixels = tidemark::MakeSharedPixels(uint64_t(WIDTH) * HEIGHT);
    for (int32_t y = 0; y < HEIGHT; ++y) {
        for (int32_t x = 0; x < WIDTH; ++x) {
            uint32_t pixel = 0;
            if (y < 60 || x > WIDTH - 200) {
                pixel = 0xFF203040u + uint32_t(x ^ y) % 64;
            } else if (y > HEIGHT - 150) {
                pixel = 0x80102030u;
            }
            (*pixels)[size_t(y) * WIDTH + x] = pixel;
        }
    }
    return pixels;
}

// The top-left panel pixel of the canvas, read back from the drawable:
// both sides must have drawn the canvas for their times to compare.
bool CanvasReachedTheScreen()
{
    uint8_t pixel[4] = {};
    glReadPixels(10, HEIGHT - 11, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] == 0x20 && pixel[1] == 0x30 && pixel[2] == 0x40 && pixel[3] == 0xFF;
}

void CompositeOurs(benchmark::State& state)
{
    Screen screen;
    if (!screen.IsReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    tidemark::ETRenderCore core;
    core.CreateGPUResources();
    if (core.GetCompositor() == nullptr) {
        state.SkipWithError("no compositor");
        return;
    }
    tidemark::ETFrameData& frame = core.GetRenderFrame();
    tidemark::ETFrameContent& content = core.GetRenderContent();
    content.m_uiPixels = MakeCanvas();
    content.m_uiWidth = WIDTH;
    content.m_uiHeight = HEIGHT;
    const bool scene = state.range(0) != 0;
    content.m_uiOnly = !scene;
    std::vector<tidemark::ETSceneTriangle> triangles;
    if (scene) {
        // Untextured Gouraud triangles over the whole view, in strips.
        for (int32_t i = 0; i < TRIANGLES; ++i) {
            tidemark::ETSceneTriangle record;
            const int32_t x = (i * 37) % WIDTH;
            const int32_t y = (i * 53) % HEIGHT;
            record.m_triangle.m_corners[0] = {x, y, 800, 0x806040u, 0, 0};
            record.m_triangle.m_corners[1] = {x + 40, y, 900, 0x408060u, 0, 0};
            record.m_triangle.m_corners[2] = {x, y + 40, 1000, 0x604080u, 0, 0};
            record.m_clip[2] = WIDTH;
            record.m_clip[3] = HEIGHT;
            triangles.push_back(record);
        }
    }
    for (auto _ : state) {
        content.m_triangles = triangles;
        screen.Context().BeginFrame();
        core.DrawRenderFrame();
        screen.Context().EndFrame();
        glFinish();
    }
    (void)frame;
    if (!CanvasReachedTheScreen()) {
        state.SkipWithError("the canvas did not reach the screen");
    }
    core.ReleaseGPUResources();
}

GLuint CompileStage(GLenum type, const char* pText)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &pText, nullptr);
    glCompileShader(shader);
    return shader;
}

void CompositePlain(benchmark::State& state)
{
    Screen screen;
    if (!screen.IsReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    tidemark::SharedPixels canvas = MakeCanvas();
    const GLuint program = glCreateProgram();
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, "attribute vec2 aPosition;\n"
                                                         "varying vec2 vTexCoord;\n"
                                                         "void main() {\n"
                                                         "  vTexCoord = vec2(aPosition.x * 0.5 + 0.5, 0.5 - aPosition.y * 0.5);\n"
                                                         "  gl_Position = vec4(aPosition, 0.0, 1.0);\n"
                                                         "}\n");
    const GLuint pixel = CompileStage(GL_FRAGMENT_SHADER, "precision mediump float;\n"
                                                          "uniform sampler2D uCanvas;\n"
                                                          "varying vec2 vTexCoord;\n"
                                                          "void main() { gl_FragColor = texture2D(uCanvas, vTexCoord).bgra; }\n");
    glAttachShader(program, vertex);
    glAttachShader(program, pixel);
    glBindAttribLocation(program, 0, "aPosition");
    glLinkProgram(program);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, WIDTH, HEIGHT, 0, GL_RGBA, GL_UNSIGNED_BYTE, canvas->data());
    const float quad[12] = {-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    // The device's frame sets its own states (vertex array, culling, depth):
    // the plain quad sets what it needs after it, or it draws nothing.
    const GLint samplerLocation = glGetUniformLocation(program, "uCanvas");
    auto setPlainStates = [&] {
        glUseProgram(program);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(samplerLocation, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, WIDTH, HEIGHT);
    };
    // In a frame of the device's context, as ours: the present at the
    // frame's end is the application's on either side.
    for (auto _ : state) {
        screen.Context().BeginFrame();
        setPlainStates();
        glClear(GL_COLOR_BUFFER_BIT);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, canvas->data());
        glDrawArrays(GL_TRIANGLES, 0, 6);
        screen.Context().EndFrame();
        glFinish();
    }
    if (!CanvasReachedTheScreen()) {
        state.SkipWithError("the canvas did not reach the screen");
    }
    glDisable(GL_BLEND);
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(pixel);
}

} // namespace

// Arg 0: the canvas alone (a UI-only frame); arg 1: with 2000 scene
// triangles under it. The plain side draws the canvas alone either way.
BENCHMARK(CompositeOurs)->Name("Composite/ours")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(CompositePlain)->Name("Composite/base:gles")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
