// The pool of the animation wrappers, registered before main in every
// program that links it (an OBJECT library).

#include "libs/game/kestrel5/animation/AnimationWrapper.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun {

template class MakeSharedPool<game::AnimationWrapper, game::AnimationWrapper::POOL_CAPACITY>;

} // namespace zun
