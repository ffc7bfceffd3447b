#include "libs/hal/render/RenderToTexture.h"

#include "libs/hal/render/BuiltInShaderLibrary.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/PrimitiveType.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/Texture.h"
#include "libs/vmk/Assert.h"

namespace zun {

namespace {

// The clip square in triangle-strip order, texture rows from the bottom.
constexpr TextureVertex QUAD[4] = {
    {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, -1.0f, 0.0f, 1.0f, 0.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
    {1.0f, 1.0f, 0.0f, 1.0f, 1.0f},
};

constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

RenderToTextureState::~RenderToTextureState()
{
    m_inputAssembler.Clear();
    m_quad.Destroy();
}

bool RenderToTexture(RenderToTextureState& state, RenderContext& context, DrawCallState& drawCallState,
                     const render::Texture& sourceTexture, const PixelRect* pRect, ShaderProgram* pProgram)
{
    ZUN_ASSERT(context.IsContextThread());
    if (!sourceTexture.IsCreated()) {
        return false;
    }
    ShaderProgram& program = pProgram != nullptr ? *pProgram : BuiltInShaderLibrary::GetTextureProgram();
    if (!state.m_quad.IsCreated()) {
        state.m_quad.Create(sizeof(QUAD), 0, QUAD);
    }
    // The caller's state stays as it was: the draw works on a copy.
    DrawCallState draw(drawCallState);
    RenderPipelineState& pipeline = draw.GetRenderPipelineState();
    pipeline.m_pShaderProgram = &program;
    pipeline.m_TextureBindings.clear();
    pipeline.AddTextureSampler(0, &sourceTexture, program.GetUniformLocation(BuiltInShaderLibrary::TEXTURE_SAMPLER),
                               &CommonRenderStates::Instance().GetSamplerState(CommonRenderStates::SAMPLER_LINEAR_CLAMP));
    if (pRect != nullptr) {
        OutputMergerState& outputMerger = draw.GetOutputMergerState();
        Viewport viewport;
        viewport.m_X = pRect->m_X;
        viewport.m_Y = pRect->m_Y;
        viewport.m_Width = pRect->m_Width;
        viewport.m_Height = pRect->m_Height;
        outputMerger.m_Viewports.assign(1, viewport);
        program.SetMatrices(BuiltInShaderLibrary::WORLD_MATRIX, 1, IDENTITY);
        program.SetMatrices(BuiltInShaderLibrary::VIEW_PROJECTION_MATRIX, 1, IDENTITY);
    }
    state.m_inputAssembler.SetVertexBuffer(&program.GetVertexDeclaration(), &state.m_quad);
    draw.SetInputAssemblerState(&state.m_inputAssembler);
    return context.Draw(draw, PRIMITIVE_TRIANGLE_STRIP, 0, 4);
}

} // namespace zun
