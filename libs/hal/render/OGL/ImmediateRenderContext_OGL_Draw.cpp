// The draw half of the immediate context: vertex input (vertex-array objects
// or attribute pointers), the pipeline and draw-call states, and the draws
// with their statistics.

#include "libs/hal/render/BlendState.h"
#include "libs/hal/render/BufferInterface.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DepthStencilState.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/InputAssemblerState.h"
#include "libs/hal/render/OutputMergerState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/RenderTypeUtils.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/vmk/Assert.h"

namespace zun {

namespace {

// The fewest vertices or indices that make one primitive of the mode.
uint32_t GetMinimumCount(uint32_t mode)
{
    switch (mode) {
    case GL_POINTS:
        return 1;
    case GL_LINES:
    case GL_LINE_LOOP:
    case GL_LINE_STRIP:
        return 2;
    default:
        return 3;
    }
}

} // namespace

void ImmediateRenderContext::BindDefaultVAO()
{
    if (RenderDevice::Instance().GetDeviceCaps().m_GLVertexArrayObjects && m_defaultVAO.IsValid()) {
        if (m_StateCache.m_VAO != m_defaultVAO.GetNativeVAO()) {
            m_defaultVAO.Bind(*this);
        }
        ZUN_ASSERT(m_StateCache.m_VAO == m_defaultVAO.GetNativeVAO());
    }
}

void ImmediateRenderContext::SetVertexBuffers(uint32_t numBuffers, const uint32_t* pNames)
{
    ZUN_ASSERT(m_InsideBeginEnd);
    ZUN_ASSERT(numBuffers > 0);
    ZUN_ASSERT(numBuffers <= GLStateCache::MAX_VERTEX_STREAMS);
    ZUN_ASSERT(m_StateCache.m_VAO == m_defaultVAO.GetNativeVAO());
    for (uint32_t stream = 0; stream < numBuffers; ++stream) {
        const uint32_t name = pNames[stream];
        if (name != 0) {
            ZUN_GL(glBindBuffer(GL_ARRAY_BUFFER, name));
            CheckGLCall("glBindBuffer");
        }
        m_StateCache.m_GLVertexBuffers[stream] = name;
    }
}

void ImmediateRenderContext::SetIndexBuffer(uint32_t name)
{
    ZUN_ASSERT(m_InsideBeginEnd);
    ZUN_ASSERT(m_StateCache.m_VAO == m_defaultVAO.GetNativeVAO());
    ZUN_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name));
    CheckGLCall("glBindBuffer");
    m_StateCache.m_GLIndexBuffer = name;
}

