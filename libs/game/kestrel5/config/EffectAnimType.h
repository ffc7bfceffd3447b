#pragma once
// The engine's effect animation record: a model played with an animation,
// with colour and texture substitutions, scales, a rotation and an ambient
// light term.
//
// Opcodes (big-endian operands):
//   1, 2     big smart: m_modelId, m_animationId (-1: none)
//   4, 5     unsigned 16-bit: m_scaleHorizontal, m_scaleVertical = value / 128
//   6        unsigned 16-bit degrees: m_rotation in radians
//   7        signed byte: m_ambient = value + 64
//   8        one byte, skipped
//   9        m_mode = 3, m_modeValue = 8224
//   10       m_flag10 = true
//   15, 16   unsigned 16-bit or int32: m_mode = 3, m_modeValue = value
//   40, 41   count byte, then count (find, replace) pairs of unsigned 16-bit:
//            the recolour or retexture pair of lists, replaced (count 0
//            empties them)
//   44, 45   two bytes, skipped
//   46       m_flag46 = false
//   others   no operands
// A record comes from a pool of 256 (the heap beyond). Configuration type
// 13, split by 8 bits: record id = group << 8 | file.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class EffectAnimType final : public ConfigType<EffectAnimType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::EFFECT_ANIM;
    static constexpr int POOL_CAPACITY = 256;

    EffectAnimType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~EffectAnimType() override = default;

    static vmk::shared_ptr<EffectAnimType> Create(ConfigTypeList* pList, int32_t id);

    // READY for every opcode; a list cut short or longer than the bytes
    // left stores nothing.
    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // Before decoding: no model or animation, unscaled, unrotated, empty
    // lists, m_flag46 raised, the rest 0.
    int32_t m_modelId = -1;
    int32_t m_animationId = -1;
    // Each find list has the length of its replace list.
    vmk::Array<uint16_t> m_recolourFind;
    vmk::Array<uint16_t> m_recolourReplace;
    vmk::Array<uint16_t> m_retextureFind;
    vmk::Array<uint16_t> m_retextureReplace;
    float m_scaleHorizontal = 1.0f;
    float m_scaleVertical = 1.0f;
    float m_rotation = 0.0f;
    bool m_flag10 = false;
    int32_t m_mode = 0;
    int32_t m_modeValue = 0;
    bool m_flag46 = true;
    int16_t m_ambient = 0;

private:
    uint64_t TakeOpcode(const uint8_t* pData, uint64_t size, uint8_t opcode, uint64_t pos);
    void Store(uint8_t opcode, int32_t value);
    static uint64_t TakeSubstitutions(const uint8_t* pData, uint64_t size, uint64_t pos, vmk::Array<uint16_t>& find,
                                      vmk::Array<uint16_t>& replace);
};

extern template class ConfigType<EffectAnimType>;

} // namespace zun::game
