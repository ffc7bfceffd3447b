#include "libs/image/EncodePNG.h"

#include <cstring>
#include <png.h>

namespace zun {

bool EncodePNG(const RGBAImage& image, std::vector<uint8_t>& png)
{
    png.clear();
    if (image.IsEmpty() || image.GetWidth() == 0 || image.GetHeight() == 0) {
        return false;
    }
    png_image description;
    std::memset(&description, 0, sizeof(description));
    description.version = PNG_IMAGE_VERSION;
    description.width = image.GetWidth();
    description.height = image.GetHeight();
    description.format = PNG_FORMAT_RGBA;
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&description, nullptr, &size, 0, image.GetPixels(), 0, nullptr) == 0 ||
        size == 0) {
        png_image_free(&description);
        return false;
    }
    png.resize(size);
    if (png_image_write_to_memory(&description, png.data(), &size, 0, image.GetPixels(), 0, nullptr) == 0) {
        png_image_free(&description);
        png.clear();
        return false;
    }
    png.resize(size);
    return true;
}

} // namespace zun
