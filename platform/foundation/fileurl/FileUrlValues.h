#pragma once
// Stand-in for the resource values of Foundation file URLs. This platform
// has no device backup to leave files out of, so marking a path succeeds
// without touching it; the marked paths are kept so tests can see them.

#include "libs/vmk/Containers.h"

#include <string_view>

namespace zun::platform {

// Sets the excluded-from-backup value of the file URL for the path. On
// failure the description of the platform's error goes to pErrorDescription.
bool SetExcludedFromBackup(std::string_view utf8Path, vmk::string* pErrorDescription);

// Every path marked so far in this process, in marking order.
vmk::vector<vmk::string> GetPathsExcludedFromBackup();
void ForgetPathsExcludedFromBackup();

} // namespace zun::platform
