// The software 3D rasteriser against a plain render-device draw of the same
// triangles on Mesa (llvmpipe, headless), at 1024 x 768: N triangles of
// about 300 pixels each, flat and textured (128 x 128 texels), the GL side
// finished with glFinish each iteration; and a 36 x 32 object picture (a lit
// cube) drawn in software against the GL round trip (draw and read back).
// Models of 32, 512 and 8,192 faces drawn whole through the model drawer
// have no peer: their floor is the same triangles rasterised alone, and
// the pick test is read against the same draw with the pointer off.

#include "bench/support/OffscreenRenderDevice.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/graphics/MousePick.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/quorl3/graphics/OffscreenSoftwarePixToolkit.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zun;
using tidemark::RasterTextureSource;
using tidemark::RasterTriangle;

constexpr int32_t WIDTH = 1024;
constexpr int32_t HEIGHT = 768;

struct GLVertex {
    float m_position[3];
    uint8_t m_colour[4];
    float m_texCoord[2];
};

constexpr VertexElementDesc ELEMENTS[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1},
    {0, "aColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 2},
    {0, "aTexCoord", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 0, 3},
};

class Checker final : public RasterTextureSource {
public:
    Checker()
    {
        for (int32_t i = 0; i < 128 * 128; ++i) {
            m_texels[i] = ((i % 128) / 8 + (i / 128) / 8) % 2 != 0 ? 0xFFE0C080u : 0xFF402010u;
        }
    }
    const uint32_t* GetTexels(int32_t, int32_t& size, bool& opaque) override
    {
        size = 128;
        opaque = true;
        return m_texels;
    }
    uint32_t m_texels[128 * 128];
};

Checker& GetChecker()
{
    static Checker* s_pChecker = new Checker();
    return *s_pChecker;
}

// N triangles spread over the screen, the same for every run.
std::vector<RasterTriangle> MakeTriangles(size_t count, bool textured)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> x(0, WIDTH - 1);
    std::uniform_int_distribution<int32_t> y(0, HEIGHT - 1);
    std::uniform_int_distribution<int32_t> offset(-25, 25);
    std::vector<RasterTriangle> triangles(count);
    for (RasterTriangle& triangle : triangles) {
        const int32_t cx = x(random);
        const int32_t cy = y(random);
        for (int i = 0; i < 3; ++i) {
            triangle.m_corners[i].m_x = cx + offset(random);
            triangle.m_corners[i].m_y = cy + offset(random);
            triangle.m_corners[i].m_depth = 100 + i * 50;
            triangle.m_corners[i].m_colour = 0x102030u * uint32_t(i + 1);
            triangle.m_corners[i].m_u = float(i == 1 ? 128 : 0);
            triangle.m_corners[i].m_v = float(i == 2 ? 128 : 0);
        }
        triangle.m_texture = textured ? 0 : -1;
    }
    return triangles;
}

