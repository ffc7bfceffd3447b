// The pools of the terrain build job's objects, registered before main in
// every program that links the job (an OBJECT library), so that the
// registry lists them and the shutdown check covers them.

#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainWorker.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun {

template class MakeSharedPool<game::BuildTerrainMain, game::BuildTerrainMain::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildTerrainMainResultData, game::BuildTerrainMainResultData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildTerrainWorkerResultData, game::BuildTerrainWorkerResultData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildTerrainWorker, game::BuildTerrainWorker::POOL_CAPACITY>;

} // namespace zun
