#pragma once
// The frames of one legacy animation: one group of the frames archive, a
// frame per file, each decoded against the base its file names (from the
// bases archive). The sequence configuration type loads and caches groups.
// Logic thread only.

#include "libs/tidemark/quorl3/dash3d/AnimFrame.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {
class DataStatus;
}

namespace zun::tidemark {

class Xr4;

class AnimFrameGroup {
public:
    // Flags bit 0: a base lies in group 0, file baseId of the bases archive
    // (clear: group baseId, file 0).
    static constexpr int32_t BASE_IS_FILE = 1;

    // Fetches every frame of the group and every base they name (all files
    // are requested at once) and decodes them, each base once. `status` is
    // READY with the group; NOTLOADED while a file has not arrived (ask
    // again later); MISSING when the group, a frame or a base does not
    // exist, or a file is malformed (such a group is decoded and warned
    // about once, and answers MISSING at once afterwards).
    static vmk::shared_ptr<AnimFrameGroup> Load(Xr4& frames, Xr4& bases, int32_t groupId, int32_t flags,
                                                const DataStatus*& status);

    // Whether frame `frame` applies an alpha transform; false for a slot
    // the group does not have.
    bool HasAlphaTransform(int32_t frame) const;

    // Indexed by file id; slots without a file stay empty.
    vmk::Array<AnimFrame> m_frames;
    int32_t m_id = 0;
};

} // namespace zun::tidemark
