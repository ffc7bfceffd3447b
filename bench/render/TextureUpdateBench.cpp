// Texture uploads on Mesa, headless: Texture2D::Update on the render thread
// against a raw glTexSubImage2D into a texture bound once beforehand, for
// one 1024 x 1024 RGBA8 image and for the same area as 256 tiles of 64 x 64.
// Each iteration ends with glFinish on both sides, so the driver's copy is
// counted once per upload.

#include "bench/support/OffscreenRenderDevice.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/TextureDesc.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace zun;

constexpr uint32_t SIZE = 1024;
constexpr uint32_t TILE = 64;

// A device on a small offscreen window with one 1024 x 1024 RGBA8 texture.
class UploadTarget {
public:
    UploadTarget() : m_target(64, 64), m_texels(size_t(SIZE) * SIZE * 4)
    {
        for (size_t i = 0; i < m_texels.size(); ++i) {
            m_texels[i] = static_cast<uint8_t>(i * 7);
        }
        if (!m_target.IsReady()) {
            return;
        }
        render::TextureDesc textureDesc;
        textureDesc.m_Width = SIZE;
        textureDesc.m_Height = SIZE;
        textureDesc.m_DataMipLevels = 1;
        textureDesc.m_Format = render::FORMAT_RGBA8;
        m_texture = vmk::make_unique<render::Texture2D>();
        const void* images[1] = {nullptr};
        m_ready = m_texture->Create(textureDesc, images, 0);
    }
    ~UploadTarget() { m_texture = nullptr; }

    bool IsReady() const { return m_ready; }
    render::Texture2D& Texture() { return *m_texture; }
    // The texels of the tile at (x, y), rows SIZE apart.
    const uint8_t* Texels(uint32_t x, uint32_t y) const { return m_texels.data() + (size_t(y) * SIZE + x) * 4; }

private:
    bench_support::OffscreenRenderDevice m_target;
    vmk::unique_ptr<render::Texture2D> m_texture;
    std::vector<uint8_t> m_texels;
    bool m_ready = false;
};

// Tiles read their rows out of the whole image.
void Upload(benchmark::State& state, bool ours)
{
    UploadTarget target;
    if (!target.IsReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    const uint32_t tile = state.range(0) != 0 ? TILE : SIZE;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, SIZE);
    if (!ours) {
        glBindTexture(GL_TEXTURE_2D, target.Texture().GetNativeTextureId());
    }
    for (auto _ : state) {
        for (uint32_t y = 0; y < SIZE; y += tile) {
            for (uint32_t x = 0; x < SIZE; x += tile) {
                if (ours) {
                    target.Texture().Update(0, x, y, tile, tile, render::FORMAT_RGBA8, target.Texels(x, y));
                } else {
                    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), tile, tile,
                                    GL_RGBA, GL_UNSIGNED_BYTE, target.Texels(x, y));
                }
            }
        }
        glFinish();
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    state.SetBytesProcessed(int64_t(state.iterations()) * SIZE * SIZE * 4);
}

void Update_Ours(benchmark::State& state)
{
    Upload(state, true);
}

void Update_Raw(benchmark::State& state)
{
    Upload(state, false);
}

} // namespace

// Arg 0: one 1024 x 1024 image; arg 1: 256 tiles of 64 x 64.
BENCHMARK(Update_Ours)->Name("TextureUpdate/ours")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Update_Raw)->Name("TextureUpdate/base:gles")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
