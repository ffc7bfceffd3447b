// Frame files against a fixed base of origins, translations, rotations,
// scales and alpha transforms (made once per process): a decoded frame
// names only transforms of its base, in ascending order, each origin it
// inserts before the transform that needs it.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/quorl3/dash3d/AnimFrame.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"
#include "tests/support/content/AnimWriter.h"

#include <cstdint>

namespace {

vmk::shared_ptr<zun::tidemark::AnimBase> MakeFrameFuzzBase()
{
    zun::testcontent::AnimBaseDesc desc;
    for (int32_t t = 0; t < 40; ++t) {
        desc.types.push_back(uint8_t(t % 7 == 0 ? 0 : t % 6));
        desc.labels.push_back({uint8_t(t)});
    }
    const zun::testcontent::Bytes bytes = zun::testcontent::WriteAnimBase(desc);
    zun::tidemark::ByteCursor cursor(bytes.data(), bytes.size());
    return vmk::make_shared<zun::tidemark::AnimBase>(0, cursor);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    static const vmk::shared_ptr<zun::tidemark::AnimBase> s_base = MakeFrameFuzzBase();
    const zun::tidemark::AnimFrame frame(pData, size, s_base);
    if (!frame.IsValid()) {
        return 0;
    }
    Check(frame.m_count <= zun::tidemark::AnimFrame::MAX_ENTRIES);
    for (int32_t i = 0; i < frame.m_count; ++i) {
        Check(frame.m_transforms[i] >= 0 && frame.m_transforms[i] < s_base->m_count);
        Check(i == 0 || frame.m_transforms[i] > frame.m_transforms[i - 1]);
    }
    return 0;
}
