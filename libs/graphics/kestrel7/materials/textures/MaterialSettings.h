#pragma once
// One material's record of the material settings table: which textures it
// uses and how large they are, and the shading parameters that the texture
// atlas packs into the material's settings slot. A KS5 record has up to two
// textures of one size (texture 0 is the cube map's texture for a material
// with the cube-map flag); a KS7 record has three, each with its own size.

#include <cstdint>

namespace zun::graphics {

struct MaterialSettings {
    // Texture wrap modes are 0..3; a record may leave either unset.
    static constexpr int32_t WRAP_MODE_UNSET = -1;

    struct Vector2 {
        float x = 0.0f;
        float y = 0.0f;
    };

    bool IsValid() const { return m_valid; }
    bool IsKS7() const { return m_ks7; }

    bool m_valid = false;
    bool m_ks7 = false;
    int32_t m_materialId = -1;

    // KS5 textures.
    int32_t m_textureSize = 0;
    bool m_hasTexture0 = false;
    bool m_hasTexture1A = false;
    bool m_hasTexture1B = false;
    bool m_hasCubeMap = false;
    int32_t m_texture0Id = -1;
    int32_t m_texture1Id = -1;

    // KS7 textures.
    int32_t m_ks7TextureIds[3] = {-1, -1, -1};
    int32_t m_ks7TextureSizes[3] = {0, 0, 0};

    // Shading parameters.
    float m_ks5ParamA = 0.0f;
    // 24-bit RGB; 0: none.
    int32_t m_colour = 0;
    float m_paramB = 0.0f;
    float m_paramC = 0.0f;
    float m_paramD = 0.0f;
    Vector2 m_vectorA;
    Vector2 m_vectorB;
    Vector2 m_vectorC;
    float m_paramE = 0.0f;
    float m_paramF = 0.0f;
    float m_paramG = 0.0f;
    int32_t m_wrapModeU = WRAP_MODE_UNSET;
    int32_t m_wrapModeV = WRAP_MODE_UNSET;

    // How an instance drawn with the material renders it. The switches are
    // the material flag bits they set on the instance: bit 0 KS7, bits 1-3
    // texture alpha usage, bits 4, 5 and 9 batch-flag bits, bit 7 casts
    // shadows, bit 8 receives shadows, bit 12 tint pass, bit 13 stipple
    // cut-out; other bits are ignored.
    uint64_t m_switches = uint64_t(1) << 7;
    // 0 opaque, 1 alpha-tested with m_alphaTestThreshold, 2 alpha-blended.
    uint8_t m_blendMode = 0;
    uint8_t m_alphaTestThreshold = 0;
    // Identifies the definition the record was made from; instances drawn
    // with different definitions are not merged. 0: the default.
    uint32_t m_definitionId = 0;
    // -1: none.
    int32_t m_environmentTextureId = -1;
    // -1: none; 0 or more: a viewport map; below -1: no scattering or fog.
    int32_t m_viewportMapMode = -1;
    float m_refractionStrength = 0.0f;
    // 1.000293 / index of refraction.
    float m_refractionIndexRatio = 1.52f;
    float m_refractionOffset = 0.0f;
    // 0 always drawn; 1 only while the scene has TEXTURE_ALBEDO_GLOBAL;
    // 2 only while it has not.
    uint8_t m_visibilityCondition = 0;
    // How strongly the material's colour replaces the vertex colours: a
    // byte for KS5 records, a fraction 0..1 of the way to none for KS7 ones;
    // and the brightness added.
    uint8_t m_colourAmount = 0;
    float m_ks7ColourAmount = 1.0f;
    uint8_t m_brightness = 0;

    // Either of the two flags enables texture 1 of a KS5 record.
    bool HasTexture1() const { return m_hasTexture1A || m_hasTexture1B; }
};

} // namespace zun::graphics
