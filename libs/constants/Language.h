#pragma once
// The client's languages. A value is a pointer to its table entry; equality
// is identity.

#include "libs/constants/ModeWhere.h"

#include <cstdint>
#include <string_view>

namespace zun {

class Language {
public:
    static constexpr int32_t ENUM_SIZE = 7;

    const int32_t id;
    const char* const code;
    // Id of the environment from which the language is offered (LIVE: everywhere).
    const int32_t availabilityId;
    const char* const region;

    const ModeWhere* Availability() const { return ModeWhere::FromId(availabilityId); }

    // Reports an unknown id and falls back to English.
    static const Language* FromId(int32_t id);
    // The first language with exactly this code that is available live;
    // English otherwise.
    static const Language* FromCode(std::string_view code);

    static const Language* const ENGLISH;    // 0, the default
    static const Language* const PORTUGUESE; // 3
};

} // namespace zun
