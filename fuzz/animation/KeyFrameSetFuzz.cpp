// Keyframe sets: the input holds a base file (its length in the first two
// bytes) and then the keyframe file, served by a provider that has every
// file at once. A loaded set samples joint poses and frames at times in and
// around its frames.

#include "fuzz/FuzzCheck.h"
#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyCurveCacheSet.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/AnimationWarnings.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t KEY_FRAME_FUZZ_BASES = 1;

class KeyFrameInputProvider final : public zun::Xr4ResourceProvider {
public:
    KeyFrameInputProvider() : Xr4ResourceProvider(Config{}) {}
    const zun::DataStatus* RequestFile(const zun::Xr4Archive&, int32_t, int32_t, const zun::Priority*, bool) override
    {
        return zun::DataStatus::READY;
    }
    const zun::DataStatus* GetFile(vmk::shared_ptr<zun::CheckedPacket>& bytes, const zun::Xr4Archive& archive,
                                   int32_t, int32_t, const zun::Priority*, bool, bool, bool) override
    {
        if (archive.m_archiveId == KEY_FRAME_FUZZ_BASES) {
            bytes = vmk::make_shared<zun::CheckedPacket>(m_pBase, m_baseSize);
        } else {
            bytes = vmk::make_shared<zun::CheckedPacket>(m_pSet, m_setSize);
        }
        return zun::DataStatus::READY;
    }
    const uint8_t* m_pBase = nullptr;
    size_t m_baseSize = 0;
    const uint8_t* m_pSet = nullptr;
    size_t m_setSize = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zun::graphics::g_animationWarnings.SetSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    static KeyFrameInputProvider s_provider;
    static zun::Xr4Archive s_bases = [] {
        zun::Xr4Archive archive;
        archive.m_archiveId = KEY_FRAME_FUZZ_BASES;
        return archive;
    }();
    static zun::Xr4Archive s_sets;
    if (size < 2) {
        return 0;
    }
    size_t baseSize = size_t(pData[0]) << 8 | pData[1];
    baseSize = baseSize < size - 2 ? baseSize : size - 2;
    s_provider.m_pBase = pData + 2;
    s_provider.m_baseSize = baseSize;
    s_provider.m_pSet = pData + 2 + baseSize;
    s_provider.m_setSize = size - 2 - baseSize;

    zun::graphics::AnimKeyFrameSet set(5, &s_provider, &s_bases, &s_sets);
    const zun::DataStatus* status = set.Load();
    Check(status != zun::DataStatus::NOTLOADED);
    if (status != zun::DataStatus::READY) {
        return 0;
    }
    Check(set.GetEndFrame() >= set.GetStartFrame());
    zun::graphics::AnimKeyCurveCacheSet caches(set);
    std::vector<zun::graphics::JointPose> poses(uint32_t(set.GetJointCount()));
    const float end = float(set.GetEndFrame());
    for (const float t : {-3.0f, 0.0f, 0.5f, end * 0.5f, end, end + 4.0f}) {
        set.Sample(set.GetJointCount(), poses, caches, t);
        zun::graphics::AnimationFrameKS5 frame(set.GetBase(), set, caches, t);
        Check(frame.GetTransformCount() <= set.GetBase()->GetTransformCount());
    }
    return 0;
}
