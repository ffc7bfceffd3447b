#pragma once
// The legacy animation files, written from their tables for tests,
// benchmarks and fuzz seeds, apart from the client's decoders: animation
// bases (transforms and labels, optionally a skeleton), frames, keyframe
// curves and skeletal animation files. Multi-byte values are big-endian;
// floats as their IEEE-754 single pattern.

#include "tests/support/content/ContentBytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zun::testcontent {

// One bone: its parent (negative for a root) and, per pose, the 16 floats
// of the pose matrix (column-major, translation in 12 to 14) and three
// words.
struct BoneSpec {
    BoneSpec() = default;
    BoneSpec(int16_t parent_, std::vector<std::array<float, 16>> poses_ = {},
             std::vector<std::array<uint32_t, 3>> words_ = {})
        : parent(parent_), poses(std::move(poses_)), words(std::move(words_))
    {
    }

    int16_t parent = -1;
    std::vector<std::array<float, 16>> poses;
    std::vector<std::array<uint32_t, 3>> words; // missing entries are 0
};

struct SkeletonSpec {
    uint8_t poseCount = 1;
    std::vector<BoneSpec> bones;
};

struct AnimBaseSpec {
    std::vector<uint8_t> types;
    std::vector<std::vector<uint8_t>> labels; // one list per transform
    std::optional<SkeletonSpec> skeleton;
    // Written after the labels instead of a skeleton when set (raw tails:
    // a stray byte, a zero bone count).
    std::optional<Bytes> tail;
};

Bytes WriteAnimBase(const AnimBaseSpec& spec);
void AppendSkeleton(Bytes& out, const SkeletonSpec& skeleton);

// One transform's part of a frame: the flag byte and the arguments its bits
// 0 to 2 call for (x, y, z in that order, each a signed smart).
struct FrameEntrySpec {
    FrameEntrySpec() = default;
    FrameEntrySpec(uint8_t flag_, int32_t x_ = 0, int32_t y_ = 0, int32_t z_ = 0) : flag(flag_), x(x_), y(y_), z(z_) {}

    uint8_t flag = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

// A frame file: the base id, one flag byte per entry and their arguments.
Bytes WriteAnimFrame(uint16_t baseId, const std::vector<FrameEntrySpec>& entries);

struct CurveKeySpec {
    int16_t frame = 0;
    float value = 0.0f;
    float inTanX = 1.0f;
    float inTanY = 0.0f;
    float outTanX = 1.0f;
    float outTanY = 0.0f;
};

struct CurveSpec {
    uint8_t kind = 0;
    uint8_t preInfinity = 0;
    uint8_t postInfinity = 0;
    bool weighted = false;
    std::vector<CurveKeySpec> keys;
};

void AppendCurve(Bytes& out, const CurveSpec& curve);

struct SkeletalEntrySpec {
    uint8_t type = 1;
    int32_t index = 0; // a signed smart
    uint8_t channel = 1;
    CurveSpec curve;
};

struct SkeletalAnimSpec {
    uint8_t version = 1;
    uint16_t baseId = 0;
    uint16_t startFrame = 0;
    uint16_t endFrame = 0;
    uint8_t poseIndex = 0;
    std::vector<SkeletalEntrySpec> entries;
};

Bytes WriteSkeletalAnim(const SkeletalAnimSpec& spec);

// A pose matrix (column-major) turning by Euler angles about z, then x,
// then y, scaled along the axes and moved; written from the rotation
// matrices of each axis, not from quaternions.
std::array<float, 16> PoseMatrix(double rx, double ry, double rz, const std::array<double, 3>& scale = {1, 1, 1},
                                 const std::array<double, 3>& translation = {0, 0, 0});

} // namespace zun::testcontent