void ImmediateRenderContext::SetupVertexAttributes(const VertexDeclaration& decl,
                                                   const std::array<uint32_t, GLStateCache::MAX_VERTEX_STREAMS>& names,
                                                   bool building)
{
    const uint32_t numElements = decl.GetNumElements();
    int32_t boundStream = -1;
    if (decl.GetNumStreams() == 1) {
        const uint32_t vertexBuffer = names[decl.GetElement(0).m_Stream];
        if (building) {
            ZUN_ASSERT(vertexBuffer > 0);
            ZUN_ASSERT(glIsBuffer(vertexBuffer));
        }
        ZUN_GL(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer));
        CheckGLCall("glBindBuffer GL_ARRAY_BUFFER");
        boundStream = decl.GetElement(0).m_Stream;
    }
    for (uint32_t i = 0; i < numElements; ++i) {
        const VertexElementDesc& elemDesc = decl.GetElement(i);
        if (elemDesc.m_UsageSemantic == VERTEX_USAGE_DUMMY) {
            ZUN_GL(glDisableVertexAttribArray(i));
            CheckGLCall("glDisableVertexAttribArray");
            continue;
        }
        if (elemDesc.m_Stream != boundStream) {
            const uint32_t vertexBuffer = names[elemDesc.m_Stream];
            ZUN_ASSERT(vertexBuffer > 0);
            if (building) {
                ZUN_ASSERT(glIsBuffer(vertexBuffer));
            }
            ZUN_GL(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer));
            CheckGLCall("glBindBuffer GL_ARRAY_BUFFER");
            boundStream = elemDesc.m_Stream;
        }
        const uint32_t stride = decl.GetVertexStride(static_cast<uint32_t>(elemDesc.m_Stream));
        const uint32_t offset = decl.GetOffset(i);
        const ShaderInputFormatInfo& info = GetShaderInputFormatInfo(elemDesc.m_Format);
        if ((stride + offset) % GetShaderInputElementComponentSize(elemDesc.m_Format) != 0) {
            ZUN_FAIL("Attribute %s not aligned to multiple of its size", elemDesc.m_Name);
        }
        ZUN_GL(glEnableVertexAttribArray(i));
        CheckGLCall("glEnableVertexAttribArray");
        ZUN_GL(glVertexAttribPointer(i, static_cast<GLint>(info.m_Count), info.m_GLType,
                                     elemDesc.m_Normalised != 0 ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride),
                                     reinterpret_cast<const void*>(static_cast<uintptr_t>(offset))));
        CheckGLCall("glVertexAttribPointer");
    }
    const uint32_t maxAttributes = static_cast<uint32_t>(RenderDevice::Instance().GetDeviceCaps().m_MaxVertexAttribs);
    for (uint32_t i = numElements; i < maxAttributes; ++i) {
        ZUN_GL(glDisableVertexAttribArray(i));
        CheckGLCall("glDisableVertexAttribArray");
    }
}

void ImmediateRenderContext::SetVertexDeclaration(const VertexDeclaration* pVertexDecl)
{
    ZUN_ASSERT(m_InsideBeginEnd && pVertexDecl);
    BindDefaultVAO();
    if (pVertexDecl->GetNumStreams() == 1) {
        ZUN_ASSERT(m_StateCache.m_GLVertexBuffers[pVertexDecl->GetElement(0).m_Stream] > 0);
    }
    SetupVertexAttributes(*pVertexDecl, m_StateCache.m_GLVertexBuffers, false);
}

void ImmediateRenderContext::SetInputAssemblerState(InputAssemblerState* pIAState, OnContextThread)
{
    if (pIAState == nullptr) {
        BindDefaultVAO();
        return;
    }
    if (!pIAState->ShouldUseVAO()) {
        ZUN_ASSERT(pIAState->IsValidCachedState());
        BindDefaultVAO();
        SetIndexBuffer(pIAState->GetCachedIndexBufferName());
        SetVertexBuffers(GLStateCache::MAX_VERTEX_STREAMS, pIAState->GetCachedVertexBufferNames().data());
        SetVertexDeclaration(pIAState->GetVertexDeclaration());
        return;
    }
    if (pIAState->GetVAOName() == m_StateCache.m_VAO && m_StateCache.m_VAO != 0) {
        return;
    }
    pIAState->BindVAO(*this);
    ZUN_ASSERT(pIAState->IsValidCachedState());
}

void ImmediateRenderContext::SetShaderConstantBuffer(uint32_t index, const BufferInterface* pShaderConstBuffer)
{
    ZUN_ASSERT(m_InsideBeginEnd && pShaderConstBuffer);
    ZUN_ASSERT(pShaderConstBuffer->GetNativeBuffer() > 0);
    ZUN_ASSERT_MSG(index < GLStateCache::MAX_UNIFORM_BUFFERS, "Index of %d outside range 0 to %d",
                   static_cast<int>(index), static_cast<int>(GLStateCache::MAX_UNIFORM_BUFFERS) - 1);
    if (m_StateCache.m_GLUniformBuffers[index] == pShaderConstBuffer->GetNativeBuffer()) {
        return;
    }
    ZUN_FAIL("Uniform buffers are not available on this backend");
}

