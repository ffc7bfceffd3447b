// The request and result data of the combined-location build job.

#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationData.h"

#include "libs/game/kestrel5/scene/MapSquareRecords.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

BuildCombinedLocationRequestData::~BuildCombinedLocationRequestData()
{
    descriptors.clear();
    perModelData.clear();
    sourceList = nullptr;
}

vmk::shared_ptr<BuildCombinedLocationRequestData> BuildCombinedLocationRequestData::Create()
{
    return MakeSharedPool<BuildCombinedLocationRequestData, POOL_CAPACITY>::Create();
}

BuildCombinedLocationResultData::~BuildCombinedLocationResultData()
{
    individualLocations.clear();
    combinedModels.clear();
    groups.clear();
}

vmk::shared_ptr<BuildCombinedLocationResultData> BuildCombinedLocationResultData::Create()
{
    return MakeSharedPool<BuildCombinedLocationResultData, POOL_CAPACITY>::Create();
}

} // namespace zun::game
