#pragma once
// One keyframe of a legacy frame animation: which transforms of its base act
// in it, each with three arguments. Decoded from one file of the frames
// archive against the base the file names; a transform that is not an
// origin gets the nearest origin defined before it inserted ahead of it.
// Logic thread only (decoding goes through the scene's frame scratch).

#include "libs/tidemark/quorl3/dash3d/AnimBase.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class AnimFrame {
public:
    // Entries of one frame, inserted origins included.
    static constexpr int32_t MAX_ENTRIES = 500;

    // An empty slot: no entries, no base.
    AnimFrame() = default;
    // Decodes a frame file (the whole file) against its base. Refused
    // (IsValid false) when it is shorter than 3 bytes, has more flag bytes
    // than the base has transforms, needs more than MAX_ENTRIES entries or
    // does not end exactly after its data.
    AnimFrame(const uint8_t* pBytes, uint64_t length, vmk::shared_ptr<AnimBase> base);

    bool IsValid() const { return m_refusal == nullptr; }
    const char* GetRefusal() const { return m_refusal; }

    vmk::shared_ptr<AnimBase> m_base;
    int32_t m_count = 0;
    vmk::Array<int32_t> m_transforms;
    vmk::Array<int32_t> m_argX;
    vmk::Array<int32_t> m_argY;
    vmk::Array<int32_t> m_argZ;
    bool m_hasAlpha = false;

private:
    const char* m_refusal = nullptr;
};

} // namespace zun::tidemark