void ImmediateRenderContext::SetPipelineState(const RenderPipelineState* pPipelineState, OnContextThread)
{
    // A null pipeline stands for an empty one, which has no states.
    const BlendState* pBlendState = pPipelineState != nullptr ? pPipelineState->m_pBlendState : nullptr;
    ZUN_ASSERT(pBlendState);
    const DepthStencilState* pDepthStencilState = pPipelineState->m_pDepthStencilState;
    ZUN_ASSERT(pDepthStencilState);
    const RasterState* pRasterState = pPipelineState->m_pRasterState;
    ZUN_ASSERT(pRasterState);
    // The setters' own first test, here where it inlines: a state whose
    // stamp the cache holds is skipped without a call (the three calls cost
    // about 70 instructions a draw, most of it saving and restoring
    // registers for their compare-and-apply paths).
    if (pBlendState->GetDescStamp() != m_StateCache.m_BlendStamp) {
        SetBlendState(pBlendState, OnContextThread{});
    }
    if (pDepthStencilState->GetDescStamp() != m_StateCache.m_DepthStencilStamp) {
        SetDepthStencilState(pDepthStencilState, OnContextThread{});
    }
    if (pRasterState->GetDescStamp() != m_StateCache.m_RasterStamp) {
        SetRasterState(pRasterState, OnContextThread{});
    }
    SetShaderProgram(pPipelineState->m_pShaderProgram, OnContextThread{});
    BindPipelineResources(*pPipelineState);
}

void ImmediateRenderContext::BindPipelineResources(const RenderPipelineState& pipelineState)
{
    for (const RenderPipelineState::ConstantBufferBinding& binding : pipelineState.m_ConstantBuffers) {
        SetShaderConstantBuffer(binding.m_Index, binding.m_pBuffer);
    }
    for (const RenderPipelineState::TextureBinding& binding : pipelineState.m_TextureBindings) {
        SetTexture(binding.m_TextureUnit, binding.m_pTexture, binding.m_SamplerLocation, binding.m_pSamplerState,
                   OnContextThread{});
    }
    for (const RenderPipelineState::ConstantBufferBinding& binding : pipelineState.m_PostConstantBuffers) {
        SetShaderConstantBuffer(binding.m_Index, binding.m_pBuffer);
    }
}

