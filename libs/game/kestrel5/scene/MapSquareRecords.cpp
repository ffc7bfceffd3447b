#include "libs/game/kestrel5/scene/MapSquareRecords.h"

#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

vmk::shared_ptr<MapSquareLocation> MapSquareLocation::Create()
{
    return MakeSharedPool<MapSquareLocation, POOL_CAPACITY>::Create();
}

vmk::shared_ptr<PlayerModelModelSet> PlayerModelModelSet::Create()
{
    return MakeSharedPool<PlayerModelModelSet, POOL_CAPACITY>::Create();
}

PlayerModelModelSet::~PlayerModelModelSet()
{
    m_second = nullptr;
    m_first = nullptr;
}

} // namespace zun::game
