#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasMaterialSettings.h"

#include "libs/vmk/Assert.h"

#include <cmath>

namespace zun::graphics {

namespace {

// trunc(v) saturated to 0..65535; NaN gives 0.
uint16_t Saturate16(double v)
{
    if (!(v > 0.0)) {
        return 0;
    }
    if (v >= 65535.0) {
        return 65535;
    }
    return static_cast<uint16_t>(v);
}

uint8_t Saturate8(double v)
{
    if (!(v > 0.0)) {
        return 0;
    }
    if (v >= 255.0) {
        return 255;
    }
    return static_cast<uint8_t>(v);
}

// clamp(v, low, high) with NaN taken as `low`.
double Clamp(float v, float low, float high)
{
    if (!(v >= low)) {
        return low;
    }
    return v > high ? high : v;
}

} // namespace

uint16_t TextureAtlasMaterialSettings::EncodeN16(float x)
{
    // -2..2 onto 0..65535 (0.0 gives 32767); outside that range saturated.
    return Saturate16(double(x) * 16383.75 + 32767.5);
}

uint16_t TextureAtlasMaterialSettings::EncodeParamF(float f)
{
    return Saturate16(double(f) * 2550.0 + 20400.0);
}

uint16_t TextureAtlasMaterialSettings::EncodeScaled(float v, float low, float high, double factor)
{
    return Saturate16(Clamp(v, low, high) * factor);
}

uint8_t TextureAtlasMaterialSettings::EncodeWrapBits(int32_t wrapModeU, int32_t wrapModeV)
{
    if (wrapModeU < 0 || wrapModeU > 3 || wrapModeV < 0 || wrapModeV > 3) {
        return 0;
    }
    uint8_t bits = 0;
    bits |= (wrapModeU == 0 || wrapModeU == 3) ? 1 : 0;
    bits |= (wrapModeV == 0 || wrapModeV == 3) ? 2 : 0;
    bits |= wrapModeU == 1 ? 4 : 0;
    bits |= wrapModeV == 1 ? 8 : 0;
    return bits;
}

uint16_t TextureAtlasMaterialSettings::GetSlotValue(int32_t settingsSlot)
{
    ZUN_ASSERT(settingsSlot >= 0 && settingsSlot < SLOT_COUNT);
    return static_cast<uint16_t>(settingsSlot % SLOTS_X + 256 * (settingsSlot / SLOTS_X));
}

void TextureAtlasMaterialSettings::Set16(int32_t word, int32_t channel, uint16_t value)
{
    SetByte(word, channel, static_cast<uint8_t>(value >> 8));
    SetByte(word, channel + 1, static_cast<uint8_t>(value & 0xff));
}

void TextureAtlasMaterialSettings::SetParamGTriple(int32_t word, float g)
{
    SetByte(word, 0, Saturate8(Clamp(g, 0.0f, 1.0f) * 255.0));
    SetByte(word, 1, Saturate8(Clamp(g, 1.0f, 3.0f) * 127.5 - 127.5));
    Set16(word, 2, EncodeScaled(g, 0.0f, 10.0f, 6553.5));
}

TextureAtlasMaterialSettings::TextureAtlasMaterialSettings(const MaterialSettings& material)
    : m_ks7(material.IsKS7())
    , m_hasData(true)
{
    const uint8_t wrapBits = EncodeWrapBits(material.m_wrapModeU, material.m_wrapModeV);
    if (m_ks7) {
        Set16(1, 2, EncodeScaled(material.m_paramB, 0.0f, 32.0f, 2047.96875));
        SetByte(2, 3, wrapBits);
        Set16(3, 0, EncodeN16(material.m_vectorC.x));
        Set16(3, 2, EncodeN16(material.m_vectorC.y));
        Set16(4, 0, EncodeScaled(material.m_paramE, 0.01f, 8192.0f, 7.9998779296875));
        Set16(4, 2, EncodeParamF(material.m_paramF));
        if (material.m_colour != 0) {
            SetByte(5, 0, static_cast<uint8_t>((material.m_colour >> 16) & 0xff));
            SetByte(5, 1, static_cast<uint8_t>((material.m_colour >> 8) & 0xff));
            SetByte(5, 2, static_cast<uint8_t>(material.m_colour & 0xff));
            SetByte(5, 3, 255);
        }
        SetParamGTriple(6, material.m_paramG);
        SetByte(7, 0, Saturate8(Clamp(material.m_paramD, 0.0f, 1.0f) * 255.0));
        Set16(7, 1, EncodeScaled(material.m_paramC, 0.0f, 10.0f, 6553.5));
        Set16(8, 0, EncodeN16(material.m_vectorA.x));
        Set16(8, 2, EncodeN16(material.m_vectorA.y));
        Set16(9, 0, EncodeN16(material.m_vectorB.x));
        Set16(9, 2, EncodeN16(material.m_vectorB.y));
    } else {
        SetByte(1, 3, wrapBits);
        Set16(2, 0, EncodeN16(material.m_vectorC.x));
        Set16(2, 2, EncodeN16(material.m_vectorC.y));
        Set16(3, 0, EncodeScaled(material.m_ks5ParamA, 5.0f, 32.0f, 255.0));
        Set16(3, 2, EncodeParamF(material.m_paramF));
        SetParamGTriple(4, material.m_paramG);
        Set16(5, 0, EncodeN16(material.m_vectorA.x));
        Set16(5, 2, EncodeN16(material.m_vectorA.y));
        Set16(6, 0, EncodeN16(material.m_vectorB.x));
        Set16(6, 2, EncodeN16(material.m_vectorB.y));
    }
}

void TextureAtlasMaterialSettings::SetTextureSlots(const std::array<int32_t, 3>& columns,
                                                   const std::array<int32_t, 3>& rows,
                                                   const std::array<int32_t, 3>& sizes)
{
    ZUN_ASSERT_MSG(sizes[0] != 0 || sizes[1] != 0 || sizes[2] != 0, "sizes != 0");
    ZUN_ASSERT(m_hasData);
    const int32_t textures = m_ks7 ? 3 : 2;
    uint8_t overflow = 0;
    for (int32_t i = 0; i < textures; ++i) {
        ZUN_ASSERT(columns[i] >= 0 && columns[i] < 512 && rows[i] >= 0 && rows[i] < 512);
        ZUN_ASSERT(sizes[i] >= 0 && sizes[i] <= 255);
        overflow |= static_cast<uint8_t>((columns[i] >= 256 ? 1 : 0) << (2 * i));
        overflow |= static_cast<uint8_t>((rows[i] >= 256 ? 1 : 0) << (2 * i + 1));
    }
    // Columns and rows: word 0 R G B A = column 0, row 0, column 1, row 1;
    // KS7 puts column 2 and row 2 into word 1 R and G.
    OrByte(0, 0, static_cast<uint8_t>(columns[0] & 0xff));
    OrByte(0, 1, static_cast<uint8_t>(rows[0] & 0xff));
    OrByte(0, 2, static_cast<uint8_t>(columns[1] & 0xff));
    OrByte(0, 3, static_cast<uint8_t>(rows[1] & 0xff));
    if (m_ks7) {
        OrByte(1, 0, static_cast<uint8_t>(columns[2] & 0xff));
        OrByte(1, 1, static_cast<uint8_t>(rows[2] & 0xff));
        OrByte(2, 0, static_cast<uint8_t>(sizes[0]));
        OrByte(2, 1, static_cast<uint8_t>(sizes[1]));
        OrByte(2, 2, static_cast<uint8_t>(sizes[2]));
        OrByte(7, 3, overflow);
    } else {
        OrByte(1, 0, static_cast<uint8_t>(sizes[0]));
        OrByte(1, 1, static_cast<uint8_t>(sizes[1]));
        OrByte(1, 2, overflow);
    }
    m_valid = true;
}

} // namespace zun::graphics
