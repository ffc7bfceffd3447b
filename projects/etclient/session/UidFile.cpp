#include "projects/etclient/session/UidFile.h"

#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdio>
#include <cstring>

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

void ReadUidFile(uint8_t (&uid)[UID_PACKED_SIZE])
{
    bool good = false;
    if (g_pUidFile != nullptr && g_pUidFile->Seek(0, SEEK_SET) &&
        g_pUidFile->Read(uid, UID_PACKED_SIZE, 0) == UID_PACKED_SIZE) {
        for (const uint8_t byte : uid) {
            good = good || byte != 0;
        }
    }
    if (!good) {
        memset(uid, 0xFF, sizeof uid);
    }
}

bool WriteUidFile(const uint8_t (&uid)[UID_PACKED_SIZE])
{
    return g_pUidFile != nullptr && g_pUidFile->Seek(0, SEEK_SET) &&
           g_pUidFile->Write(uid, UID_PACKED_SIZE) == UID_PACKED_SIZE;
}

} // namespace zun::tidemark
