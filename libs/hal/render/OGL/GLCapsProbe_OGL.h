#pragma once
// The capability probe over the current GL context: limits and strings by
// glGet, probe uploads and probe render targets on fresh objects that are
// deleted again. Probes read glGetError, the only place the backend does:
// their errors are the expected answer, not faults.

#include "libs/hal/render/OGL/RenderDeviceCapsProbe.h"

namespace zun {

class GLCapsProbe final : public RenderDeviceCapsProbe {
public:
    void GetIntegers(uint32_t name, int32_t* pValues, uint32_t count) override;
    float GetFloat(uint32_t name) override;
    const char* GetString(uint32_t name) override;
    bool CompressedImage(uint32_t glFormat, uint32_t width, uint32_t height, uint32_t byteCount) override;
    bool CompressedSubImage(uint32_t glFormat, uint32_t width, uint32_t height, uint32_t byteCount, uint32_t x,
                            uint32_t y, uint32_t subWidth, uint32_t subHeight, uint32_t subByteCount) override;
    bool RenderTarget(render::TextureFormat format) override;
};

} // namespace zun
