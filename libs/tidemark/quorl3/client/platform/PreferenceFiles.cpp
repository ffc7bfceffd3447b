#include "libs/tidemark/quorl3/client/platform/PreferenceFiles.h"

#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "libs/vmk/SmallString.h"

#include <fcntl.h>

namespace zun::tidemark {

namespace {

std::unique_ptr<File> OpenOrNull(const FilePath& path, int flags, int32_t* pError)
{
    auto pFile = std::make_unique<File>(path, flags, pError);
    if (!pFile->IsOpen()) {
        return nullptr;
    }
    return pFile;
}

} // namespace

std::unique_ptr<File> OpenPreferencesForWrite(const FilePath& path, int32_t* pError)
{
    return OpenOrNull(path, O_TRUNC | O_CREAT | O_RDWR, pError);
}

FilePath GetOlderPreferencesPath(std::string_view suffix, std::string_view name)
{
    vmk::SmallString<FilePath::INLINE_CAPACITY> text;
    text.AppendFormat("%.*squorl_%.*s_preferences%.*s%s.dat", static_cast<int>(g_dataFolder.size()),
                      g_dataFolder.data(), static_cast<int>(name.size()), name.data(),
                      static_cast<int>(suffix.size()), suffix.data(), "");
    return FilePath(text.view());
}

std::unique_ptr<File> OpenPreferencesForRead(const FilePath& path, std::string_view suffix, std::string_view name,
                                             int32_t* pError)
{
    if (auto pFile = OpenOrNull(path, O_RDONLY, nullptr)) {
        if (pError != nullptr) {
            *pError = 0;
        }
        return pFile;
    }
    // Read-only like the primary file: a reader never needs to write it.
    return OpenOrNull(GetOlderPreferencesPath(suffix, name), O_RDONLY, pError);
}

} // namespace zun::tidemark
