#pragma once
// Diffuse ambient light as order-3 spherical harmonics. Every drawn object
// carries its own coefficient set, packed into the seven vectors of
// "uIrradianceSHCoefs" that the shared SH lighting snippet evaluates:
// R, G, B linear; R, G, B quadratic; the last quadratic term of each
// channel with a constant 1. The scene blends sets with the arithmetic
// operators. Drawing thread only for the setters.

#include "libs/graphics/kestrel7/effects/Effect.h"

#include <cstdint>

namespace zun::graphics {

class Shader;

struct IrradianceSHCoefs {
    static constexpr uint32_t NUM_VECTORS = 7;

    // The default sky, packed with band weights (1, 1, 1).
    IrradianceSHCoefs();

    IrradianceSHCoefs operator+(const IrradianceSHCoefs& other) const;
    IrradianceSHCoefs operator-(const IrradianceSHCoefs& other) const;
    IrradianceSHCoefs operator*(float scale) const;

    const float* Data() const { return &m_vectors[0][0]; }

    // 28 floats, uploaded as they lie.
    alignas(16) float m_vectors[NUM_VECTORS][4];
};

class IrradianceEffect final : public Effect {
public:
    // Nine coefficients per channel, bands 0 to 2 in (l, m) order.
    static constexpr uint32_t NUM_COEFFICIENTS = 9;

    // Packs the three channels' coefficients with band weights w0, w1, w2.
    // `order` must be 3.
    static void PackCoefficients(int32_t order, const float* pRed, const float* pGreen, const float* pBlue,
                                 IrradianceSHCoefs& out, float w0, float w1, float w2);

    // The seven vectors of `coefs`, or of the neutral set (irradiance 1
    // for every normal), as "uIrradianceSHCoefs". The shader must be ready.
    static void SetCoefficients(const IrradianceSHCoefs& coefs, Shader& shader);
    static void SetNeutralCoefficients(Shader& shader);
    static const IrradianceSHCoefs& GetNeutralCoefficients();

    // The coefficients belong to each drawn object; the renderers set them.
    void Apply(DrawCallState& drawCallState, RenderContext& renderContext, ShaderProgram& program) override
    {
        (void)drawCallState;
        (void)renderContext;
        (void)program;
    }
};

} // namespace zun::graphics
