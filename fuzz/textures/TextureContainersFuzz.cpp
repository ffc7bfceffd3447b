// Reads the input as an engine texture file. The first byte picks the
// container and what is asked of it (bits 0-1: DXT, ETC, uncompressed, RAW
// sprite; bit 2: a cube; bit 3: DXT5 rather than DXT1); the rest is the
// file. An accepted file must describe a texture its data holds; an
// uncompressed one that makes a volume is reordered into slices.

#include "libs/graphics/kestrel7/materials/textures/TextureContainers.h"
#include "libs/image/ImageLog.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace zun::graphics;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zun::g_imageWarnings.SetSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const uint8_t selector = pData[0];
    const std::span<const uint8_t> bytes(pData + 1, size - 1);
    const TextureKind kind = (selector & 4) != 0 ? TEXTURE_KIND_CUBE : TEXTURE_KIND_2D;
    TextureData out;
    const char* pReason = nullptr;
    switch (selector & 3) {
    case 0:
        pReason = TextureContainers::ReadDXT(bytes, kind, (selector & 8) != 0 ? 0x02 : 0x01, out);
        break;
    case 1:
        pReason = TextureContainers::ReadETC(bytes, kind, out);
        break;
    case 2:
        pReason = TextureContainers::ReadUncompressed(bytes, kind, out);
        break;
    default:
        pReason = TextureContainers::ReadRAWSprite(bytes, out);
        break;
    }
    if (pReason != nullptr) {
        if (!out.rgbData.empty()) {
            abort();
        }
        return 0;
    }
    if (out.byteLength != out.rgbData.size() || out.width == 0 || out.height == 0 ||
        out.width > TextureContainers::MAX_DIMENSION || out.height > TextureContainers::MAX_DIMENSION ||
        out.dataMipLevels == 0 || out.dataMipLevels > TextureContainers::FullMipChain(out.width, out.height)) {
        abort();
    }
    // Containers copy what the file holds; only a sprite decodes.
    if ((selector & 3) != 3 && out.byteLength > bytes.size()) {
        abort();
    }
    uint32_t slices = 0;
    if ((selector & 3) == 2 && TextureContainers::CheckVolume(out.width, out.height, slices) == nullptr) {
        if (uint64_t(slices) * slices * slices * 4 > out.byteLength) {
            abort();
        }
        TextureContainers::ReorderVolumeSlices(out.rgbData.data(), slices);
    }
    return 0;
}
