#include "libs/game/kestrel5/config/WorldAreaType.h"

#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<WorldAreaType>;

namespace {

using WorldAreaTypePool = MakeSharedPool<WorldAreaType, WorldAreaType::POOL_CAPACITY>;

} // namespace

vmk::shared_ptr<WorldAreaType> WorldAreaType::Create(ConfigTypeList* pList, int32_t id)
{
    return WorldAreaTypePool::Create(pList, id);
}

const DataStatus* WorldAreaType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 2: {
        const int32_t value = packet.GetUInt24();
        if (!packet.HasFailed()) {
            m_areaValue = value;
        }
        break;
    }
    case 3:
    case 4: {
        // Every packed value is a coordinate (the invalid one for -1).
        const Coord tile = Coord::FromPacked(packet.GetInt32());
        const int32_t second = packet.GetInt32();
        if (packet.HasFailed()) {
            break;
        }
        if (opcode == 3) {
            m_tileLinks.insert_or_assign(tile, Coord::FromPacked(second));
        } else {
            m_tileValues.insert_or_assign(tile, second);
        }
        m_mapSquares.insert(SquareOf(tile));
        break;
    }
    default:
        break;
    }
    return DataStatus::READY;
}

} // namespace zun::game
