#pragma once
// The engine's identity kit record: one selectable piece of a character's
// appearance for one body part: its models, head models, colour and
// texture substitutions with their slot maps, and whether it is offered
// when kits are chosen.
//
// Opcodes (big-endian operands):
//   1        byte: m_bodyPart
//   2        count byte, then that many big smarts: m_modelIds, replaced
//   3        m_notSelectable = true
//   40, 41   count byte, then count (find, replace) pairs of unsigned 16-bit:
//            the recolour or retexture pair of lists, replaced
//   44, 45   unsigned 16-bit mask: m_recolourSlots or m_retextureSlots,
//            rebuilt: one element per bit up to the highest set bit, the
//            set bits numbered 0, 1, ... from the lowest, clear bits -1
//   60-64    big smart: m_headModelIds[opcode - 60]
//   others   no operands
// A list opcode given again replaces its list; a count of 0 empties it.
// A record comes from a pool of 32 (the heap beyond). Configuration type 3.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::game {

class IDKType final : public ConfigType<IDKType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::IDK;
    static constexpr int POOL_CAPACITY = 32;
    static constexpr uint32_t HEAD_MODEL_COUNT = 5;

    IDKType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~IDKType() override = default;

    static vmk::shared_ptr<IDKType> Create(ConfigTypeList* pList, int32_t id);

    // READY for every opcode; a list cut short or longer than the bytes
    // left stores nothing.
    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // Before decoding: body part 0, empty lists, five head models of -1.
    int32_t m_bodyPart = 0;
    vmk::Array<int32_t> m_modelIds;
    // Always five, held in the record: making a kit allocates nothing.
    std::array<int32_t, HEAD_MODEL_COUNT> m_headModelIds = {-1, -1, -1, -1, -1};
    // Each find list has the length of its replace list.
    vmk::Array<uint16_t> m_recolourFind;
    vmk::Array<uint16_t> m_recolourReplace;
    vmk::Array<int32_t> m_recolourSlots;
    vmk::Array<uint16_t> m_retextureFind;
    vmk::Array<uint16_t> m_retextureReplace;
    vmk::Array<int32_t> m_retextureSlots;
    bool m_notSelectable = false;

private:
    // The usual opcodes from the raw bytes (see the unit); where the
    // operands of the first opcode it does not take start.
    uint64_t DecodeRun(const uint8_t* pData, uint64_t size, uint64_t pos, uint8_t opcode);
    // One opcode through the checked reads: any opcode the run does not take.
    const DataStatus* DecodeCheckedOpcode(CheckedPacket& packet, uint8_t opcode);
};

extern template class ConfigType<IDKType>;

} // namespace zun::game
