#include "projects/etclient/buildarea/SceneService.h"

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"

namespace zun {

vmk::shared_ptr<tidemark::ModelLit> SceneService::GetLocModel(int32_t locId, int32_t shape, int32_t rotation,
                                                              int32_t level, int32_t fineX, int32_t height,
                                                              int32_t fineZ)
{
    const int32_t modelShape = shape == 11 ? tidemark::LocType::SHAPE_CENTREPIECE_STRAIGHT : shape;
    return tidemark::LocType::Get(locId)->GetModel(modelShape, rotation, level, fineX, height, fineZ);
}

int32_t SceneService::GetEffectAnimSeqId(int32_t effectId)
{
    return tidemark::EffectAnimType::Get(effectId)->seqId;
}

} // namespace zun
