#pragma once
// One loc that the map build or a loc change placed: where it went, its
// scene layer and its type, for the trigger scripts and the map icons.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class LocType;
}

struct PlacedLoc {
    uint8_t level = 0;
    uint8_t x = 0;
    uint8_t z = 0;
    uint8_t layer = 0;
    vmk::shared_ptr<tidemark::LocType> type;
};

} // namespace zun
