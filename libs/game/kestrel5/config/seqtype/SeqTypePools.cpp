// The object pools of the sequence unit, registered before main in every
// program that links it (an OBJECT library): the sequences themselves, the
// animations they build, the frames they sample, and the framesets and
// keyframe sets their list loads (the build jobs register theirs with the
// job).

#include "libs/game/kestrel5/config/seqtype/SeqType.h"
#include "libs/graphics/kestrel5/AnimFrameset.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun {

template class MakeSharedPool<game::SeqType, game::SeqType::POOL_CAPACITY>;
template class MakeSharedPool<graphics::Animation, graphics::Animation::POOL_CAPACITY>;
template class MakeSharedPool<graphics::AnimationFrameKS5, graphics::AnimationFrameKS5::POOL_CAPACITY>;
template class MakeSharedPool<graphics::AnimFrameset, graphics::AnimFrameset::POOL_CAPACITY>;
template class MakeSharedPool<graphics::AnimKeyFrameSet, graphics::AnimKeyFrameSet::POOL_CAPACITY>;

} // namespace zun
