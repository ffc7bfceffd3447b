#include "libs/bytepacking/SharedPacket.h"

#include "libs/vmk/pool/MakeSharedPool.h"

#include <utility>

namespace zun {

namespace {
using SharedPacketPool = MakeSharedPool<CheckedPacket, SHARED_PACKET_POOL_CAPACITY>;
} // namespace

vmk::shared_ptr<CheckedPacket> MakeSharedPacket(uint64_t size)
{
    return SharedPacketPool::Create(size);
}

vmk::shared_ptr<CheckedPacket> MakeSharedPacket(CheckedPacket&& packet)
{
    return SharedPacketPool::Create(std::move(packet));
}

} // namespace zun
