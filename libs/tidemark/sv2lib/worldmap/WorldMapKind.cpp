#include "libs/tidemark/sv2lib/worldmap/WorldMapKind.h"

namespace zun::tidemark {

constinit const WorldMapKind WorldMapKind::INVALID{-1, -1};
constinit const WorldMapKind WorldMapKind::KIND0{0, 4};
constinit const WorldMapKind WorldMapKind::KIND1{1, 2};
constinit const WorldMapKind WorldMapKind::KIND2{2, 0};

const WorldMapKind& WorldMapKind::FromType(int32_t type)
{
    switch (type) {
    case 0:
        return KIND0;
    case 1:
        return KIND1;
    case 2:
        return KIND2;
    default:
        return INVALID;
    }
}

} // namespace zun::tidemark