// The functions every draw with a draw-call state runs (ApplyDrawCallState,
// Prepare, the draw wrappers) are marked hot: the linker keeps them in one
// block. Spread over the archives, their cache lines fell into the
// instruction-cache sets Mesa's own draw path already fills, and each draw
// missed about 17 lines more than a raw glDrawArrays (callgrind's cache
// model of this machine's 32 KiB 8-way L1i); grouped, about 6.
//
// The setters' "nothing changed" tests are made here, inline: the bound
// vertex-array object, the three state stamps and the program, the
// viewport, no scissor and the drawable. Only a change calls a setter, whose
// full body (which makes the same tests again) stays out of the hot block.
[[gnu::hot]] bool ImmediateRenderContext::ApplyDrawCallState(DrawCallState& drawCallState)
{
    ZUN_ASSERT(m_InsideBeginEnd);
    // Once for every setter below.
    AssertContextThread();
    InputAssemblerState* pIAState = drawCallState.GetInputAssemblerStatePtr();
    // Vertex data that does not fit its declaration skips the draw.
    if (pIAState != nullptr && !pIAState->Prepare()) {
        return false;
    }
    // SetInputAssemblerState returns at once for a vertex-array state whose
    // object is the bound one.
    const uint32_t vao = pIAState != nullptr ? pIAState->GetVAOName() : 0;
    if (vao == 0 || vao != m_StateCache.m_VAO || !pIAState->ShouldUseVAO()) [[unlikely]] {
        SetInputAssemblerState(pIAState, OnContextThread{});
    }

    // SetPipelineState with its states' stamps held by the cache and its
    // program bound does nothing but note the program and bind the
    // resources (none in the usual case).
    const RenderPipelineState* pPipelineState = drawCallState.GetRenderPipelineStatePtr();
    bool pipelineBound = false;
    if (pPipelineState != nullptr) [[likely]] {
        const BlendState* pBlendState = pPipelineState->m_pBlendState;
        const DepthStencilState* pDepthStencilState = pPipelineState->m_pDepthStencilState;
        const RasterState* pRasterState = pPipelineState->m_pRasterState;
        ShaderProgram* pShaderProgram = pPipelineState->m_pShaderProgram;
        pipelineBound = pBlendState != nullptr && pDepthStencilState != nullptr && pRasterState != nullptr &&
                        pBlendState->GetDescStamp() == m_StateCache.m_BlendStamp &&
                        pDepthStencilState->GetDescStamp() == m_StateCache.m_DepthStencilStamp &&
                        pRasterState->GetDescStamp() == m_StateCache.m_RasterStamp && pShaderProgram != nullptr &&
                        m_StateCache.m_GLProgram != 0 &&
                        pShaderProgram->GetNativeShaderProgram() == m_StateCache.m_GLProgram;
        if (pipelineBound) {
            m_pShaderProgram = pShaderProgram;
            if (!pPipelineState->m_ConstantBuffers.empty() || !pPipelineState->m_TextureBindings.empty() ||
                !pPipelineState->m_PostConstantBuffers.empty()) {
                BindPipelineResources(*pPipelineState);
            }
        }
    }
    if (!pipelineBound) [[unlikely]] {
        SetPipelineState(pPipelineState, OnContextThread{});
    }

    ZUN_ASSERT(drawCallState.HasOutputMergerState());
    OutputMergerState* pOutputMerger = drawCallState.GetOutputMergerStatePtr();
    OutputMergerState& outputMerger =
        pOutputMerger != nullptr ? *pOutputMerger : drawCallState.GetOutputMergerState();
    // SetOutputMergerState with the viewport and depth range the cache
    // holds, no scissor and none on, and the drawable bound only notes the
    // drawable. Viewports beyond SetViewports' limit take the call and its
    // assert.
    bool outputMergerBound = outputMerger.m_ScissorRects.empty() && !m_StateCache.m_ScissorEnable &&
                             outputMerger.GetRenderTargets() == nullptr &&
                             m_StateCache.m_RenderTargetsFBO == m_frameBuffer;
    if (outputMergerBound && !outputMerger.m_Viewports.empty()) {
        const Viewport& viewport = outputMerger.m_Viewports[0];
        const std::array<int32_t, 4> rect{viewport.m_X, viewport.m_Y, viewport.m_Width, viewport.m_Height};
        const std::array<float, 2> range{viewport.m_MinDepth, viewport.m_MaxDepth};
        outputMergerBound = outputMerger.m_Viewports.size() <= MAX_RENDER_TARGET_TEXTURES &&
                            rect == m_StateCache.m_Viewport && range == m_StateCache.m_DepthRange;
    }
    if (outputMergerBound) [[likely]] {
        m_StateCache.m_pRenderTargets = nullptr;
    } else {
        SetOutputMergerState(&outputMerger, OnContextThread{});
    }
    if ((outputMerger.m_ClearFlags & CLEAR_COLOUR) != 0 && !outputMerger.m_ClearColours.empty()) {
        ClearColour(outputMerger.m_ClearColours.data(), static_cast<uint32_t>(outputMerger.m_ClearColours.size()));
    }
    const uint32_t depthStencil = outputMerger.m_ClearFlags & (CLEAR_DEPTH | CLEAR_STENCIL);
    if (depthStencil != 0) {
        ClearDepthStencil(static_cast<uint32_t>(outputMerger.m_ClearStencil), depthStencil, outputMerger.m_ClearDepth);
    }
    // The clears run once, at the first draw after they were asked for.
    outputMerger.ResetClears();
    return true;
}

// Inline: only the draws here count.
inline void ImmediateRenderContext::CountDraw(uint32_t mode, uint32_t count)
{
    ++m_Stats.m_DrawCalls;
    switch (mode) {
    case GL_TRIANGLES:
        m_Stats.m_Triangles += count / 3;
        break;
    case GL_TRIANGLE_STRIP:
        m_Stats.m_Triangles += count - 2;
        break;
    case GL_LINES:
        m_Stats.m_Lines += count / 2;
        break;
    case GL_LINE_STRIP:
        m_Stats.m_Lines += count - 1;
        break;
    default:
        break;
    }
}

