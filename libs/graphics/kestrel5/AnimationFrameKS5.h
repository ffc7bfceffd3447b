#pragma once
// One pose of a kestrel5 animation: a FrameTransform record for each
// transform of its base that the frame animates, in transform order. Built
// from a frame file when a frameset loads, or by sampling a keyframe set at
// a time; immutable afterwards and shared through shared pointers from a
// pool of 20480 (the heap beyond). It keeps its base alive.
//
// Frame file (big-endian): version (byte; 2 and above give COLOUR two
// values), base id (16 bits), N (16 bits), N flag bytes (one per transform
// 0..N-1: bit 0/1/2 x/y/z present, bits 3-4 the interpolation flags; 0:
// no record), then the values of every transform with a non-zero flag in
// transform order, each a signed smart (one byte minus 64, or two bytes
// minus 0xC000): ROTATE takes a sine and a cosine per component, COLOUR of
// version 2 and above a value and one more that is dropped. The values end
// exactly at the end of the file. Absent components: ROTATE sine 0, cosine
// 16383; SCALE and BILLBOARD_SCALE 128; otherwise 0. Values are scaled as
// they are read (sines and cosines by 1/16383, scales by 1/128, billboard
// angles by pi/16383 with x negated, TRANSLATE and ORIGIN y negated).

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel5/FrameTransform.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class AnimBase;
class AnimKeyCurve;
class AnimKeyFrameSet;
class AnimKeyCurveCacheSet;
class AnimTransform;
struct AnimKeyCurveCache;
struct BindPoseJoint;

class AnimationFrameKS5 {
public:
    static constexpr int POOL_CAPACITY = 20480;
    // 1/16383, pi/16383 and 1/128 as 32-bit floats.
    static constexpr float ROTATION_UNIT = 6.1038882e-05f;
    static constexpr float BILLBOARD_ANGLE_UNIT = 1.9175930e-04f;
    static constexpr float SCALE_UNIT = 0.0078125f;

    // Decodes a frame file (read from its first byte, whatever the
    // packet's position). A file that does not add up, or a null base,
    // leaves the frame not loaded, with the reason.
    AnimationFrameKS5(vmk::shared_ptr<AnimBase> base, CheckedPacket& frameData);
    // Samples a loaded keyframe set of this base at time t (frames), with
    // one cache per curve of the set. Curves on an ORIGIN transform, or an
    // ORIGIN transform the set's bind pose has no joint for, leave the
    // frame not loaded.
    AnimationFrameKS5(vmk::shared_ptr<AnimBase> base, const AnimKeyFrameSet& set, AnimKeyCurveCacheSet& caches,
                      float t);
    AnimationFrameKS5(const AnimationFrameKS5&) = delete;
    AnimationFrameKS5& operator=(const AnimationFrameKS5&) = delete;

    // The pool's allocations of the two.
    static vmk::shared_ptr<AnimationFrameKS5> Create(vmk::shared_ptr<AnimBase> base, CheckedPacket& frameData);
    static vmk::shared_ptr<AnimationFrameKS5> Create(vmk::shared_ptr<AnimBase> base, const AnimKeyFrameSet& set,
                                                     AnimKeyCurveCacheSet& caches, float t);

    // One record from a transform's curves (up to three, x, y, z; one
    // cache each) at t. With a joint (the one behind the latest ORIGIN
    // transform) TRANSLATE and ROTATE are carried into the joint's frame
    // and components without keys take the bind pose's value.
    static void SampleTransform(FrameTransform& record, const AnimTransform* pKind, int32_t transformIndex,
                                std::span<const AnimKeyCurve> curves, std::span<AnimKeyCurveCache> caches,
                                const float origin[3], const BindPoseJoint* pJoint, float t);

    // The rotation of a ROTATE record's sines and cosines.
    static Quaternion RotationOf(const float sines[3], const float cosines[3]);

    bool IsLoaded() const { return m_loaded; }
    const char* GetRefusal() const { return m_pRefusal; }
    const vmk::shared_ptr<AnimBase>& GetBase() const { return m_base; }
    uint32_t GetTransformCount() const { return uint32_t(m_transforms.size()); }
    const vmk::vector<FrameTransform>& GetTransforms() const { return m_transforms; }

private:
    bool Decode(CheckedPacket& frameData);
    bool Sample(const AnimKeyFrameSet& set, AnimKeyCurveCacheSet& caches, float t);
    bool Refuse(const char* reason);

    bool m_loaded = false;
    vmk::shared_ptr<AnimBase> m_base;
    vmk::vector<FrameTransform> m_transforms;
    const char* m_pRefusal = nullptr;
};

} // namespace zun::graphics
