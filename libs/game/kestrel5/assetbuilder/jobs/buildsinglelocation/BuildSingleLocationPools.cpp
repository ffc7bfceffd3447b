// The pools of the single-location build job's objects, registered before
// main in every program that links the job (an OBJECT library), so that
// the registry lists them and the shutdown check covers them.

#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationResultData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationWorker.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun {

template class MakeSharedPool<game::BuildSingleLocationMain, game::BuildSingleLocationMain::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildSingleLocationRequestData,
                              game::BuildSingleLocationRequestData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildSingleLocationResultData, game::BuildSingleLocationResultData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildSingleLocationWorker, game::BuildSingleLocationWorker::POOL_CAPACITY>;

} // namespace zun
