#include "libs/graphics/kestrel7/effects/textureatlasing/TextureAtlasing.h"

#include "libs/graphics/kestrel7/materials/shaders/Shader.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

namespace {

// Flag 1 of a texture binding: the binding belongs to this draw.
constexpr uint8_t BINDING_FLAG_PER_DRAW = 1;

void AddBinding(DrawCallState& drawCallState, const render::Texture* pTexture, int32_t unit, int32_t location)
{
    RenderPipelineState::TextureBinding binding;
    binding.m_pTexture = pTexture;
    binding.m_pSamplerState = nullptr;
    binding.m_TextureUnit = static_cast<uint32_t>(unit);
    binding.m_SamplerLocation = location;
    binding.m_Flags = BINDING_FLAG_PER_DRAW;
    drawCallState.GetRenderPipelineState().m_TextureBindings.push_back(binding);
}

} // namespace

Vector4 TextureAtlasing::GetAtlasMeta(const TextureAtlas& atlas)
{
    const auto& packer = atlas.GetSlotPacker();
    const auto& values = atlas.GetDesc().m_values;
    const int32_t mipLimit = packer.IsCompressed()
                                 ? values[graphicutils::TextureAtlasDesc::MIP_LIMIT_COMPRESSED]
                                 : values[graphicutils::TextureAtlasDesc::MIP_LIMIT];
    return Vector4(static_cast<float>(packer.GetCellsPerSide()), static_cast<float>(packer.GetCellSize()),
                   1.0f / static_cast<float>(packer.GetTextureResolution()), static_cast<float>(mipLimit - 1));
}

void TextureAtlasing::Bind(DrawCallState& drawCallState, RenderContext& context, Shader& shader,
                           const TextureAtlasReference* pReference, int32_t atlasUnit, int32_t settingsUnit)
{
    (void)context;
    if (atlasUnit == -1 || pReference == nullptr || pReference->GetAtlas() == nullptr) {
        return;
    }
    const TextureAtlas& atlas = *pReference->GetAtlas();
    const Vector4 meta = GetAtlasMeta(atlas);
    ZUN_ASSERT_MSG(shader.IsReady(), "IsReady()");
    ShaderProgram& program = shader.GetProgram();
    AddBinding(drawCallState, atlas.GetAtlasTexture(), atlasUnit, program.GetUniformLocation("uTextureAtlas"));
    ZUN_ASSERT_MSG(settingsUnit != -1, "settingsTextureUnit != -1");
    AddBinding(drawCallState, atlas.GetSettingsTexture(), settingsUnit,
               program.GetUniformLocation("uTextureAtlasSettings"));
    program.SetVector4Components("uAtlasMeta", meta.x, meta.y, meta.z, meta.w);
}

void SetTint(Shader& shader, const Vector4& colour)
{
    ZUN_ASSERT_MSG(shader.IsReady(), "IsReady()");
    shader.GetProgram().SetVector4Components("uTint", colour.x, colour.y, colour.z, colour.w);
}

void SetTintAndHighlight(Shader& shader, const Vector4& colour, float scale)
{
    SetTint(shader, colour);
    shader.GetProgram().SetFloat("uHighlightScale", scale);
}

std::string_view WriteStippleCutoutUniforms()
{
    return "   uniform highp vec4 uStippleCutoutPosDepthVisibility;\n"
           "   uniform highp vec4 uStippleCutoutStartRangeAndMinAlpha;\n";
}

} // namespace zun::graphics
