#pragma once
// The engine's sequence group record: a mask of 800 flags, one per skeleton
// transform, naming the transforms the group covers. The animation wrapper
// hands it to the animation state as the mask that layers a sequence of
// the group over the animation beneath (flag 1: the layered animation).
//
// Opcodes (smarts: one byte below 128, else a big-endian 16-bit value minus
// 0x8000):
//   2        smart n, then n smart transform indices: the mask becomes 800
//            zero flags with those set; a later opcode 2 replaces it. An
//            index of 800 or more is skipped with a warning
//   3        byte, smart n, then n (smart, byte) pairs: read past
//   others   no operands
// A record comes from a pool of 64 (the heap beyond). Configuration type
// SEQ_GROUP, a number of this project's choice with its own descriptor.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class SeqGroupType final : public ConfigType<SeqGroupType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::SEQ_GROUP;
    static constexpr ConfigTypeDescriptor DESCRIPTOR{CONFIG_TYPE_NUMBER, 0};
    static constexpr int POOL_CAPACITY = 64;
    // One flag per transform a skeleton may have (the animation limit).
    static constexpr uint32_t TRANSFORM_COUNT = 800;

    SeqGroupType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~SeqGroupType() override = default;

    static vmk::shared_ptr<SeqGroupType> Create(ConfigTypeList* pList, int32_t id);

    // READY for every opcode; an opcode cut short stores nothing.
    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // Empty until opcode 2, then TRANSFORM_COUNT flags of 0 or 1.
    vmk::Array<uint8_t> transformMask;
    // The last opcode 2 set at least one flag.
    bool hasTransformMask = false;

private:
    void DecodeTransformMask(CheckedPacket& packet);
};

extern template class ConfigType<SeqGroupType>;

} // namespace zun::game
