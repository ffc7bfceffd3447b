#include "QuorlMobileLib/storeui/ResourceFile.h"

#include <cstdio>
#include <sys/stat.h>

namespace zun {

std::optional<vmk::string> ResourceFile::Read(const vmk::string& path, size_t maxBytes)
{
    FILE* pFile = fopen(path.c_str(), "rb");
    if (pFile == nullptr) {
        return std::nullopt;
    }
    struct stat status;
    std::optional<vmk::string> text;
    if (fstat(fileno(pFile), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<uint64_t>(status.st_size) <= maxBytes) {
        vmk::string bytes(static_cast<size_t>(status.st_size), '\0');
        if (fread(bytes.data(), 1, bytes.size(), pFile) == bytes.size()) {
            text = std::move(bytes);
        }
    }
    fclose(pFile);
    return text;
}

} // namespace zun
