#pragma once
// Shared packets of an exact size from one fixed-capacity pool, for the
// packets that content moves around in (archive groups and their files).
// A full pool serves further packets from the heap.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

inline constexpr int SHARED_PACKET_POOL_CAPACITY = 16192;

// A packet of `size` zero bytes (no storage for 0), position 0.
vmk::shared_ptr<CheckedPacket> MakeSharedPacket(uint64_t size);
// A packet that takes over `packet`'s bytes and position.
vmk::shared_ptr<CheckedPacket> MakeSharedPacket(CheckedPacket&& packet);

} // namespace zun
