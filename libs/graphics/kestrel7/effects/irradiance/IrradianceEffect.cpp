#include "libs/graphics/kestrel7/effects/irradiance/IrradianceEffect.h"

#include "libs/graphics/kestrel7/materials/shaders/Shader.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/vmk/Assert.h"

#include <cmath>

namespace zun::graphics {

namespace {

constexpr float C0 = 0.28207651f;
constexpr float C1 = 0.3257139f;
constexpr float C2 = 0.27311942f;
constexpr float C3 = 0.07884278f;
constexpr float THREE_C3 = 0.23652834f;
constexpr float C4 = 0.13655971f;

constexpr float DEFAULT_RED[IrradianceEffect::NUM_COEFFICIENTS] = {
    1.330239f,    -0.4451939f, 0.0193812f, 0.09358648f, -0.03214186f,
    -0.01431302f, 0.09865848f, 0.03754163f, 0.2792837f};
constexpr float DEFAULT_GREEN[IrradianceEffect::NUM_COEFFICIENTS] = {
    1.965308f,   -0.6943697f, 0.007591078f, 0.1444505f, -0.0506238f,
    0.01407675f, 0.1954696f,  0.02476755f,  0.520908f};
constexpr float DEFAULT_BLUE[IrradianceEffect::NUM_COEFFICIENTS] = {
    2.565792f,   -1.170273f, 0.05226658f,  0.06021209f, 0.06884041f,
    0.04985521f, 0.2444134f, -0.01394136f, 0.5907138f};

const ShaderConstantName IRRADIANCE_COEFS("uIrradianceSHCoefs");

IrradianceSHCoefs MakeNeutral()
{
    IrradianceSHCoefs coefs;
    for (auto& vector : coefs.m_vectors) {
        vector[0] = vector[1] = vector[2] = vector[3] = 0.0f;
    }
    for (uint32_t i = 0; i < 3; ++i) {
        coefs.m_vectors[i][3] = 1.0f;
    }
    return coefs;
}

template <class Op>
IrradianceSHCoefs Combine(const IrradianceSHCoefs& a, const IrradianceSHCoefs& b, Op op)
{
    IrradianceSHCoefs result = a;
    for (uint32_t v = 0; v < IrradianceSHCoefs::NUM_VECTORS; ++v) {
        for (uint32_t c = 0; c < 4; ++c) {
            result.m_vectors[v][c] = op(a.m_vectors[v][c], b.m_vectors[v][c]);
        }
    }
    return result;
}

} // namespace

IrradianceSHCoefs::IrradianceSHCoefs() : m_vectors{}
{
    IrradianceEffect::PackCoefficients(3, DEFAULT_RED, DEFAULT_GREEN, DEFAULT_BLUE, *this, 1.0f, 1.0f, 1.0f);
}

IrradianceSHCoefs IrradianceSHCoefs::operator+(const IrradianceSHCoefs& other) const
{
    return Combine(*this, other, [](float a, float b) { return a + b; });
}

IrradianceSHCoefs IrradianceSHCoefs::operator-(const IrradianceSHCoefs& other) const
{
    return Combine(*this, other, [](float a, float b) { return a - b; });
}

IrradianceSHCoefs IrradianceSHCoefs::operator*(float scale) const
{
    return Combine(*this, *this, [scale](float a, float) { return a * scale; });
}

void IrradianceEffect::PackCoefficients(int32_t order, const float* pRed, const float* pGreen, const float* pBlue,
                                        IrradianceSHCoefs& out, float w0, float w1, float w2)
{
    ZUN_ASSERT_MSG(order == 3, "order == 3");
    const float* channels[3] = {pRed, pGreen, pBlue};
    const float c0w0 = C0 * w0;
    const float c1w1 = C1 * w1;
    const float c2w2 = C2 * w2;
    const float c3w2 = C3 * w2;
    const float threeC3w2 = THREE_C3 * w2;
    const float c4w2 = C4 * w2;
    for (uint32_t k = 0; k < 3; ++k) {
        const float* s = channels[k];
        float* linear = out.m_vectors[k];
        linear[0] = -c1w1 * s[3];
        linear[1] = -c1w1 * s[1];
        linear[2] = c1w1 * s[2];
        linear[3] = std::fma(-c3w2, s[6], c0w0 * s[0]);
        float* quadratic = out.m_vectors[3 + k];
        quadratic[0] = c2w2 * s[4];
        quadratic[1] = -c2w2 * s[5];
        quadratic[2] = threeC3w2 * s[6];
        quadratic[3] = -c2w2 * s[7];
        out.m_vectors[6][k] = c4w2 * s[8];
    }
    out.m_vectors[6][3] = 1.0f;
}

const IrradianceSHCoefs& IrradianceEffect::GetNeutralCoefficients()
{
    static const IrradianceSHCoefs s_neutral = MakeNeutral();
    return s_neutral;
}

void IrradianceEffect::SetCoefficients(const IrradianceSHCoefs& coefs, Shader& shader)
{
    ZUN_ASSERT_MSG(shader.IsReady(), "IsReady()");
    shader.GetProgram().SetVectorArray(IRRADIANCE_COEFS, IrradianceSHCoefs::NUM_VECTORS, coefs.Data());
}

void IrradianceEffect::SetNeutralCoefficients(Shader& shader)
{
    SetCoefficients(GetNeutralCoefficients(), shader);
}

} // namespace zun::graphics
