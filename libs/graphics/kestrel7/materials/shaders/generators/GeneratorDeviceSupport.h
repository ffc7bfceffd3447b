#pragma once
// What the render device lets the generated texts use beyond GLSL ES 1.00,
// for the generators whose optional defines need it: a define the device
// cannot compile is left out of the generator's optional set, so the shader
// cache refuses a request with it instead of failing at compile time.

#include "libs/graphics/kestrel7/effects/EffectDefines.h"
#include "libs/hal/render/RenderDeviceCaps.h"

namespace zun::graphics {

struct GeneratorDeviceSupport {
    // Multisample textures read in the pixel stage (MSAA).
    bool m_multisampleReads = false;
    // Integer samplers (GLSL ES 3.00: CAUSTICS_STENCIL).
    bool m_integerSamplers = false;
    // Image loads (GLSL ES 3.10: CAUSTICS_COMPUTE).
    bool m_imageLoads = false;

    static GeneratorDeviceSupport FromDevice(const RenderDeviceCaps& caps)
    {
        // The device reads generated texts as GLSL ES 1.00 below GLSL 1.30
        // (see ShaderUtils::WriteShaderPreamble).
        const int32_t version = caps.m_GLSLVerMajor * 100 + caps.m_GLSLVerMinor;
        GeneratorDeviceSupport support;
        support.m_multisampleReads = caps.m_MultisampleTextures && version >= 310;
        support.m_integerSamplers = version >= 300;
        support.m_imageLoads = version >= 310;
        return support;
    }

    // `defines` without those the device cannot compile.
    EffectDefines Supported(EffectDefines defines) const
    {
        if (!m_multisampleReads) {
            defines.Reset(static_cast<uint32_t>(EffectDefine::MSAA));
        }
        if (!m_integerSamplers) {
            defines.Reset(static_cast<uint32_t>(EffectDefine::CAUSTICS_STENCIL));
        }
        if (!m_imageLoads) {
            defines.Reset(static_cast<uint32_t>(EffectDefine::CAUSTICS_COMPUTE));
        }
        return defines;
    }
};

} // namespace zun::graphics
