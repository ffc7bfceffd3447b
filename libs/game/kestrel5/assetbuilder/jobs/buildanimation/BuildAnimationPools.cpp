// The pools of the animation build job's objects, registered before main
// in every program that links the job (an OBJECT library), so that the
// registry lists them and the shutdown check covers them.

#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationResultData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationWorker.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun {

template class MakeSharedPool<game::BuildAnimationMain, game::BuildAnimationMain::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildAnimationRequestData, game::BuildAnimationRequestData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildAnimationResultData, game::BuildAnimationResultData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildAnimationWorker, game::BuildAnimationWorker::POOL_CAPACITY>;

} // namespace zun
