#pragma once
// Whether the device reaches the game's web domain over a network other
// than the cellular one. The answer comes from a reachability watcher whose
// callback runs on the main run loop, so the first question, which starts
// the watcher, is answered with false.

#include "libs/vmk/SmallString.h"

#include <cstdint>

namespace zun {

class Connectivity {
public:
    // The connectivity state.
    static constexpr int32_t NOT_REACHABLE = 0;
    static constexpr int32_t REACHABLE_NOT_CELLULAR = 1;
    static constexpr int32_t REACHABLE_CELLULAR = 2;

    static constexpr const char* DEFAULT_WEB_DOMAIN = "www.quorl.example";

    // The first call starts watching the web domain (a failure to install
    // the watcher is fatal); true when the state is REACHABLE_NOT_CELLULAR.
    static bool IsWifiReachable();
    static int32_t GetState();
    // The state that the watcher's flags give.
    static int32_t StateFromFlags(uint32_t flags);

    // The domain watched by the first IsWifiReachable; a setting of the
    // client's configuration. Later changes do not move a running watcher;
    // a null or empty name is ignored.
    static void SetWebDomain(const char* domain);
    static vmk::SmallString<63> GetWebDomain();
};

} // namespace zun
