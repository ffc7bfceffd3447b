// Texture data from a 4 MB DXT5 file (2048 x 2048 texels, one level: 4 MiB
// of blocks) through the texture manager, every call a miss: the
// provider's file checked and its blocks copied into a new TextureData,
// against a plain memcpy of the same block bytes into a new buffer. Goal:
// at most 1.1x the memcpy.

#include "libs/graphics/kestrel7/materials/textures/TextureManager.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"
#include "tests/support/content/EngineTextureWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::testcontent;

constexpr int32_t DXT_ARCHIVE = 52;
constexpr int32_t TEXTURE_ID = 7;

DDSLayout BenchLayout()
{
    DDSLayout layout;
    layout.width = 2048;
    layout.height = 2048;
    layout.levels = 1;
    layout.fourCC = "DXT5";
    return layout;
}

// One file, handed out as the same shared packet every time.
class OneFileProvider final : public Xr4ResourceProvider {
public:
    explicit OneFileProvider(const Bytes& file)
        : Xr4ResourceProvider(Config{}), m_packet(vmk::make_shared<CheckedPacket>(file.data(), file.size()))
    {
    }
    const DataStatus* RequestFile(const Xr4Archive&, int32_t, int32_t, const Priority*, bool) override
    {
        return DataStatus::READY;
    }
    const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive&, int32_t, int32_t,
                              const Priority*, bool, bool, bool) override
    {
        bytes = m_packet;
        return DataStatus::READY;
    }

private:
    vmk::shared_ptr<CheckedPacket> m_packet;
};

void TextureDataOurs(benchmark::State& state)
{
    const Bytes file = WriteDXTContainer(BenchLayout());
    OneFileProvider provider(file);
    Xr4Archive archive;
    archive.m_archiveId = DXT_ARCHIVE;
    MaterialSettingsTable table;
    TextureManager::Settings settings;
    settings.m_pProvider = &provider;
    settings.m_pDXTArchive = &archive;
    // No room: every call reads the file again.
    settings.m_textureDataBudget = 1;
    TextureManager manager(table, settings);
    for (auto _ : state) {
        auto data = manager.GetTextureData(TEXTURE_KIND_2D, TEXTURE_ID, 0x02);
        if (data == nullptr) {
            state.SkipWithError("texture refused");
            break;
        }
        benchmark::DoNotOptimize(data->rgbData.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void TextureDataMemcpy(benchmark::State& state)
{
    const Bytes file = WriteDXTContainer(BenchLayout());
    const size_t blockBytes = file.size() - 5 - 128;
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[blockBytes]);
        std::memcpy(copy.get(), file.data() + 5 + 128, blockBytes);
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

} // namespace

BENCHMARK(TextureDataOurs)->Name("TextureDataDXT4MB/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(TextureDataMemcpy)->Name("TextureDataDXT4MB/base:memcpy")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
