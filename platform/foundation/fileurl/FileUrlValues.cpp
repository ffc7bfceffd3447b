#include "platform/foundation/fileurl/FileUrlValues.h"

#include <mutex>

namespace zun::platform {

namespace {

std::mutex g_markedLock;

vmk::vector<vmk::string>& MarkedPaths()
{
    static vmk::vector<vmk::string> s_paths;
    return s_paths;
}

} // namespace

bool SetExcludedFromBackup(std::string_view utf8Path, vmk::string*)
{
    std::lock_guard lock(g_markedLock);
    MarkedPaths().emplace_back(utf8Path);
    return true;
}

vmk::vector<vmk::string> GetPathsExcludedFromBackup()
{
    std::lock_guard lock(g_markedLock);
    return MarkedPaths();
}

void ForgetPathsExcludedFromBackup()
{
    std::lock_guard lock(g_markedLock);
    MarkedPaths().clear();
}

} // namespace zun::platform
