#pragma once

#include <cstdint>

namespace zun::tidemark {

// What applying a clan delta did. A refused delta changed nothing: one of
// its updates named a slot outside the record as it would stand at that
// point, or a bit range outside the 32-bit word.
enum class ClanDeltaResult : uint8_t {
    Applied,
    // A channel delta for another clan or another update number (missed or
    // repeated): the channel keeps its state.
    CredentialsMismatch,
    Refused,
};

} // namespace zun::tidemark
