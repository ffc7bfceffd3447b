#pragma once
// One material's settings record in an atlas's "MaterialSettings" texture:
// a 3 x 4 texel RGBA8 block (twelve words, word w at texel (w mod 3,
// w div 3), bytes R, G, B, A) holding where the material's textures lie in
// the atlas, their sizes and wrapping, and its shading parameters
// quantised to bytes. KS7 records place three textures, KS5 records two;
// the layouts are in docs/texture-atlas.md.
//
// Every float is clamped before it is converted, NaN included, so content
// with wild values gives saturated bytes, never undefined conversions.

#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zun::graphics {

class TextureAtlasMaterialSettings {
public:
    // The settings texture and its grid of 42 x 32 slots of 3 x 4 texels.
    static constexpr int32_t TEXTURE_RESOLUTION = 128;
    static constexpr int32_t SLOT_PIXELS_X = 3;
    static constexpr int32_t SLOT_PIXELS_Y = 4;
    static constexpr int32_t SLOTS_X = 42;
    static constexpr int32_t SLOTS_Y = 32;
    static constexpr int32_t SLOT_COUNT = SLOTS_X * SLOTS_Y;
    static constexpr int32_t WORD_COUNT = SLOT_PIXELS_X * SLOT_PIXELS_Y;
    static constexpr int32_t BYTE_COUNT = WORD_COUNT * 4;

    // An empty record (no words): not uploadable.
    TextureAtlasMaterialSettings() = default;
    // Twelve zero words, then every field of the record's layout except the
    // texture slots and their overflow bits. Not valid until
    // SetTextureSlots.
    explicit TextureAtlasMaterialSettings(const MaterialSettings& material);

    // Columns and rows of the slots' interiors in cells (9 bits each: the
    // ninth bit goes to the overflow bits) and sizes in cells (0..255, at
    // least one above 0). KS5 records take textures 0 and 1 only.
    void SetTextureSlots(const std::array<int32_t, 3>& columns, const std::array<int32_t, 3>& rows,
                         const std::array<int32_t, 3>& sizes);

    bool IsKS7() const { return m_ks7; }
    bool IsValid() const { return m_valid; }
    bool HasData() const { return m_hasData; }
    const std::array<uint8_t, BYTE_COUNT>& GetSlotData() const { return m_slotData; }
    // Byte `channel` (0 R .. 3 A) of word `word`.
    uint8_t GetByte(int32_t word, int32_t channel) const { return m_slotData[std::size_t(word * 4 + channel)]; }

    // The 16-bit slot value that vertices carry: column in the low byte,
    // row in the high byte.
    static uint16_t GetSlotValue(int32_t settingsSlot);
    // Top-left texel of a slot's block.
    static int32_t GetSlotTexelX(int32_t settingsSlot) { return (settingsSlot % SLOTS_X) * SLOT_PIXELS_X; }
    static int32_t GetSlotTexelY(int32_t settingsSlot) { return (settingsSlot / SLOTS_X) * SLOT_PIXELS_Y; }

    // The encodings of the layout.
    static uint16_t EncodeN16(float x);
    static uint16_t EncodeParamF(float f);
    static uint8_t EncodeWrapBits(int32_t wrapModeU, int32_t wrapModeV);
    // trunc(clamp(v, low, high) x factor), saturated to 0..65535.
    static uint16_t EncodeScaled(float v, float low, float high, double factor);

private:
    void SetByte(int32_t word, int32_t channel, uint8_t value) { m_slotData[std::size_t(word * 4 + channel)] = value; }
    void OrByte(int32_t word, int32_t channel, uint8_t value) { m_slotData[std::size_t(word * 4 + channel)] |= value; }
    // High byte first into channels `channel` and `channel` + 1.
    void Set16(int32_t word, int32_t channel, uint16_t value);
    void SetParamGTriple(int32_t word, float g);

    bool m_ks7 = false;
    bool m_valid = false;
    bool m_hasData = false;
    std::array<uint8_t, BYTE_COUNT> m_slotData{};
};

} // namespace zun::graphics
