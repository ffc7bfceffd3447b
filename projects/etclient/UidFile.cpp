#include "projects/etclient/UidFile.h"

#include "libs/vmk/managed_ptr/make_unique.h"

#include <fcntl.h>

namespace zun::tidemark {

namespace {

vmk::unique_ptr<File> g_pUidFile;

} // namespace

void OpenUidFile(const FilePath& path)
{
    auto pFile = vmk::make_unique<File>(path, O_RDWR | O_CREAT | O_CLOEXEC);
    g_pUidFile.reset();
    if (pFile->IsOpen()) {
        g_pUidFile = std::move(pFile);
    }
}

File* GetUidFile()
{
    return g_pUidFile.get();
}

void CloseUidFile()
{
    g_pUidFile.reset();
}

} // namespace zun::tidemark
