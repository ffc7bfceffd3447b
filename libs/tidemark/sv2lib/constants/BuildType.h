#pragma once
// The engine mode of the client. Numbered apart from BuildEnvironment:
// "LIVE" is 2 here and 0 there.

#include <cstdint>

namespace zun::tidemark {

class BuildType {
public:
    enum Value : int32_t {
        ERROR = -1,
        RC = 0,
        WIP = 1,
        LIVE = 2,
    };

    // The name of -1 to 2; "INVALID" for any other value.
    static const char* GetName(int32_t value);
};

} // namespace zun::tidemark
