// The pools of the combined-location build job's objects, registered before
// main in every program that links the job (an OBJECT library), so that
// the registry lists them and the shutdown check covers them.

#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationWorker.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun {

template class MakeSharedPool<game::BuildCombinedLocationMain, game::BuildCombinedLocationMain::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildCombinedLocationRequestData,
                              game::BuildCombinedLocationRequestData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildCombinedLocationResultData,
                              game::BuildCombinedLocationResultData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildCombinedLocationWorker, game::BuildCombinedLocationWorker::POOL_CAPACITY>;

} // namespace zun
