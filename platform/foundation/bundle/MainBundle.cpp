#include "platform/foundation/bundle/MainBundle.h"

#include <climits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zun::platform {

namespace {

std::mutex g_bundleMutex;

vmk::string& BundleIdentifier()
{
    static vmk::string s_identifier(DEFAULT_BUNDLE_IDENTIFIER);
    return s_identifier;
}

vmk::string& ResourceFolder()
{
    static vmk::string s_folder;
    return s_folder;
}

vmk::string ExecutableResources()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "Resources";
    }
    vmk::string folder(path, static_cast<size_t>(length));
    const size_t slash = folder.rfind('/');
    folder.resize(slash == vmk::string::npos ? 0 : slash + 1);
    return folder + "Resources";
}

bool IsPlainName(std::string_view name)
{
    return !name.empty() && name[0] != '.' && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

vmk::string GetBundleIdentifier()
{
    std::lock_guard<std::mutex> lock(g_bundleMutex);
    return BundleIdentifier();
}

void SetBundleIdentifier(std::string_view identifier)
{
    std::lock_guard<std::mutex> lock(g_bundleMutex);
    BundleIdentifier() = identifier;
}

void SetBundleResourceFolder(std::string_view folder)
{
    std::lock_guard<std::mutex> lock(g_bundleMutex);
    ResourceFolder() = folder;
}

vmk::string GetBundleResourceFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_bundleMutex);
        if (!ResourceFolder().empty()) {
            return ResourceFolder();
        }
    }
    return ExecutableResources();
}

std::optional<vmk::string> PathForResource(std::string_view name, std::string_view type, std::string_view folder)
{
    if (!IsPlainName(name) || (!type.empty() && !IsPlainName(type))) {
        return std::nullopt;
    }
    vmk::string path = folder.empty() ? GetBundleResourceFolder() : vmk::string(folder);
    path.push_back('/');
    path.append(name);
    if (!type.empty()) {
        path.push_back('.');
        path.append(type);
    }
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return path;
}

} // namespace zun::platform
