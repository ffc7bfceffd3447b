#pragma once
// One keyed extra setting of a clan: an integer, a long or a text.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

class ClanSettingValue {
public:
    static constexpr int32_t TYPE_INT = 0;
    static constexpr int32_t TYPE_LONG = 1;
    static constexpr int32_t TYPE_STRING = 2;

    bool operator==(const ClanSettingValue&) const = default;

    int32_t m_type = TYPE_INT;
    // The integer (sign-extended), the long, or 0 for a text.
    int64_t m_value = 0;
    vmk::string m_text;
};

} // namespace zun::tidemark
