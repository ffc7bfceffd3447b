#include "libs/tidemark/sv2lib/constants/BuildType.h"

namespace zun::tidemark {

const char* BuildType::GetName(int32_t value)
{
    static constexpr const char* NAMES[] = {"ERROR", "RC", "WIP", "LIVE"};
    if (value < ERROR || value > LIVE) {
        return "INVALID";
    }
    return NAMES[value + 1];
}

} // namespace zun::tidemark
