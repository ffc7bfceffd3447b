#include "libs/game/kestrel5/config/SkyBoxType.h"

#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

namespace {
using SkyBoxTypePool = MakeSharedPool<SkyBoxType, SkyBoxType::POOL_CAPACITY>;
} // namespace

vmk::shared_ptr<SkyBoxType> SkyBoxType::Create(ConfigTypeList* pList, int32_t id)
{
    return SkyBoxTypePool::Create(pList, id);
}

const DataStatus* SkyBoxType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1: {
        const uint16_t value = packet.GetUInt16();
        if (!packet.HasFailed()) {
            value1 = value;
        }
        break;
    }
    case 2: {
        const uint8_t count = packet.GetUInt8();
        const uint64_t length = uint64_t(count) * 2;
        if (packet.HasFailed() || packet.GetRemaining() < length) {
            packet.Skip(length); // a list cut short fails the packet
            break;
        }
        vmk::Array<uint16_t> values;
        if (count > 0) {
            values.Resize(count, 0);
            packet.GetArray(values.data(), count);
        }
        values2 = std::move(values);
        break;
    }
    case 3:
    case 4: {
        const uint8_t value = packet.GetUInt8();
        if (!packet.HasFailed()) {
            (opcode == 3 ? value3 : value4) = value;
        }
        break;
    }
    case 5:
    case 6: {
        const int32_t value = packet.GetBigSmart();
        if (!packet.HasFailed()) {
            (opcode == 5 ? value5 : value6) = value;
        }
        break;
    }
    default:
        break;
    }
    return DataStatus::READY;
}

} // namespace zun::game