void Software(benchmark::State& state, bool textured)
{
    const std::vector<RasterTriangle> triangles = MakeTriangles(size_t(state.range(0)), textured);
    tidemark::SoftwareRasteriser3D rasteriser;
    rasteriser.SetTarget(tidemark::MakeSharedPixels(uint64_t(WIDTH) * HEIGHT), WIDTH, HEIGHT);
    rasteriser.SetTextureSource(&GetChecker());
    for (auto _ : state) {
        for (const RasterTriangle& triangle : triangles) {
            rasteriser.DrawTriangle(triangle);
        }
        benchmark::DoNotOptimize(rasteriser.GetPixels());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// A device over an offscreen 1024 x 768 window with a program that colours
// and (optionally) textures.
class GLFrame {
public:
    GLFrame() : m_target(WIDTH, HEIGHT)
    {
        m_caches = vmk::make_unique<RenderStateCaches>();
        if (!m_target.IsReady()) {
            return;
        }
        const std::string vertex =
            std::string(ShaderUtils::WriteShaderPreamble(GL_VERTEX_SHADER, {}).c_str()) +
            "attribute vec3 aPosition;\nattribute vec4 aColour;\nattribute vec2 aTexCoord;\n"
            "varying vec4 vColour;\nvarying vec2 vTexCoord;\n"
            "void main() { vColour = aColour; vTexCoord = aTexCoord; gl_Position = vec4(aPosition, 1.0); }\n";
        const std::string pixel =
            std::string(ShaderUtils::WriteShaderPreamble(GL_FRAGMENT_SHADER, {}).c_str()) +
            "varying vec4 vColour;\nvarying vec2 vTexCoord;\nuniform sampler2D uTexture;\nuniform float uTextured;\n"
            "void main() { vec4 texel = mix(vec4(1.0), texture2D(uTexture, vTexCoord), uTextured);"
            " gl_FragColor = vColour * texel; }\n";
        m_program = vmk::make_unique<ShaderProgram>("bench");
        m_ready = m_program->Create(vertex.c_str(), pixel.c_str(), ELEMENTS, 3, 0);
        if (!m_ready) {
            return;
        }
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, GetChecker().m_texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glGenBuffers(1, &m_buffer);
        glGenVertexArrays(1, &m_vao);
        glBindVertexArray(m_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GLVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GLVertex), reinterpret_cast<const void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GLVertex), reinterpret_cast<const void*>(16));
        glUseProgram(m_program->GetNativeShaderProgram());
        glUniform1i(glGetUniformLocation(m_program->GetNativeShaderProgram(), "uTexture"), 0);
        m_textured = glGetUniformLocation(m_program->GetNativeShaderProgram(), "uTextured");
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glViewport(0, 0, WIDTH, HEIGHT);
    }

    bool IsReady() const { return m_ready; }
    // The triangles as the device takes them: clip space, texture
    // coordinates over the texture's size.
    void Upload(const std::vector<RasterTriangle>& triangles, bool textured)
    {
        std::vector<GLVertex> vertices;
        vertices.reserve(triangles.size() * 3);
        for (const RasterTriangle& triangle : triangles) {
            for (const auto& corner : triangle.m_corners) {
                GLVertex vertex{};
                vertex.m_position[0] = float(corner.m_x) / (WIDTH / 2.0f) - 1.0f;
                vertex.m_position[1] = 1.0f - float(corner.m_y) / (HEIGHT / 2.0f);
                vertex.m_colour[0] = uint8_t(corner.m_colour >> 16);
                vertex.m_colour[1] = uint8_t(corner.m_colour >> 8);
                vertex.m_colour[2] = uint8_t(corner.m_colour);
                vertex.m_colour[3] = 255;
                vertex.m_texCoord[0] = corner.m_u / 128.0f;
                vertex.m_texCoord[1] = corner.m_v / 128.0f;
                vertices.push_back(vertex);
            }
        }
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(GLVertex)), vertices.data(), GL_STATIC_DRAW);
        glUniform1f(m_textured, textured ? 1.0f : 0.0f);
        m_count = GLsizei(vertices.size());
    }
    void Draw() { glDrawArrays(GL_TRIANGLES, 0, m_count); }

private:
    bench_support::OffscreenRenderDevice m_target;
    vmk::unique_ptr<RenderStateCaches> m_caches;
    vmk::unique_ptr<ShaderProgram> m_program;
    GLuint m_texture = 0;
    GLuint m_buffer = 0;
    GLuint m_vao = 0;
    GLint m_textured = -1;
    GLsizei m_count = 0;
    bool m_ready = false;
};

GLFrame& GetFrame()
{
    static GLFrame* s_pFrame = new GLFrame();
    return *s_pFrame;
}

