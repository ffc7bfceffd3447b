#pragma once
// A shared array of 32-bit ARGB pixels: what sprites own and what drawing
// surfaces bind to. Whoever draws into one holds a reference, so the pixels
// live as long as any user.

#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

using PixelArray = vmk::Array<uint32_t>;
using SharedPixels = vmk::shared_ptr<PixelArray>;

// `count` pixels, all 0; an empty pointer for 0.
inline SharedPixels MakeSharedPixels(uint64_t count)
{
    if (count == 0) {
        return SharedPixels();
    }
    return vmk::make_shared<PixelArray>(count);
}

} // namespace zun::tidemark
