#pragma once
// The number of records of a configuration group: its number of file slots
// (the highest file id plus one), or -1 when the archive's index has no such
// group. Read by the setters that record a count (identity kits, objects,
// player variables) and by the list loads.

#include "libs/tidemark/quorl3/xr4/Xr4.h"

#include <cstdint>

namespace zun::tidemark {

int32_t CountConfigRecords(const Xr4& config, int32_t group);

} // namespace zun::tidemark
