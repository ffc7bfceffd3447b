// The object pools of the configuration types of this unit, registered and
// given their storage before main whether or not a record is ever made, so
// that the registry lists them and the shutdown check covers them. Each
// explicit instantiation runs its pool's registration from a static
// initialiser. Later units register the pools of their own types.

#include "libs/game/kestrel5/config/AchievementType.h"
#include "libs/game/kestrel5/config/BASType.h"
#include "libs/game/kestrel5/config/CursorType.h"
#include "libs/game/kestrel5/config/DBTableType.h"
#include "libs/game/kestrel5/config/EffectAnimType.h"
#include "libs/game/kestrel5/config/EnumType.h"
#include "libs/game/kestrel5/config/FloorOverlayType.h"
#include "libs/game/kestrel5/config/FloorUnderlayType.h"
#include "libs/game/kestrel5/config/HeadbarType.h"
#include "libs/game/kestrel5/config/HitmarkType.h"
#include "libs/game/kestrel5/config/IDKType.h"
#include "libs/game/kestrel5/config/InvType.h"
#include "libs/game/kestrel5/config/LightType.h"
#include "libs/game/kestrel5/config/MSIType.h"
#include "libs/game/kestrel5/config/ParamType.h"
#include "libs/game/kestrel5/config/QuestType.h"
#include "libs/game/kestrel5/config/SkyBoxType.h"
#include "libs/game/kestrel5/config/WaterType.h"
#include "libs/game/kestrel5/config/WorldAreaType.h"
#include "libs/game/kestrel5/config/loctype/LocType.h"
#include "libs/game/kestrel5/config/meltype/MapElementType.h"
#include "libs/game/kestrel5/config/seqtype/SeqGroupType.h"
#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/vmk/pool/MakeUniquePool.h"

namespace zun {

template class MakeSharedPool<game::CursorType, game::CursorType::POOL_CAPACITY>;
template class MakeSharedPool<game::FloorOverlayType, game::FloorOverlayType::POOL_CAPACITY>;
template class MakeSharedPool<game::FloorUnderlayType, game::FloorUnderlayType::POOL_CAPACITY>;
template class MakeSharedPool<game::HeadbarType, game::HeadbarType::POOL_CAPACITY>;
template class MakeSharedPool<game::LightType, game::LightType::POOL_CAPACITY>;
template class MakeSharedPool<game::MSIType, game::MSIType::POOL_CAPACITY>;
template class MakeSharedPool<game::WaterType, game::WaterType::POOL_CAPACITY>;
template class MakeSharedPool<game::SkyBoxType, game::SkyBoxType::POOL_CAPACITY>;
template class MakeSharedPool<game::VarBitType, game::VarBitType::POOL_CAPACITY>;
template class MakeSharedPool<game::BASType, game::BASType::POOL_CAPACITY>;
template class MakeSharedPool<game::EffectAnimType, game::EffectAnimType::POOL_CAPACITY>;
template class MakeSharedPool<game::HitmarkType, game::HitmarkType::POOL_CAPACITY>;
template class MakeSharedPool<game::IDKType, game::IDKType::POOL_CAPACITY>;
template class MakeSharedPool<game::InvType, game::InvType::POOL_CAPACITY>;
template class MakeSharedPool<game::WorldAreaType, game::WorldAreaType::POOL_CAPACITY>;
template class MakeSharedPool<game::MapElementType, game::MapElementType::POOL_CAPACITY>;
template class MakeUniquePool<game::MapElementType::Polygon, game::MapElementType::Polygon::POOL_CAPACITY>;
template class MakeSharedPool<game::AchievementType, game::AchievementType::POOL_CAPACITY>;
template class MakeSharedPool<game::DBTableType, game::DBTableType::POOL_CAPACITY>;
template class MakeSharedPool<game::DBRowType, game::DBRowType::POOL_CAPACITY>;
template class MakeSharedPool<game::EnumType, game::EnumType::POOL_CAPACITY>;
template class MakeSharedPool<game::ParamType, game::ParamType::POOL_CAPACITY>;
template class MakeSharedPool<game::QuestType, game::QuestType::POOL_CAPACITY>;
template class MakeSharedPool<game::SeqGroupType, game::SeqGroupType::POOL_CAPACITY>;
template class MakeSharedPool<game::LocType::LocationSoundData, game::LocType::LocationSoundData::POOL_CAPACITY>;

} // namespace zun
