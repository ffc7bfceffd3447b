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

    // Either of the two flags enables texture 1 of a KS5 record.
    bool HasTexture1() const { return m_hasTexture1A || m_hasTexture1B; }
};

} // namespace zun::graphics
