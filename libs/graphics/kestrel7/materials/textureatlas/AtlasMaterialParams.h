#pragma once
// The fields of a material record that its atlas settings record encodes:
// the shading parameters and the two wrap modes, taken from the material
// settings table by the atlas's owner.

#include <array>
#include <cstdint>

namespace zun::graphics {

struct AtlasMaterialParams {
    // A wrap mode that the record leaves unset.
    static constexpr int32_t WRAP_UNSET = -1;

    bool m_ks7 = false;
    float m_ks5ParamA = 0.0f;
    // 24-bit RGB, red in the high byte; 0 = no colour.
    int32_t m_colour = 0;
    float m_paramB = 0.0f;
    float m_paramC = 0.0f;
    float m_paramD = 0.0f;
    std::array<float, 2> m_vectorA{0.0f, 0.0f};
    std::array<float, 2> m_vectorB{0.0f, 0.0f};
    std::array<float, 2> m_vectorC{0.0f, 0.0f};
    float m_paramE = 0.0f;
    float m_paramF = 0.0f;
    float m_paramG = 0.0f;
    // 0..3, or WRAP_UNSET.
    int32_t m_wrapModeU = WRAP_UNSET;
    int32_t m_wrapModeV = WRAP_UNSET;
};

} // namespace zun::graphics
