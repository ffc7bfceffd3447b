#pragma once
// The unit that registers the model and texture unit's object pools at
// start-up (ModelUnitPools.cpp): geometry and billboard batches and their
// instances, model particle sources and packets.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/pool/PoolStatics.h"

namespace zun::graphics {

// Packets of the unit's pool.
constexpr int MODEL_UNIT_PACKET_POOL_CAPACITY = 16192;

} // namespace zun::graphics

namespace zun {

// Made on first use like the unit's other pools (every user of the pool
// includes this header).
template <>
struct PoolStorageOnFirstUse<Packet, graphics::MODEL_UNIT_PACKET_POOL_CAPACITY> {
    static constexpr bool VALUE = true;
};

} // namespace zun
