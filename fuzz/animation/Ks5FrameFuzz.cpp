// Kestrel5 frame files against a fixed base of every transform kind (made
// once per process): a loaded frame's records name transforms of the base
// in ascending order, and an ORIGIN transform they bring in precedes them.

#include "fuzz/FuzzCheck.h"
#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimTransform.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "tests/support/content/EngineAnimWriter.h"

#include <cstdint>

namespace {

vmk::shared_ptr<zun::graphics::AnimBase> MakeKs5FrameFuzzBase()
{
    zun::testcontent::Ks5BaseDesc desc;
    for (uint8_t t = 0; t < 33; ++t) {
        desc.kinds.push_back(uint8_t(t % 11));
    }
    const zun::testcontent::Bytes bytes = zun::testcontent::WriteKs5Base(desc);
    zun::CheckedPacket packet(bytes.data(), bytes.size());
    return zun::graphics::AnimBase::Create(0, packet);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    static const vmk::shared_ptr<zun::graphics::AnimBase> s_base = MakeKs5FrameFuzzBase();
    zun::CheckedPacket packet(pData, size);
    const auto frame = zun::graphics::AnimationFrameKS5::Create(s_base, packet);
    if (!frame->IsLoaded()) {
        return 0;
    }
    int32_t previous = -1;
    for (const zun::graphics::FrameTransform& record : frame->GetTransforms()) {
        Check(record.m_transform > previous && uint32_t(record.m_transform) < s_base->GetTransformCount());
        Check(record.originTransform == -1 ||
              (record.originTransform < record.m_transform &&
               s_base->GetTransformType(uint32_t(record.originTransform)) == zun::graphics::AnimTransform::ORIGIN));
        previous = record.m_transform;
    }
    return 0;
}
