#pragma once
// The engine's hitmark record: how a hit marker over an entity looks and
// moves (font, text colour and template, four sprites, travel, duration,
// fade) and the transform list that swaps it for another hitmark by a
// variable. Ids read as big smarts are -1 or an id; an "id16" is an
// unsigned 16-bit value in which 0xFFFF stands for -1.
//
// Opcodes (big-endian operands):
//   1, 3-6   big smart: m_fontId, m_iconSpriteId, m_leftSpriteId,
//            m_middleSpriteId, m_rightSpriteId
//   2        unsigned 24-bit: m_textColour; raises m_hasTextColour
//   7, 10    signed 16-bit: m_scrollX, m_scrollY
//   8        string with its leading 0 byte: m_textFormat (a first byte
//            other than 0 gives the empty text and is all that is read)
//   9        unsigned 16-bit: m_duration
//   11       m_fadeStart = 0
//   12       byte: m_value12
//   13       signed 16-bit: m_textOffsetY
//   14       unsigned 16-bit: m_fadeStart
//   16       two signed 16-bit: m_pair16First, m_pair16Second
//   17, 18   id16 variable bit, id16 variable, (18 only: id16 fallback),
//            count byte n, n + 1 id16s: the transform list, replaced, of
//            n + 2 ids with the fallback (-1 for 17) last
//   19, 20   signed 16-bit: m_value19, m_value20
//   others   no operands
// A record comes from a pool of 32 (the heap beyond). Configuration type 32.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class HitmarkType final : public ConfigType<HitmarkType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::HITMARK;
    static constexpr int POOL_CAPACITY = 32;

    HitmarkType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~HitmarkType() override = default;

    static vmk::shared_ptr<HitmarkType> Create(ConfigTypeList* pList, int32_t id);

    // READY for every opcode; a field cut short stores nothing.
    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // Before decoding: -1 for ids, variables and the fade start (none), 0
    // for the rest, the empty text and list.
    bool m_hasTextColour = false;
    int32_t m_fontId = -1;
    int32_t m_textColour = 0;
    int32_t m_duration = 0;
    int32_t m_iconSpriteId = -1;
    int32_t m_middleSpriteId = -1;
    int32_t m_leftSpriteId = -1;
    int32_t m_rightSpriteId = -1;
    int32_t m_scrollX = 0;
    int32_t m_scrollY = 0;
    int32_t m_fadeStart = -1;
    vmk::string m_textFormat;
    int32_t m_value12 = 0;
    int32_t m_textOffsetY = 0;
    int32_t m_pair16First = 0;
    int32_t m_pair16Second = 0;
    // Hitmark ids selected by the variable's value, the fallback last; empty
    // or at least two.
    vmk::Array<int32_t> m_multiIds;
    int32_t m_multiVar = -1;
    int32_t m_multiVarBit = -1;
    int32_t m_value19 = 0;
    int32_t m_value20 = 0;

private:
    uint64_t TakeOpcode(CheckedPacket& packet, const uint8_t* pData, uint64_t size, uint8_t opcode, uint64_t pos);
    void Store(uint8_t opcode, int32_t value);
    uint64_t TakeText(CheckedPacket& packet, uint64_t pos);
    uint64_t TakeTransform(CheckedPacket& packet, uint64_t pos, bool withFallback);
};

extern template class ConfigType<HitmarkType>;

} // namespace zun::game