void Device(benchmark::State& state, bool textured)
{
    GLFrame& frame = GetFrame();
    if (!frame.IsReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    frame.Upload(MakeTriangles(size_t(state.range(0)), textured), textured);
    for (auto _ : state) {
        frame.Draw();
        glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void Triangles_Ours(benchmark::State& state) { Software(state, false); }
void Triangles_Base(benchmark::State& state) { Device(state, false); }
void TexturedTriangles_Ours(benchmark::State& state) { Software(state, true); }
void TexturedTriangles_Base(benchmark::State& state) { Device(state, true); }

// A 12-face cube of side 60 seen from 1400 away.
vmk::shared_ptr<tidemark::ModelLit> MakeCube()
{
    vmk::shared_ptr<tidemark::ModelLit> model = tidemark::ModelLit::Create();
    model->m_vertexCount = 8;
    model->m_vertexX = tidemark::ModelLit::IntArray(8);
    model->m_vertexY = tidemark::ModelLit::IntArray(8);
    model->m_vertexZ = tidemark::ModelLit::IntArray(8);
    for (int32_t i = 0; i < 8; ++i) {
        model->m_vertexX[i] = (i & 1) ? 30 : -30;
        model->m_vertexY[i] = (i & 2) ? 30 : -30;
        model->m_vertexZ[i] = (i & 4) ? 30 : -30;
    }
    const int32_t faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                  {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    model->m_faceCount = 12;
    for (auto* pArray : {&model->m_faceA, &model->m_faceB, &model->m_faceC, &model->m_faceColourA,
                         &model->m_faceColourB, &model->m_faceColourC}) {
        *pArray = tidemark::ModelLit::IntArray(12);
    }
    for (int32_t face = 0; face < 12; ++face) {
        model->m_faceA[face] = faces[face][0];
        model->m_faceB[face] = faces[face][1];
        model->m_faceC[face] = faces[face][2];
        model->m_faceColourA[face] = 900 + face * 3000;
        model->m_faceColourC[face] = -1;
    }
    return model;
}

void Picture36x32_Ours(benchmark::State& state)
{
    tidemark::OffscreenSoftwarePixToolkit toolkit;
    vmk::shared_ptr<tidemark::ModelLit> cube = MakeCube();
    for (auto _ : state) {
        toolkit.SetCanvasSize(36, 32);
        toolkit.GetSceneDrawer().GetModelDrawer().DrawModel(*cube, 150, 300, 40, 0, 0, 5, 1400);
        benchmark::DoNotOptimize(toolkit.GetPix2D().GetPixels());
    }
}

void Picture36x32_Base(benchmark::State& state)
{
    GLFrame& frame = GetFrame();
    if (!frame.IsReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    frame.Upload(MakeTriangles(12, false), false);
    std::vector<uint32_t> pixels(36 * 32);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        frame.Draw();
        glReadPixels(0, 0, 36, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

// A square sheet of n x n quads (2n^2 faces) of side 600, each quad a colour
// of its own, seen face on from 1400 away: it fills about half the frame
// whatever n is, so the sizes differ in faces, not in pixels.
vmk::shared_ptr<tidemark::ModelLit> MakeSheet(int32_t n)
{
    vmk::shared_ptr<tidemark::ModelLit> model = tidemark::ModelLit::Create();
    const int32_t vertices = (n + 1) * (n + 1);
    const int32_t faces = 2 * n * n;
    model->m_vertexCount = vertices;
    model->m_vertexX = tidemark::ModelLit::IntArray(vertices);
    model->m_vertexY = tidemark::ModelLit::IntArray(vertices);
    model->m_vertexZ = tidemark::ModelLit::IntArray(vertices);
    for (int32_t i = 0; i < vertices; ++i) {
        model->m_vertexX[i] = (i % (n + 1)) * 600 / n - 300;
        model->m_vertexY[i] = (i / (n + 1)) * 600 / n - 300;
        model->m_vertexZ[i] = ((i * 7) % 5) * 4;
    }
    model->m_faceCount = faces;
    for (auto* pArray : {&model->m_faceA, &model->m_faceB, &model->m_faceC, &model->m_faceColourA,
                         &model->m_faceColourB, &model->m_faceColourC}) {
        *pArray = tidemark::ModelLit::IntArray(faces);
    }
    for (int32_t quad = 0; quad < n * n; ++quad) {
        const int32_t corner = quad / n * (n + 1) + quad % n;
        const int32_t below = corner + n + 1;
        const int32_t pairs[2][3] = {{corner, below, corner + 1}, {corner + 1, below, below + 1}};
        for (int32_t half = 0; half < 2; ++half) {
            const int32_t face = quad * 2 + half;
            model->m_faceA[face] = pairs[half][0];
            model->m_faceB[face] = pairs[half][1];
            model->m_faceC[face] = pairs[half][2];
            model->m_faceColourA[face] = (quad * 2731) & 0xFFFF;
            model->m_faceColourC[face] = -1;
        }
    }
    return model;
}

// Keeps the triangles a model drawer hands over, for the floor below.
class RecordingRasteriser final : public tidemark::Rasteriser3D {
public:
    RecordingRasteriser() { ResetForTarget(WIDTH, HEIGHT); }
    void DrawTriangle(const RasterTriangle& triangle) override { m_triangles.push_back(triangle); }
    void FillTriangle(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint8_t) override { ++m_fills; }
    std::vector<RasterTriangle> m_triangles;
    int64_t m_fills = 0;
};

// One model drawn whole through the model drawer (turned, projected,
// sorted back to front, rasterised) into a 1024 x 768 frame, with the pick
// test on and the pointer on the model when `pick`.
void ModelDraw(benchmark::State& state, bool pick)
{
    vmk::shared_ptr<tidemark::ModelLit> model = MakeSheet(int32_t(state.range(0)));
    tidemark::SoftwareRasteriser3D rasteriser;
    rasteriser.SetTarget(tidemark::MakeSharedPixels(uint64_t(WIDTH) * HEIGHT), WIDTH, HEIGHT);
    tidemark::ModelDrawer drawer(rasteriser);
    tidemark::MousePick mousePick;
    drawer.SetMousePick(&mousePick);
    drawer.SetClickBoxMode(tidemark::ModelDrawer::CLICK_BOX_AABB);
    const int32_t* pSin = tidemark::Trig::GetSinTable();
    const int32_t* pCos = tidemark::Trig::GetCosTable();
    const uint64_t code = tidemark::TypeCode::Make(10, 20, 1, tidemark::TypeCode::KIND_OBJECT, false, 4242);
    int64_t picked = 0;
    for (auto _ : state) {
        mousePick.Reset(WIDTH / 2 + 3, HEIGHT / 2 + 5, pick);
        drawer.DrawModelInScene(*model, 0, pSin[0], pCos[0], pSin[0], pCos[0], 0, 0, 1400, code, 0, 0, false);
        picked += mousePick.GetCount();
        benchmark::DoNotOptimize(rasteriser.GetPixels());
    }
    if (pick && picked != int64_t(state.iterations())) {
        state.SkipWithError("the pointer on the model was not picked");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * model->m_faceCount);
}

// The floor of a model draw: the triangles the drawer hands over for the
// same model, drawn straight into the same rasteriser.
void ModelDrawRasterOnly(benchmark::State& state)
{
    vmk::shared_ptr<tidemark::ModelLit> model = MakeSheet(int32_t(state.range(0)));
    RecordingRasteriser recorder;
    tidemark::ModelDrawer recordingDrawer(recorder);
    const int32_t* pSin = tidemark::Trig::GetSinTable();
    const int32_t* pCos = tidemark::Trig::GetCosTable();
    const uint64_t code = tidemark::TypeCode::Make(10, 20, 1, tidemark::TypeCode::KIND_OBJECT, false, 4242);
    recordingDrawer.DrawModelInScene(*model, 0, pSin[0], pCos[0], pSin[0], pCos[0], 0, 0, 1400, code, 0, 0, false);
    if (recorder.m_fills != 0 || recorder.m_triangles.size() != size_t(model->m_faceCount)) {
        state.SkipWithError("the drawer did not hand over one triangle a face");
        return;
    }
    tidemark::SoftwareRasteriser3D rasteriser;
    rasteriser.SetTarget(tidemark::MakeSharedPixels(uint64_t(WIDTH) * HEIGHT), WIDTH, HEIGHT);
    for (auto _ : state) {
        for (const RasterTriangle& triangle : recorder.m_triangles) {
            rasteriser.DrawTriangle(triangle);
        }
        benchmark::DoNotOptimize(rasteriser.GetPixels());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * model->m_faceCount);
}

void ModelDraw_Ours(benchmark::State& state) { ModelDraw(state, false); }
void ModelPick_Ours(benchmark::State& state) { ModelDraw(state, true); }
void ModelPick_Base(benchmark::State& state) { ModelDraw(state, false); }

} // namespace

BENCHMARK(Triangles_Ours)->Name("Triangles/ours")->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Triangles_Base)->Name("Triangles/base:llvmpipe")->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TexturedTriangles_Ours)->Name("TexturedTriangles/ours")->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TexturedTriangles_Base)->Name("TexturedTriangles/base:llvmpipe")->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Picture36x32_Ours)->Name("Picture36x32/ours");
BENCHMARK(Picture36x32_Base)->Name("Picture36x32/base:llvmpipe")->UseRealTime();
BENCHMARK(ModelDraw_Ours)->Name("ModelDraw/ours")->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModelDrawRasterOnly)->Name("ModelDraw/base:raster_only")->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModelPick_Ours)->Name("ModelPick/ours")->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModelPick_Base)->Name("ModelPick/base:no_pointer")->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
