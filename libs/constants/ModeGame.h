#pragma once
// The maker's games; this client is TIDEMARK. A value is a pointer to its
// table entry; equality is identity.

#include <cstdint>

namespace zun {

class ModeGame {
public:
    static constexpr int32_t ENUM_SIZE = 6;

    const int32_t id;
    const char* const displayName;
    const char* const key;

    static const ModeGame* FromId(int32_t id);
    static const ModeGame* TryFromId(int32_t id);

    static const ModeGame* const STONEVEIL; // 0
    static const ModeGame* const SCRATCH;   // 4
    static const ModeGame* const TIDEMARK;  // 5
};

} // namespace zun
