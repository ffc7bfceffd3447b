#pragma once
// The promises a fuzz target checks of the code under test: a broken one
// stops the run at once, so that libFuzzer keeps the input that broke it.

#include <cstdlib>

namespace zun::fuzz {

inline void Check(bool condition)
{
    if (!condition) {
        abort();
    }
}

} // namespace zun::fuzz
