#pragma once
// How an archive's groups are encoded. A value is a pointer to its table
// entry; equality is identity.

#include <cstdint>

namespace zun {

class EncodeType {
public:
    static constexpr int32_t ENUM_SIZE = 5;

    const int32_t id;

    static const EncodeType* FromId(int32_t id);
    static const EncodeType* TryFromId(int32_t id);

    static const EncodeType* const ENCODE_2;   // 2: bytes passed on as a copy
    static const EncodeType* const PNG_MIPPED; // 3: mipped PNG converted to one RGBA block
    static const EncodeType* const ENCODE_4;   // 4: bytes passed on as a copy
};

} // namespace zun
