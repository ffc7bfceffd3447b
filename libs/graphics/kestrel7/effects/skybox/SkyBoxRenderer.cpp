#include "libs/graphics/kestrel7/effects/skybox/SkyBoxRenderer.h"

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/effects/skybox/SkyBox.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSlot.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/hal/render/BufferInterface.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/TextureCube.h"
#include "libs/math/primitives/Frustum.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

namespace {

DepthStencilStateDesc SkyDepthStencil()
{
    // The quad lies on the far plane: drawn where nothing nearer was, never
    // written.
    DepthStencilStateDesc desc;
    desc.m_DepthEnable = true;
    desc.m_DepthWriteEnable = false;
    desc.m_DepthFunc = COMPARE_LEQUAL;
    return desc;
}

void AddCubeBinding(DrawCallState& state, const render::TextureCube* pTexture, uint32_t unit, int32_t location)
{
    RenderPipelineState::TextureBinding binding;
    binding.m_pTexture = pTexture;
    binding.m_TextureUnit = unit;
    binding.m_SamplerLocation = location;
    binding.m_Flags = 1;
    state.GetRenderPipelineState().m_TextureBindings.push_back(binding);
}

} // namespace

SkyBoxRenderer::SkyBoxRenderer() : m_depthStencilState(SkyDepthStencil()) {}

SkyBoxRenderer::~SkyBoxRenderer() = default;

void SkyBoxRenderer::UpdateQuad(uint32_t width, uint32_t height, const SceneViewData& view)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    m_orthoProjection = Matrix4x4::Identity();
    m_orthoProjection.m[0][0] = 2.0f / w;
    m_orthoProjection.m[1][1] = 2.0f / h;
    m_orthoProjection.m[3][0] = -1.0f;
    m_orthoProjection.m[3][1] = -1.0f;

    Matrix4x4 rotation = view.viewMatrix;
    rotation.m[3][0] = 0.0f;
    rotation.m[3][1] = 0.0f;
    rotation.m[3][2] = 0.0f;
    rotation.m[3][3] = 1.0f;
    const Frustum sky(rotation, m_skyProjection);
    const Frustum& viewFrustum = view.frustum;
    const float corners[4][2] = {{0.0f, h}, {w, h}, {0.0f, 0.0f}, {w, 0.0f}};
    for (uint32_t i = 0; i < 4; ++i) {
        const Frustum::PlaneIndex vertical = i < 2 ? Frustum::PLANE_TOP : Frustum::PLANE_BOTTOM;
        const Frustum::PlaneIndex horizontal = (i & 1) == 0 ? Frustum::PLANE_LEFT : Frustum::PLANE_RIGHT;
        SkyQuadVertex& vertex = m_quad[i];
        vertex.position[0] = corners[i][0];
        vertex.position[1] = corners[i][1];
        const Vector3 direction =
            IntersectPlanes(sky.GetPlane(Frustum::PLANE_NEAR), sky.GetPlane(vertical), sky.GetPlane(horizontal));
        vertex.normal[0] = direction.x;
        vertex.normal[1] = direction.y;
        vertex.normal[2] = -direction.z;
        const Vector3 farCorner = IntersectPlanes(viewFrustum.GetPlane(Frustum::PLANE_FAR),
                                                  viewFrustum.GetPlane(vertical), viewFrustum.GetPlane(horizontal));
        vertex.scatteringViewDirection[0] = farCorner.x - view.cameraPosition.x;
        vertex.scatteringViewDirection[1] = farCorner.y - view.cameraPosition.y;
        vertex.scatteringViewDirection[2] = farCorner.z - view.cameraPosition.z;
    }
}

void SkyBoxRenderer::Render(const SkyBoxItem& item, RenderContext& context, const DrawCallState& drawCallState,
                            const SceneViewData& view, uint32_t renderPassType, const EffectManager& effects)
{
    const SkyBox* pSkyBox = item.GetSkyBox();
    ZUN_ASSERT_MSG(pSkyBox != nullptr, "pSkyBox != nullptr");
    const render::TextureCube* pCurrent = pSkyBox->GetCurrentMap().get();
    const render::TextureCube* pTarget = pSkyBox->GetTargetMap().get();
    if (pCurrent == nullptr && pTarget == nullptr) {
        return;
    }
    const ShaderSlot& slot = pSkyBox->GetMaterial().GetShaderSlot(renderPassType);
    const std::shared_ptr<Shader>& shader = ShaderSlot::GetShader(slot, view);
    ZUN_ASSERT_MSG(shader != nullptr, "No shader program available for this render pass");
    if (!shader->IsReady()) {
        return;
    }
    DrawCallState state(drawCallState);
    ShaderProgram& program = shader->GetProgram();
    state.GetRenderPipelineState().m_pShaderProgram = &program;

    ZUN_ASSERT(view.pViewport != nullptr);
    UpdateQuad(static_cast<uint32_t>(view.pViewport->width), static_cast<uint32_t>(view.pViewport->height), view);
    if (!m_vertexBuffer.IsCreated()) {
        m_vertexBuffer.Create(sizeof(m_quad), BUFFER_FLAG_DYNAMIC, m_quad.data());
        m_inputAssemblerState.SetVertexBuffer(&SkyBox::GetVertexDeclaration(), &m_vertexBuffer);
    } else {
        m_vertexBuffer.Update(0, sizeof(m_quad), m_quad.data(), BUFFER_UPDATE_DISCARD);
    }

    effects.ApplyEffects(state, context, program, slot.GetEffectiveDefines());
    program.SetMatrices("uProjectionMatrix", 1, &m_orthoProjection.m[0][0]);
    ZUN_ASSERT_MSG((pCurrent != nullptr && pCurrent->IsCreated()) || (pTarget != nullptr && pTarget->IsCreated()),
                   "(pSkyBox->m_currentMap && pSkyBox->m_currentMap->IsCreated()) || (pSkyBox->m_targetMap && "
                   "pSkyBox->m_targetMap->IsCreated())");
    program.SetSampler("uSkyBoxUseFirst", pCurrent != nullptr ? 1 : 0);
    AddCubeBinding(state, pCurrent != nullptr ? pCurrent : pTarget, 0, program.GetUniformLocation("uSkyBoxMap1"));
    program.SetSampler("uSkyBoxUseSecond", pTarget != nullptr ? 1 : 0);
    AddCubeBinding(state, pTarget != nullptr ? pTarget : pCurrent, 1, program.GetUniformLocation("uSkyBoxMap2"));
    program.SetFloat("uSkyBoxInterpolant", item.GetInterpolant());
    program.SetFloat("uExposure", pSkyBox->GetExposure());

    state.SetInputAssemblerState(&m_inputAssemblerState);
    context.Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4);
    state.SetInputAssemblerState(nullptr);
}

} // namespace zun::graphics
