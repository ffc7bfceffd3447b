#pragma once
// What the system says about a URL it opens into the application: which
// application asked for it.

#include "libs/vmk/Containers.h"

namespace zun::platform {

struct OpenURLOptions {
    // The identifier of the application that opened the URL; empty when
    // the system does not say.
    vmk::string m_sourceApplication;
};

} // namespace zun::platform
