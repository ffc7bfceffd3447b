#pragma once
// A bundle of parameters that scripts read by (set id, parameter id): a
// record whose only content is a parameter table. Configuration group 34,
// one file per set id, a cache of 64 records.
//
// Opcodes: 249 a parameter table (ParamTypeHelper.h), added to params;
// every other opcode but 0 reads nothing.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamTypeHelper.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ParamSetType {
public:
    static constexpr int32_t CONFIG_GROUP = ConfigGroups::PARAM_SET;

    explicit ParamSetType(int32_t setId) : id(setId) {}

    static void SetProvider(vmk::shared_ptr<Xr4> config);
    // Never null; a missing id gives an empty set.
    static vmk::shared_ptr<ParamSetType> Get(int32_t id);

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    int32_t id;
    ParamTable params;
};

} // namespace zun::tidemark
