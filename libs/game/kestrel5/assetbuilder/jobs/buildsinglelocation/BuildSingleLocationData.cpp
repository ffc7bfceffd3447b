// The request and result data of the single-location build job.

#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildsinglelocation/BuildSingleLocationResultData.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

BuildSingleLocationRequestData::~BuildSingleLocationRequestData()
{
    floorGrid = {};
    ceilingGrid = {};
    sourceModel = nullptr;
    footprintType = nullptr;
    hillChangeType = nullptr;
}

vmk::shared_ptr<BuildSingleLocationRequestData> BuildSingleLocationRequestData::Create()
{
    return MakeSharedPool<BuildSingleLocationRequestData, POOL_CAPACITY>::Create();
}

BuildSingleLocationResultData::~BuildSingleLocationResultData()
{
    model = nullptr;
}

vmk::shared_ptr<BuildSingleLocationResultData> BuildSingleLocationResultData::Create()
{
    return MakeSharedPool<BuildSingleLocationResultData, POOL_CAPACITY>::Create();
}

} // namespace zun::game
