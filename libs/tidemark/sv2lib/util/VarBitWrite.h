#pragma once
// A script's write of a var-bit (a bit range of one player variable) into
// the client's player variables. A value that does not fit the field
// (negative or above its mask) writes 0. A var-bit without a valid field,
// or one over a variable outside the array, changes nothing and is warned.

#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"

#include <cstdint>

namespace zun::tidemark {

// True when the variable was written.
bool WriteVarBit(VarpValueArray& variables, int32_t varBitId, int32_t value);

} // namespace zun::tidemark
