#pragma once
// Where the program keeps its files: the user folder (disk caches and the
// client's own files), the cache folder, the screenshot folder, resolved once
// per process from HOME and the launcher's "preferences.cfg".

#include "libs/hal/file/FilePath.h"

#include <cstdint>

namespace zun {

class SystemPaths {
public:
    // Resolves the folders on the first call; later calls return at once.
    // One thread at a time.
    static void Init();

    static const FilePath& GetUserFolder();
    static const FilePath& GetCacheFolder();
    static const FilePath& GetScreenshotFolder();
    // Always 0 on this platform once Init has run; -1 before.
    static int32_t GetInstanceNumber();

    // Applies the launcher's preferences file: lines are read up to the first
    // empty one; each "key=value" splits at its first '=' with nothing
    // trimmed; "user_folder" and "cache_folder" take a value that names an
    // existing directory, a later line replacing an earlier one. Everything
    // else is ignored, as is a file that does not open.
    static void ReadLauncherPreferences(const FilePath& preferencesFile, FilePath& userFolder, FilePath& cacheFolder);

    // Creates a missing user folder below its nearest existing ancestor;
    // creates nothing when no ancestor exists (an empty or wholly missing
    // relative path). Failures show when the folder is used.
    static void CreateUserFolder(const FilePath& userFolder);

private:
    static void InitPlatformFolders();
};

} // namespace zun
