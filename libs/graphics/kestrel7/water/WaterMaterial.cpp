#include "libs/graphics/kestrel7/water/WaterMaterial.h"

#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/textures/TextureManager.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/HALTextures.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderDeviceCaps.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/SamplerState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/Texture.h"
#include "libs/vmk/Assert.h"

#include <atomic>
#include <cmath>

namespace zun::graphics {

namespace {

using D = EffectDefine;

std::atomic<float> s_extinctionStrength{2.0f};

// The water's textures tile across the surface.
SamplerStateDesc WaterSampler()
{
    SamplerStateDesc desc;
    desc.m_Filter = 6;
    desc.m_WrapS = WRAP_REPEAT;
    desc.m_WrapT = WRAP_REPEAT;
    desc.m_WrapR = WRAP_REPEAT;
    return desc;
}

} // namespace

WaterMaterial::WaterMaterial()
{
    // What the water slots may ask for; the patch adds and removes the bits
    // that depend on its textures, and the scene's enabled defines pick.
    const EffectDefines requested{D::DEBUG_WIREFRAME,       D::GAMMA_CORRECT_INPUTS,      D::VIEW_TRANSFORMS,
                                  D::WATER_PARAMETERS,      D::SUNLIGHT_DIRECT_LIGHTING,  D::SPECULAR_LIGHTING,
                                  D::LIGHT_SCATTERING,      D::FOG_DISTANCE,              D::GLOBAL_ENVIRONMENTMAPPING,
                                  D::REFLECTION,            D::REFRACTION,                D::WATER_EXTINCTION,
                                  D::CLIP_PLANE,            D::CLIP_PLANE_CLAMP,          D::WATER_NORMAL_MAPS,
                                  D::WATER_FOAM_MAP};
    for (const uint32_t slot : {RENDER_PASS_MAIN, RENDER_PASS_MINIMAP, RENDER_PASS_WATER_REFLECTION,
                                RENDER_PASS_WATER_ONLY}) {
        GetShaderSlot(slot).SetRequestedDefines(requested);
    }
}

WaterMaterial::~WaterMaterial()
{
    ReleaseTextures();
}

void WaterMaterial::SetExtinctionStrength(float strength)
{
    s_extinctionStrength.store(strength, std::memory_order_relaxed);
}

float WaterMaterial::GetExtinctionStrength()
{
    return s_extinctionStrength.load(std::memory_order_relaxed);
}

uint32_t WaterMaterial::TextureFormatFlags(const RenderDeviceCaps& caps, int32_t textureSetting)
{
    uint32_t flags = render::HAL_FORMAT_RGBA8;
    if (HasCompressedTextureSupport(caps) && textureSetting != 2) {
        if (caps.m_S3TCTextures) {
            flags = render::HAL_FORMAT_DXT5;
        } else if (caps.m_ETC2Textures) {
            flags = render::HAL_FORMAT_ETC2;
        } else {
            ZUN_FAIL("compressed textures without S3TC or ETC2");
        }
    }
    return flags;
}

bool WaterMaterial::LoadTextures(TextureManager& textures, int32_t textureSetting)
{
    return LoadTextures(textures, RenderDevice::Instance().GetDeviceCaps(), textureSetting);
}

bool WaterMaterial::LoadTextures(TextureManager& textures, const RenderDeviceCaps& caps, int32_t textureSetting)
{
    if (caps.m_FeatureLevel < TEXTURED_CAPABILITY_LEVEL) {
        return true;
    }
    const uint32_t flags = TextureFormatFlags(caps, textureSetting);
    // Loads one role; true when its source is unset or its texture is there.
    const auto load = [&](TextureRole role, int32_t source, uint32_t formatFlags) {
        if (source == WaterTextureSources::NONE) {
            return true;
        }
        vmk::shared_ptr<render::Texture> texture =
            textures.GetHALTexture(TEXTURE_KIND_2D, source, formatFlags, 1, false);
        if (texture == nullptr) {
            return false;
        }
        texture->SetSamplerState(WaterSampler());
        m_textures[role] = texture;
        return true;
    };
    const bool flow1 = load(FLOW_1, m_sources.flow1, flags);
    const bool flow2 = load(FLOW_2, m_sources.flow2, flags);
    const bool mask = load(MASK, m_sources.mask, flags | render::HAL_FORMAT_SRGB);
    if (!load(FOAM, m_sources.foam, flags | render::HAL_FORMAT_SRGB)) {
        return false;
    }
    return flow1 && flow2 && mask;
}

float WaterMaterial::GetTickFade(float t) const
{
    const int32_t period = m_sources.flowFadePeriod;
    if (period <= 0 || (m_sources.extra == WaterTextureSources::NONE && m_sources.flow2 == WaterTextureSources::NONE)) {
        return 0.0f;
    }
    const float n = static_cast<float>(period);
    float c = std::fmod(t * 50.0f, 2.0f * n);
    if (c < 0.0f) {
        c += 2.0f * n;
    }
    if (!(c == c)) {
        return 0.0f;
    }
    const float fade = (c > n ? 2.0f * n - c : c) / n;
    return fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
}

void WaterMaterial::SetShaderParameters(DrawCallState& state, const SceneViewData& view, ShaderProgram& program,
                                        const SceneEffects& effects, const std::array<int32_t, 4>& units) const
{
    (void)view;
    ZUN_ASSERT_MSG(program.IsReady(), "IsReady()");
    const WaterParameters& p = m_parameters;
    program.SetVector4Components("uWaterFeatureFlags", 1.0f, 1.0f, 1.0f, 1.0f);
    const float transition = effects.IsEnabled(D::TRANSITIONS) ? p.transitionFade : 0.0f;
    program.SetVector4Components("uWaterTickFadeFoamScaleFoamDepth", p.tick, transition, p.foamScale, p.foamDepth);
    program.SetVector4("uWaterFlowMeta", p.flowMeta.data());
    alignas(16) static constexpr float extinction[4] = {4.5f, 75.0f, 300.0f, 0.0f};
    program.SetVector3("uWaterExtinctionColour", extinction);
    program.SetFloat("uWaterExtinctionStrength", GetExtinctionStrength() * 0.0001f);
    // Nothing else sets the body's turn and the texture coordinates' turn:
    // the parameter block's matrices.
    program.SetMatrices3x3("uWaterRotMatrix", 1, p.rotation.data());
    program.SetMatrices3x3("uWaterUVRotationMatrix", 1, p.uvRotation.data());
    program.SetVector4Components("uWaterNormalBRDFParams", p.waterType[6], p.waterType[5], p.brdfExtra[0],
                                 p.brdfExtra[1]);

    static constexpr const char* SAMPLERS[TEXTURE_ROLE_COUNT] = {"uWaterTextureFlow1", "uWaterTextureFlow2",
                                                                 "uWaterTextureFoam", "uWaterTextureMask"};
    RenderPipelineState& pipeline = state.GetRenderPipelineState();
    for (uint32_t role = 0; role < TEXTURE_ROLE_COUNT; ++role) {
        const render::Texture* pTexture = m_textures[role].get();
        if (pTexture == nullptr || units[role] < 0) {
            continue;
        }
        pipeline.AddTextureSampler(static_cast<uint32_t>(units[role]), pTexture,
                                   program.GetUniformLocation(SAMPLERS[role]), nullptr);
    }
}

void WaterMaterial::ReleaseTextures()
{
    for (auto& texture : m_textures) {
        texture.reset();
    }
}

} // namespace zun::graphics
