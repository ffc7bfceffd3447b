#pragma once
// PNG images as sprites: the title screen's images and the "image/png"
// pictures of the in-game message documents. Every pixel becomes
// A << 24 | RGB, except that a pixel of alpha 0 becomes 0 (transparent).

#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun {
class RGBAImage;
}

namespace zun::tidemark {

// Empty when the bytes are not a PNG that decodes.
vmk::shared_ptr<Sprite32> DecodePngToPixMap(std::span<const uint8_t> png);
vmk::shared_ptr<Sprite32> DecodePngToSprite(const vmk::shared_ptr<const vmk::vector<uint8_t>>& png);
// An image with no pixels gives a blank 0 x 0 sprite.
vmk::shared_ptr<Sprite32> RGBAImageToSprite32(const RGBAImage& image);

} // namespace zun::tidemark
