// The pools of the water build job's objects and of the water patches,
// registered before main in every program that links the job (an OBJECT
// library), so that the registry lists them and the shutdown check covers
// them.

#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildwater/BuildWaterWorker.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun {

template class MakeSharedPool<game::BuildWaterMain, game::BuildWaterMain::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildWaterMainResultData, game::BuildWaterMainResultData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildWaterWorkerResultData, game::BuildWaterWorkerResultData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildWaterWorker, game::BuildWaterWorker::POOL_CAPACITY>;
template class MakeSharedPool<graphics::WaterPatch, game::WATER_PATCH_POOL_CAPACITY>;

} // namespace zun
