#pragma once
// The engine's sky box record. Opcodes (big-endian operands):
//   1  value1: unsigned 16-bit
//   2  values2: unsigned 8-bit count n, then n unsigned 16-bit values
//      (replaces the earlier list; n = 0 empties it)
//   3  value3: unsigned 8-bit
//   4  value4: unsigned 8-bit
//   5  value5: big smart
//   6  value6: big smart
// Any other opcode has no operands. Records come from a pool of 16.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class SkyBoxType final : public ConfigType<SkyBoxType> {
public:
    static constexpr int POOL_CAPACITY = 16;

    SkyBoxType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~SkyBoxType() override = default;

    // A record from the sky box pool (from the heap when the pool is full).
    static vmk::shared_ptr<SkyBoxType> Create(ConfigTypeList* pList, int32_t id);

    // READY for every opcode.
    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // Before decoding: zeros, an empty list, and -1 (none) for the two big
    // smart fields.
    int32_t value1 = 0;
    vmk::Array<uint16_t> values2;
    int32_t value3 = 0;
    int32_t value4 = 0;
    int32_t value5 = -1;
    int32_t value6 = -1;
};

} // namespace zun::game
