#pragma once
// The content mode of the client: which build of the game's content it
// runs against. Numbered apart from BuildType: "LIVE" is 0 here and 2 there.

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class BuildEnvironment {
public:
    enum Value : int32_t {
        ERROR = -1,
        LIVE = 0,
        RC = 1,
        WIP = 2,
        BUILDLIVE = 3,
    };

    // The value whose name equals the text in any mix of ASCII letter case;
    // ERROR for any other text (an empty one, or a name with a blank after it).
    static int32_t FromString(std::string_view text);
    // The name of -1 to 3; "INVALID" for any other value.
    static const char* GetName(int32_t value);
};

} // namespace zun::tidemark
