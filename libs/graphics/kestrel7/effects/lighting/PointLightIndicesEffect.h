#pragma once
// The point lights of one map square, registered for POINT_LIGHTING: a
// texture of light indices per cell (the indices map), the packed light data
// the shader reads as "uPointLightData", and a sphere per light. The owner
// of a square's point lights fills an effect and registers it under its
// square; a renderer takes the effect of the square its object lies in,
// narrows the lookup rectangle and level to the object, and lets the effect
// manager apply it. Drawing thread only, the registry included.

#include "libs/graphics/kestrel7/effects/Effect.h"
#include "libs/math/Vector.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zun::render {
class Texture;
}

namespace zun::graphics {

class PointLightIndicesEffect final : public Effect {
public:
    static constexpr uint32_t POOL_CAPACITY = 64;
    // Map squares are this many world units wide.
    static constexpr float MAP_SQUARE_SIZE = 32768.0f;
    // The shader's light array holds this many vectors.
    static constexpr uint32_t MAX_LIGHT_VECTORS = 32;
    // Registered squares at most.
    static constexpr uint32_t MAX_REGISTERED = 1400;

    struct Sphere {
        float x, y, z, radius;
    };

    PointLightIndicesEffect() = default;
    ~PointLightIndicesEffect() override = default;

    // A new effect from the pool (beyond it from the heap).
    static vmk::shared_ptr<PointLightIndicesEffect> Create();

    // Registry key of a square; x and z each take 16 bits.
    static int32_t MakeKey(int32_t mapSquareX, int32_t mapSquareZ);
    // Puts `effect` under the square (replacing what was there). False
    // when the registry is full.
    static bool Register(int32_t mapSquareX, int32_t mapSquareZ, const vmk::shared_ptr<PointLightIndicesEffect>& effect);
    // The effect of the square containing (x, z), or an empty handle.
    static const vmk::shared_ptr<PointLightIndicesEffect>& GetForPosition(const Vector3& position);
    // Ends a square's registration after dropping the effect's resources;
    // nothing for a square without one.
    static void Remove(int32_t mapSquareX, int32_t mapSquareZ);
    static uint32_t GetRegisteredCount();

    void SetTexture(const vmk::shared_ptr<render::Texture>& texture, int32_t textureUnit)
    {
        m_texture = texture;
        m_textureUnit = textureUnit;
    }
    const vmk::shared_ptr<render::Texture>& GetTexture() const { return m_texture; }
    // Copies `count` floats of light data, at most MAX_LIGHT_VECTORS
    // vectors of them, padded with zeros to whole vectors.
    void SetLightData(const float* pData, uint32_t count);
    uint32_t GetLightDataCount() const { return m_lightDataCount; }
    void SetLightSpheres(std::vector<Sphere> spheres) { m_lightSpheres = std::move(spheres); }

    void SetLevel(int32_t level) { m_level = level < 0 ? 0 : level; }
    int32_t GetLevel() const { return m_level; }
    // The effect's whole rectangle (min x, min z, max x, max z); the clamp
    // rectangle starts as it.
    void SetFullLimits(const std::array<float, 4>& limits)
    {
        m_fullLimits = limits;
        m_clampLimits = limits;
    }
    // The rectangle lookups are clamped to: the given one cut to the whole
    // rectangle (a NaN component takes the other operand).
    void SetClampRect(float minX, float minZ, float maxX, float maxZ);
    const std::array<float, 4>& GetClampLimits() const { return m_clampLimits; }
    const std::array<float, 4>& GetFullLimits() const { return m_fullLimits; }

    // Whether the sphere overlaps a light's sphere.
    bool Intersects(const Sphere& sphere) const;

    // Binds the indices map, sets level and clamp limits (programs built
    // without POINT_LIGHTING_VERTEX_DATA declare them) and the light data.
    void Apply(DrawCallState& drawCallState, RenderContext& renderContext, ShaderProgram& program) override;
    bool IsEnabled() const override { return true; }
    bool HasDrawResources() const override { return true; }
    void ReleaseResources() override { m_texture = nullptr; }

private:
    int32_t m_textureUnit = 0;
    vmk::shared_ptr<render::Texture> m_texture;
    uint32_t m_lightDataCount = 0;
    // Whole vectors: m_lightDataCount rounded up to a multiple of 4.
    std::vector<float> m_lightData;
    int32_t m_level = 0;
    std::array<float, 4> m_clampLimits{};
    std::array<float, 4> m_fullLimits{};
    std::vector<Sphere> m_lightSpheres;
};

} // namespace zun::graphics
