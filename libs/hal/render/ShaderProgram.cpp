// The render device layer's half of shader programs: uniforms by name, and
// binding. A uniform the program lacks has location -1, which every
// location setter ignores.

#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/vmk/Assert.h"

namespace zun {

void ShaderProgram::SetMatrices(const ShaderConstantName& name, uint32_t count, const float* pMatrices,
                                uint32_t flags)
{
    SetMatrices(GetUniformLocation(name), count, pMatrices, flags);
}

void ShaderProgram::SetMatrices3x3(const ShaderConstantName& name, uint32_t count, const float* pMatrices,
                                   uint32_t flags)
{
    SetMatrices3x3(GetUniformLocation(name), count, pMatrices, flags);
}

void ShaderProgram::SetFloatArray(const ShaderConstantName& name, uint32_t count, const float* pFloatArray,
                                  uint32_t flags)
{
    SetFloatArray(GetUniformLocation(name), count, pFloatArray, flags);
}

void ShaderProgram::SetVectorArray(const ShaderConstantName& name, uint32_t count, const float* pVectors,
                                   uint32_t flags)
{
    SetVectorArray(GetUniformLocation(name), count, pVectors, flags);
}

void ShaderProgram::SetVector4(const ShaderConstantName& name, const float* pVectors)
{
    SetVector4(GetUniformLocation(name), pVectors);
}

void ShaderProgram::SetVector4Aligned(const ShaderConstantName& name, const float* pVectors)
{
    SetVector4(GetUniformLocation(name), pVectors);
}

void ShaderProgram::SetVector3(const ShaderConstantName& name, const float* pVectors)
{
    SetVector3(GetUniformLocation(name), pVectors);
}

void ShaderProgram::SetVector4Components(const ShaderConstantName& name, float x, float y, float z, float w)
{
    SetVector4Components(GetUniformLocation(name), x, y, z, w);
}

void ShaderProgram::SetVector2(const ShaderConstantName& name, float x, float y)
{
    SetVector2(GetUniformLocation(name), x, y);
}

void ShaderProgram::SetFloat(const ShaderConstantName& name, float x)
{
    SetFloat(GetUniformLocation(name), x);
}

void ShaderProgram::SetSampler(const ShaderConstantName& name, int32_t unit)
{
    SetSampler(GetUniformLocation(name), unit);
}

void ShaderProgram::Bind(RenderContext& context)
{
    context.SetShaderProgram(this);
}

void ShaderProgram::BindOnCurrentContext()
{
    RenderContext* pContext = RenderDevice::Instance().GetCurrentThreadRenderContext();
    ZUN_ASSERT(pContext != nullptr);
    Bind(*pContext);
}

} // namespace zun
