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
struct BoneDesc {
    BoneDesc() = default;
    BoneDesc(int16_t parent_, std::vector<std::array<float, 16>> poses_ = {},
             std::vector<std::array<uint32_t, 3>> words_ = {})
        : parent(parent_), poses(std::move(poses_)), words(std::move(words_))
    {
    }

    int16_t parent = -1;
    std::vector<std::array<float, 16>> poses;
    std::vector<std::array<uint32_t, 3>> words; // missing entries are 0
};

struct SkeletonDesc {
    uint8_t poseCount = 1;
    std::vector<BoneDesc> bones;
};

struct AnimBaseDesc {
    std::vector<uint8_t> types;
    std::vector<std::vector<uint8_t>> labels; // one list per transform
    std::optional<SkeletonDesc> skeleton;
    // Written after the labels instead of a skeleton when set (raw tails:
    // a stray byte, a zero bone count).
    std::optional<Bytes> tail;
};

Bytes WriteAnimBase(const AnimBaseDesc& desc);
void AppendSkeleton(Bytes& out, const SkeletonDesc& skeleton);

// One transform's part of a frame: the flag byte and the arguments its bits
// 0 to 2 call for (x, y, z in that order, each a signed smart).
struct FrameEntryDesc {
    FrameEntryDesc() = default;
    FrameEntryDesc(uint8_t flag_, int32_t x_ = 0, int32_t y_ = 0, int32_t z_ = 0) : flag(flag_), x(x_), y(y_), z(z_) {}

    uint8_t flag = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

// A frame file: the base id, one flag byte per entry and their arguments.
Bytes WriteAnimFrame(uint16_t baseId, const std::vector<FrameEntryDesc>& entries);

struct CurveKeyDesc {
    int16_t frame = 0;
    float value = 0.0f;
    float inTanX = 1.0f;
    float inTanY = 0.0f;
    float outTanX = 1.0f;
    float outTanY = 0.0f;
};

struct CurveDesc {
    uint8_t kind = 0;
    uint8_t preInfinity = 0;
    uint8_t postInfinity = 0;
    bool weighted = false;
    std::vector<CurveKeyDesc> keys;
};

void AppendCurve(Bytes& out, const CurveDesc& curve);

struct SkeletalEntryDesc {
    uint8_t type = 1;
    int32_t index = 0; // a signed smart
    uint8_t channel = 1;
    CurveDesc curve;
};

struct SkeletalAnimDesc {
    uint8_t version = 1;
    uint16_t baseId = 0;
    uint16_t startFrame = 0;
    uint16_t endFrame = 0;
    uint8_t poseIndex = 0;
    std::vector<SkeletalEntryDesc> entries;
};

Bytes WriteSkeletalAnim(const SkeletalAnimDesc& desc);

// A pose matrix (column-major) turning by Euler angles about z, then x,
// then y, scaled along the axes and moved; written from the rotation
// matrices of each axis, not from quaternions.
std::array<float, 16> PoseMatrix(double rx, double ry, double rz, const std::array<double, 3>& scale = {1, 1, 1},
                                 const std::array<double, 3>& translation = {0, 0, 0});

} // namespace zun::testcontent
