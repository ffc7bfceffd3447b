#pragma once
// What the capability set-up asks of the driver: its limits, its extension
// and shading-language strings, and whether probe uploads and probe render
// targets work. RenderDeviceCaps::Init is a function of the vendor,
// renderer and API version it is given and of these answers alone; the GL
// implementation (GLCapsProbe_OGL) asks the current context, tests answer
// from tables.

#include "libs/hal/render/TextureFormat.h"

#include <cstdint>

namespace zun {

class RenderDeviceCapsProbe {
public:
    virtual ~RenderDeviceCapsProbe() = default;

    // glGetIntegerv of a limit; `count` values (GL_MAX_VIEWPORT_DIMS has 2).
    virtual void GetIntegers(uint32_t name, int32_t* pValues, uint32_t count) = 0;
    virtual float GetFloat(uint32_t name) = 0;
    // glGetString; null when the driver answers nothing.
    virtual const char* GetString(uint32_t name) = 0;
    // Uploads a zero image of `byteCount` bytes in a compressed format to a
    // fresh texture; true when GL reports no error.
    virtual bool CompressedImage(uint32_t glFormat, uint32_t width, uint32_t height, uint32_t byteCount) = 0;
    // Creates a zero image of the format, then replaces a region with
    // `subByteCount` bytes; true when both steps report no error.
    virtual bool CompressedSubImage(uint32_t glFormat, uint32_t width, uint32_t height, uint32_t byteCount,
                                    uint32_t x, uint32_t y, uint32_t subWidth, uint32_t subHeight,
                                    uint32_t subByteCount) = 0;
    // Whether a 1 x 1 colour render target of the format is complete.
    virtual bool RenderTarget(render::TextureFormat format) = 0;
};

} // namespace zun
