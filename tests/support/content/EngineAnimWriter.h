#pragma once
// The engine's animation files, written from their layout tables for
// tests, benchmarks and fuzz seeds, apart from the engine's decoders:
// kestrel5 bases (transforms, labels, joints in bind poses, ORIGIN joints)
// and kestrel5 frames. Smarts and signed smarts use the encodings of the
// engine record writer (RecordFields.h). Keyframe set files have the layout
// of the legacy skeletal animations: WriteKeyFrameSet writes a
// SkeletalAnimDesc (AnimWriter.h; `poseIndex` is the bind pose, an entry's
// `type` its kind and `index` its transform).

#include "tests/support/content/AnimWriter.h"
#include "tests/support/content/ContentBytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zun::testcontent {

// One joint: its stored parent and, per bind pose, the 16 floats of the
// bind matrix row by row (row 3 the translation) and the three of its
// vector (missing poses or vectors are written as identity and zero).
struct Ks5JointDesc {
    int16_t parent = -1;
    std::vector<std::array<float, 16>> matrices;
    std::vector<std::array<float, 3>> vectors;
};

struct Ks5BaseDesc {
    std::vector<uint8_t> kinds;                 // one per transform
    std::vector<std::vector<uint16_t>> labels;  // one list per transform (missing: empty)
    uint8_t bindPoseCount = 1;
    std::vector<Ks5JointDesc> joints;
    std::vector<int16_t> originJoints;
    // Written instead of the joint count when set (a lying count).
    std::optional<int16_t> jointCountField;
};

Bytes WriteKs5Base(const Ks5BaseDesc& desc);

// The row-by-row identity and a translation.
std::array<float, 16> IdentityRows(float tx = 0.0f, float ty = 0.0f, float tz = 0.0f);

struct Ks5FrameDesc {
    uint8_t version = 2;
    uint16_t baseId = 0;
    // One flag byte per transform 0..N-1.
    std::vector<uint8_t> flags;
    // The values section in file order, each written as a signed smart.
    std::vector<int32_t> values;
};

Bytes WriteKs5Frame(const Ks5FrameDesc& desc);

inline Bytes WriteKeyFrameSet(const SkeletalAnimDesc& desc)
{
    return WriteSkeletalAnim(desc);
}

} // namespace zun::testcontent
