#include "libs/graphics/kestrel7/model/ModelPools.h"

#include "libs/graphics/kestrel7/model/BillboardBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"

namespace zun::graphics {

void ModelPools::ReleaseGPUResources()
{
    MakeSharedPool<GeometryBatch, ModelPoolCapacity<GeometryBatch>::VALUE>::ForEachPooled(
        [](GeometryBatch& batch) { batch.ReleaseGPUResources(); });
    MakeSharedPool<BillboardBatch, ModelPoolCapacity<BillboardBatch>::VALUE>::ForEachPooled(
        [](BillboardBatch& batch) { batch.ReleaseGPUResources(); });
}

} // namespace zun::graphics
