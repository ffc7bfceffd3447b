#pragma once
// A bone-driven animation of the legacy client: keyframe curves for the
// bones of its base's skeleton (rotation, translation and scale) and for the
// base's transforms (of which the alpha curves are applied). A sequence that
// names one loads it once and shares it with every entity playing it; it is
// never changed after decoding. Logic thread only.
//
// An entry of the file that does not fit the base (a type outside 1 to 5,
// an index outside its list, a channel without a slot of its type, bone
// curves for a base without a skeleton) is skipped after its curve, with
// one warning per animation. All its curves together tabulate at most
// MAX_SAMPLES values (docs/model-formats.md).

#include "libs/tidemark/quorl3/dash3d/AnimBase.h"
#include "libs/tidemark/quorl3/dash3d/AnimCurve.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {
class DataStatus;
}

namespace zun::tidemark {

class ByteCursor;
class Xr4;

class SkeletalAnim {
public:
    using CurveSlots = vmk::vector<vmk::shared_ptr<AnimCurve>>;

    static constexpr int64_t MAX_SAMPLES = int64_t(1) << 20;
    static constexpr uint8_t BONE_CURVE = 1;
    static constexpr uint8_t ALPHA_CURVE = 4;

    // Decodes file (id >> 16, id & 0xFFFF) of the animation archive with
    // the base it names (group 0, file baseId of the base archive when
    // baseIsFile, else group baseId, file 0). `status` is READY with the
    // animation; NOTLOADED while either file has not arrived; MISSING when
    // either does not exist or is malformed (decoded and warned about once,
    // MISSING at once afterwards).
    static vmk::shared_ptr<SkeletalAnim> Load(Xr4& animArchive, Xr4& baseArchive, uint32_t id, bool baseIsFile,
                                              const DataStatus*& status);

    explicit SkeletalAnim(uint32_t id) : m_id(id) {}

    // Decodes the animation file against the base file; false (with
    // GetRefusal) when either is malformed. `sampleBudget` is the most
    // values its curves may tabulate together.
    bool Decode(const uint8_t* pAnim, uint64_t animLength, const uint8_t* pBase, uint64_t baseLength,
                int64_t sampleBudget = MAX_SAMPLES);
    // From the start frame on (offset 3 of the file), against m_base.
    bool DecodeCurves(ByteCursor& cursor, int64_t sampleBudget = MAX_SAMPLES);

    // Slots of each curve type (1 to 5); 0 for other types.
    static uint32_t SlotCount(uint8_t type);
    // The slot a channel fills (1-9: 0-8, 10-15: 0-5, 16: 0), or -1.
    static int32_t ChannelSlot(uint8_t channel);

    int32_t GetLength() const { return int32_t(m_endFrame) - int32_t(m_startFrame); }
    bool HasAlphaTransform() const { return m_hasAlphaTransform; }
    const vmk::shared_ptr<AnimBase>& GetBase() const { return m_base; }
    uint8_t GetPoseIndex() const { return m_poseIndex; }
    const char* GetRefusal() const { return m_refusal; }

    uint32_t m_id = 0;
    // Curves of types 2 to 5, by transform index of the base.
    vmk::vector<CurveSlots> m_transformCurves;
    // Curves of type 1, by bone index of the base's skeleton.
    vmk::vector<CurveSlots> m_boneCurves;
    uint16_t m_startFrame = 0;
    uint16_t m_endFrame = 0;
    vmk::shared_ptr<AnimBase> m_base;
    uint8_t m_poseIndex = 0;
    bool m_hasAlphaTransform = false;

private:
    const char* m_refusal = nullptr;
};

} // namespace zun::tidemark
