#include "libs/tidemark/quorl3/graphics/DecodePngToPixMap.h"

#include "libs/image/DecodePNG.h"
#include "libs/image/RGBAImage.h"

namespace zun::tidemark {

vmk::shared_ptr<Sprite32> RGBAImageToSprite32(const RGBAImage& image)
{
    auto sprite = vmk::make_shared<Sprite32>(int32_t(image.GetWidth()), int32_t(image.GetHeight()));
    uint32_t* pOut = sprite->GetPixels();
    if (pOut == nullptr) {
        return sprite;
    }
    const uint8_t* pIn = image.GetPixels();
    const uint64_t count = sprite->GetPixelCount();
    for (uint64_t i = 0; i < count; ++i, pIn += 4) {
        pOut[i] = pIn[3] == 0 ? 0
                              : (uint32_t(pIn[3]) << 24) | (uint32_t(pIn[0]) << 16) | (uint32_t(pIn[1]) << 8) | pIn[2];
    }
    return sprite;
}

vmk::shared_ptr<Sprite32> DecodePngToPixMap(std::span<const uint8_t> png)
{
    RGBAImage image;
    if (!DecodePNG(image, png)) {
        return {};
    }
    return RGBAImageToSprite32(image);
}

vmk::shared_ptr<Sprite32> DecodePngToSprite(const vmk::shared_ptr<const vmk::vector<uint8_t>>& png)
{
    if (!png) {
        return {};
    }
    return DecodePngToPixMap(std::span<const uint8_t>(png->data(), png->size()));
}

} // namespace zun::tidemark
