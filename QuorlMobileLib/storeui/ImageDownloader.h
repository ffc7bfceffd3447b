#pragma once
// The store screens' images: a placeholder from the application's images
// at once, then the server's image at an address of the shop document. The
// address must be https; the reply must be a PNG of at most MAX_BYTES and
// MAX_SIDE pixels a side, or the placeholder stays. A later load of the
// same image view wins over an earlier one still on its way. Main thread.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/uikit/app/Image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zun {

namespace platform {
class ImageView;
}

class ImageDownloader {
public:
    static constexpr size_t MAX_BYTES = 1u << 20;
    static constexpr uint32_t MAX_SIDE = 2048;

    // Shows the placeholder and the activity indicator, then fetches the
    // address (none or an address that is not https: the placeholder stays).
    static void Load(const vmk::shared_ptr<platform::ImageView>& imageView, const std::optional<vmk::string>& address,
                     std::string_view placeholderName);

    // The PNG's pixels; none when the bytes are not a PNG within the limits.
    static std::optional<platform::Image> DecodePng(std::span<const uint8_t> bytes);
    // An image by file name from the application's resources, then the
    // library's bundle; null when neither has it. Kept once loaded.
    static vmk::shared_ptr<const platform::Image> ImageNamed(std::string_view name);
    // Loads started and not yet answered.
    static uint32_t PendingCount();
};

} // namespace zun
