#include "libs/hal/paths/SystemPaths.h"

#include "libs/hal/file/File.h"
#include "libs/hal/file/FileSystem.h"

#include <cstdlib>
#include <fcntl.h>
#include <string_view>

namespace zun {

namespace {

struct Folders {
    FilePath m_userFolder;
    FilePath m_cacheFolder;
    FilePath m_screenshotFolder;
    // The user folder before "preferences.cfg" could move it.
    FilePath m_launcherBase;
    int32_t m_instanceNumber = -1;
    bool m_initialised = false;
};

Folders g_folders;

bool NamesExistingDirectory(std::string_view value)
{
    // A NUL would make the system see another path than the one kept.
    if (value.find('\0') != std::string_view::npos) {
        return false;
    }
    const FilePath path(value);
    return path.Exists() && IsDirectory(path);
}

} // namespace

void SystemPaths::Init()
{
    if (g_folders.m_initialised) {
        return;
    }
    InitPlatformFolders();
    g_folders.m_launcherBase = g_folders.m_userFolder;
    const FilePath preferences = g_folders.m_launcherBase.Join("launcher").Join("preferences.cfg");
    ReadLauncherPreferences(preferences, g_folders.m_userFolder, g_folders.m_cacheFolder);
    CreateUserFolder(g_folders.m_userFolder);
    g_folders.m_initialised = true;
}

void SystemPaths::InitPlatformFolders()
{
    // An empty HOME counts as none: "Library" alone would land in whatever
    // the working directory is.
    const char* pHome = getenv("HOME");
    if (pHome != nullptr && pHome[0] != '\0') {
        FilePath library(pHome);
        library.Append("Library");
        g_folders.m_userFolder = library;
        ExcludeFromBackup(g_folders.m_userFolder);
        g_folders.m_screenshotFolder = library;
        g_folders.m_cacheFolder = library;
    }
    g_folders.m_instanceNumber = 0;
}

const FilePath& SystemPaths::GetUserFolder()
{
    Init();
    return g_folders.m_userFolder;
}

const FilePath& SystemPaths::GetCacheFolder()
{
    Init();
    return g_folders.m_cacheFolder;
}

const FilePath& SystemPaths::GetScreenshotFolder()
{
    Init();
    return g_folders.m_screenshotFolder;
}

int32_t SystemPaths::GetInstanceNumber()
{
    return g_folders.m_instanceNumber;
}

void SystemPaths::ReadLauncherPreferences(const FilePath& preferencesFile, FilePath& userFolder, FilePath& cacheFolder)
{
    File file(preferencesFile, O_RDONLY);
    if (!file.IsOpen()) {
        return;
    }
    for (;;) {
        const vmk::string line = file.ReadLine();
        if (line.empty()) {
            break;
        }
        const std::string_view text(line);
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = text.substr(0, equals);
        const std::string_view value = text.substr(equals + 1);
        if (key == "cache_folder") {
            if (NamesExistingDirectory(value)) {
                cacheFolder = FilePath(value);
            }
        } else if (key == "user_folder") {
            if (NamesExistingDirectory(value)) {
                userFolder = FilePath(value);
            }
        }
    }
    file.Close();
}

void SystemPaths::CreateUserFolder(const FilePath& userFolder)
{
    if (userFolder.Exists()) {
        return;
    }
    // Walk up to the nearest existing ancestor. The parent of a path is
    // always shorter, so the walk ends at the latest with the empty path,
    // which never exists: then there is nothing to create under.
    FilePath path = userFolder.GetParent();
    FilePath lastPath;
    while (!path.Exists()) {
        if (path.empty()) {
            return;
        }
        lastPath = path;
        path = path.GetParent();
    }
    if (!lastPath.empty()) {
        CreateDirectories(lastPath);
    }
    CreateDirectories(userFolder);
}

} // namespace zun
