#pragma once
// The console's own switches that last for the run. Kept by the console, so
// that a rebuild of the command table keeps them. What drawing reads (the
// environment overrides, the world, minimap, model and ground switches, the
// click-box mode, the coordinate text) and the render-debug launch switch
// the client keeps itself.

#include <cstdint>

namespace zun {

struct ConsoleSwitches {
    // debugspam alternates its kind from the second call on.
    int32_t m_spamCount = 0;
};

} // namespace zun
