#include "libs/tidemark/quorl3/dash3d/SkeletalAnim.h"

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/xr4/DataStatus.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

RejectedContent g_rejectedSkeletalAnims;

constexpr uint64_t SKELETAL_HEADER_SIZE = 3; // version and base id

} // namespace

uint32_t SkeletalAnim::SlotCount(uint8_t type)
{
    switch (type) {
    case 1:
        return 9;
    case 2:
    case 5:
        return 3;
    case 3:
        return 6;
    case 4:
        return 1;
    default:
        return 0;
    }
}

int32_t SkeletalAnim::ChannelSlot(uint8_t channel)
{
    if (channel >= 1 && channel <= 9) {
        return channel - 1;
    }
    if (channel >= 10 && channel <= 15) {
        return channel - 10;
    }
    return channel == 16 ? 0 : -1;
}

vmk::shared_ptr<SkeletalAnim> SkeletalAnim::Load(Xr4& animArchive, Xr4& baseArchive, uint32_t id, bool baseIsFile,
                                                 const DataStatus*& status)
{
    const int32_t group = int32_t(id >> 16);
    const int32_t file = int32_t(id & 0xFFFF);
    if (g_rejectedSkeletalAnims.Contains(animArchive, group, file)) {
        status = DataStatus::MISSING;
        return {};
    }
    const auto answer = [&status](const DataStatus* pFileStatus) {
        status = pFileStatus == DataStatus::NOTLOADED ? DataStatus::NOTLOADED : DataStatus::MISSING;
        return vmk::shared_ptr<SkeletalAnim>();
    };
    vmk::shared_ptr<CheckedPacket> anim;
    const DataStatus* pAnimStatus = animArchive.GetFile(anim, group, file);
    if (pAnimStatus != DataStatus::READY || !anim) {
        return answer(pAnimStatus);
    }
    const uint64_t animStart = std::min(anim->GetPos(), anim->GetSize());
    const uint8_t* pAnim = anim->GetData() + animStart;
    const uint64_t animLength = anim->GetSize() - animStart;
    if (animLength < SKELETAL_HEADER_SIZE) {
        g_rejectedSkeletalAnims.Add(animArchive, group, file, "skeletal animation", "shorter than its header");
        status = DataStatus::MISSING;
        return {};
    }
    const int32_t baseId = (pAnim[1] << 8) | pAnim[2];
    vmk::shared_ptr<CheckedPacket> base;
    // Bases serve many animations: the archive keeps their bytes.
    const DataStatus* pBaseStatus = baseIsFile ? baseArchive.GetFile(base, 0, baseId, nullptr, true)
                                               : baseArchive.GetFile(base, baseId, 0, nullptr, true);
    if (pBaseStatus != DataStatus::READY || !base) {
        return answer(pBaseStatus);
    }
    const uint64_t baseStart = std::min(base->GetPos(), base->GetSize());
    auto decoded = vmk::make_shared<SkeletalAnim>(id);
    if (!decoded->Decode(pAnim, animLength, base->GetData() + baseStart, base->GetSize() - baseStart)) {
        g_rejectedSkeletalAnims.Add(animArchive, group, file, "skeletal animation", decoded->GetRefusal());
        status = DataStatus::MISSING;
        return {};
    }
    status = DataStatus::READY;
    return decoded;
}

bool SkeletalAnim::Decode(const uint8_t* pAnim, uint64_t animLength, const uint8_t* pBase, uint64_t baseLength,
                          int64_t sampleBudget)
{
    ByteCursor cursor(pAnim, animLength);
    cursor.GetU8(); // the version; nothing depends on it
    const int32_t baseId = cursor.GetU16();
    if (cursor.Failed()) {
        m_refusal = "shorter than its header";
        return false;
    }
    ByteCursor baseCursor(pBase, baseLength);
    m_base = vmk::make_shared<AnimBase>(baseId, baseCursor);
    if (!m_base->IsValid()) {
        m_refusal = m_base->GetRefusal();
        return false;
    }
    return DecodeCurves(cursor, sampleBudget);
}

bool SkeletalAnim::DecodeCurves(ByteCursor& cursor, int64_t sampleBudget)
{
    m_startFrame = cursor.GetU16();
    m_endFrame = cursor.GetU16();
    m_poseIndex = cursor.GetU8();
    const uint16_t entryCount = cursor.GetU16();
    if (cursor.Failed()) {
        m_refusal = "shorter than its header";
        return false;
    }
    const Skeleton* pSkeleton = m_base->m_skeleton.get();
    if (pSkeleton != nullptr && m_poseIndex >= pSkeleton->m_poseCount) {
        m_refusal = "a pose its skeleton does not have";
        return false;
    }
    m_boneCurves.clear();
    m_boneCurves.resize(pSkeleton != nullptr ? pSkeleton->m_bones.size() : 0);
    m_transformCurves.clear();
    m_transformCurves.resize(uint32_t(m_base->m_count));

    int32_t skipped = 0;
    const char* pFirstSkip = nullptr;
    const auto skip = [&](const char* reason) {
        if (skipped++ == 0) {
            pFirstSkip = reason;
        }
    };
    for (uint32_t e = 0; e < entryCount; ++e) {
        const uint8_t type = cursor.GetU8();
        const int32_t index = cursor.GetSignedSmart();
        const uint8_t channel = cursor.GetU8();
        auto curve = vmk::make_shared<AnimCurve>();
        const int32_t keys = curve->Decode(cursor, &sampleBudget);
        if (keys < 0) {
            m_refusal = keys == AnimCurve::KEYS_OUT_OF_ORDER ? "a curve's keys are out of frame order"
                        : keys == AnimCurve::TOO_MANY_SAMPLES ? "its curves tabulate too many frames"
                                                              : "a curve runs past the data";
            return false;
        }
        const uint32_t slots = SlotCount(type);
        if (slots == 0) {
            skip("a curve type other than 1 to 5");
            continue;
        }
        if (type == BONE_CURVE && pSkeleton == nullptr) {
            skip("bone curves for a base without a skeleton");
            continue;
        }
        vmk::vector<CurveSlots>& list = type == BONE_CURVE ? m_boneCurves : m_transformCurves;
        if (index < 0 || uint32_t(index) >= list.size()) {
            skip("an index outside its list");
            continue;
        }
        const int32_t slot = ChannelSlot(channel);
        if (slot < 0 || uint32_t(slot) >= slots) {
            skip("a channel without a slot of its type");
            continue;
        }
        // The first curve of an index sizes its slots.
        CurveSlots& entry = list[uint32_t(index)];
        if (entry.empty()) {
            entry.resize(slots);
        }
        if (uint32_t(slot) >= entry.size()) {
            skip("a slot past those its first curve made");
            continue;
        }
        entry[uint32_t(slot)] = std::move(curve);
        if (type == ALPHA_CURVE) {
            m_hasAlphaTransform = true;
        }
    }
    if (skipped > 0) {
        g_modelWarnings.Warn("skeletal animation %u/%u: %d entries skipped (first: %s)", m_id >> 16, m_id & 0xFFFF,
                             skipped, pFirstSkip);
    }
    return true;
}

} // namespace zun::tidemark
