// The pools of the model build job's objects, registered before main in
// every program that links the job (an OBJECT library), so that the
// registry lists them and the shutdown check covers them.

#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelResultData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelWorker.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun {

template class MakeSharedPool<game::BuildModelMain, game::BuildModelMain::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildModelRequestData, game::BuildModelRequestData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildModelResultData, game::BuildModelResultData::POOL_CAPACITY>;
template class MakeSharedPool<game::BuildModelWorker, game::BuildModelWorker::POOL_CAPACITY>;

} // namespace zun