void ImmediateRenderContext::DrawArrays(uint32_t mode, uint32_t first, uint32_t vertexCount)
{
    ZUN_ASSERT(m_InsideBeginEnd);
    ZUN_ASSERT(IsLocked());
    ZUN_ASSERT_MSG(vertexCount >= GetMinimumCount(mode), "vertexCount >= %u for mode %u", GetMinimumCount(mode), mode);
    IssueDrawArrays(mode, first, vertexCount);
}

inline void ImmediateRenderContext::IssueDrawArrays(uint32_t mode, uint32_t first, uint32_t vertexCount)
{
    ZUN_GL(glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(vertexCount)));
    CheckGLCall("glDrawArrays");
    CountDraw(mode, vertexCount);
}

[[gnu::hot]] bool ImmediateRenderContext::DrawArrays(DrawCallState& drawCallState, uint32_t mode, uint32_t first,
                                        uint32_t vertexCount)
{
    ZUN_ASSERT_MSG(vertexCount >= GetMinimumCount(mode), "vertexCount >= %u for mode %u", GetMinimumCount(mode), mode);
    if (!ApplyDrawCallState(drawCallState)) {
        return false;
    }
    // ApplyDrawCallState asserted the frame and the count is checked above:
    // only the lock is left of DrawArrays' checks (66 -> about 45
    // instructions a draw).
    ZUN_ASSERT(IsLocked());
    IssueDrawArrays(mode, first, vertexCount);
    return true;
}

void ImmediateRenderContext::MultiDrawArrays(uint32_t mode, uint32_t drawCount, const uint32_t* pFirsts,
                                             const uint32_t* pVertexCounts)
{
    for (uint32_t i = 0; i < drawCount; ++i) {
        ZUN_ASSERT_MSG(pVertexCounts[i] >= GetMinimumCount(mode), "vertexCount[i] >= %u for mode %u",
                       GetMinimumCount(mode), mode);
    }
    for (uint32_t i = 0; i < drawCount; ++i) {
        DrawArrays(mode, pFirsts[i], pVertexCounts[i]);
    }
}

void ImmediateRenderContext::DrawElements(uint32_t mode, uint32_t indexCount, uint32_t startIndex, int32_t indexType)
{
    ZUN_ASSERT(m_InsideBeginEnd);
    ZUN_ASSERT(IsLocked());
    ZUN_ASSERT_MSG(indexCount >= GetMinimumCount(mode), "indexCount >= %u for mode %u", GetMinimumCount(mode), mode);
    const uint64_t byteOffset = uint64_t(startIndex) * render::GetIndexTypeSize(indexType);
    ZUN_GL(glDrawElements(mode, static_cast<GLsizei>(indexCount), static_cast<GLenum>(indexType),
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(byteOffset))));
    CheckGLCall("glDrawElements");
    CountDraw(mode, indexCount);
}

void ImmediateRenderContext::MultiDrawElements(uint32_t mode, uint32_t drawCount, const uint32_t* pIndexCounts,
                                               const uint64_t* pByteOffsets, int32_t indexType)
{
    ZUN_ASSERT(m_InsideBeginEnd);
    ZUN_ASSERT(IsLocked());
    for (uint32_t i = 0; i < drawCount; ++i) {
        ZUN_ASSERT_MSG(pIndexCounts[i] >= GetMinimumCount(mode), "indexCount[i] >= %u for mode %u",
                       GetMinimumCount(mode), mode);
    }
    for (uint32_t i = 0; i < drawCount; ++i) {
        ZUN_GL(glDrawElements(mode, static_cast<GLsizei>(pIndexCounts[i]), static_cast<GLenum>(indexType),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(pByteOffsets[i]))));
        CheckGLCall("glDrawElements");
        CountDraw(mode, pIndexCounts[i]);
    }
}

} // namespace zun
