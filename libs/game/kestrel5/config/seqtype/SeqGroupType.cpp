#include "libs/game/kestrel5/config/seqtype/SeqGroupType.h"

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <array>

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<SeqGroupType>;

static_assert(SeqGroupType::TRANSFORM_COUNT == graphics::AnimationConstants::MAX_BONECOUNT);

namespace {

using SeqGroupTypePool = MakeSharedPool<SeqGroupType, SeqGroupType::POOL_CAPACITY>;

} // namespace

vmk::shared_ptr<SeqGroupType> SeqGroupType::Create(ConfigTypeList* pList, int32_t id)
{
    return SeqGroupTypePool::Create(pList, id);
}

const DataStatus* SeqGroupType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    if (opcode == 2) {
        DecodeTransformMask(packet);
    } else if (opcode == 3) {
        packet.GetUInt8();
        const uint32_t count = packet.GetSmart();
        for (uint32_t i = 0; i < count && !packet.HasFailed(); ++i) {
            packet.GetSmart();
            packet.GetUInt8();
        }
    }
    return DataStatus::READY;
}

void SeqGroupType::DecodeTransformMask(CheckedPacket& packet)
{
    // The whole list is read before the mask changes, so that a list cut
    // short leaves the record as it was.
    std::array<uint8_t, TRANSFORM_COUNT> flags{};
    const uint32_t count = packet.GetSmart();
    uint32_t skipped = 0;
    uint32_t firstSkipped = 0;
    bool anySet = false;
    for (uint32_t i = 0; i < count && !packet.HasFailed(); ++i) {
        const uint32_t transform = packet.GetSmart();
        if (transform < TRANSFORM_COUNT) {
            flags[transform] = 1;
            anySet = true;
        } else if (skipped++ == 0) {
            firstSkipped = transform;
        }
    }
    if (packet.HasFailed()) {
        return;
    }
    if (skipped != 0) {
        ConfigLogWarning("sequence group %d: %u transform indices of %u or more skipped (the first %u)", GetMyID(),
                         skipped, TRANSFORM_COUNT, firstSkipped);
    }
    if (transformMask.size() != TRANSFORM_COUNT) {
        transformMask.Resize(TRANSFORM_COUNT, 0);
    }
    std::copy(flags.begin(), flags.end(), transformMask.begin());
    hasTransformMask = anySet;
}

} // namespace zun::game
