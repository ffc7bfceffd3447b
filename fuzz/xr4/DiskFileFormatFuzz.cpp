// The first two bytes are a file count; the rest is a group in the server
// layout. It is converted to the disk group-file layout and every file is
// cut out again, and the input itself is also read as a layout. Nothing may
// read or write outside the bytes, and every file that comes out must lie
// inside the layout.

#include "libs/xr4/caching/Xr4DiskFileFormat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const uint32_t fileCount = (uint32_t(pData[0]) << 8) | pData[1];
    const zun::CheckedPacket in(pData + 2, size - 2);
    zun::CheckedPacket layout;
    if (zun::Xr4DiskFileFormat::WriteGroup(layout, in, 0, uint32_t(in.GetSize()), fileCount)) {
        if (layout.GetSize() < zun::Xr4DiskFileFormat::HeaderLength(fileCount)) {
            abort();
        }
        uint64_t total = 0;
        for (uint32_t file = 0; file < fileCount && file < 512; ++file) {
            layout.SetPos(0);
            vmk::shared_ptr<zun::CheckedPacket> bytes;
            if (!zun::Xr4DiskFileFormat::GetFile(layout, file, bytes)) {
                abort();
            }
            total += bytes->GetSize();
        }
        if (total > layout.GetSize()) {
            abort();
        }
    }
    zun::CheckedPacket raw(pData + 2, size - 2);
    vmk::shared_ptr<zun::CheckedPacket> file;
    for (uint32_t position : {0u, 1u, fileCount, 0xFFFFFFFFu}) {
        raw.SetPos(0);
        if (zun::Xr4DiskFileFormat::GetFile(raw, position, file) && file->GetSize() > raw.GetSize()) {
            abort();
        }
    }
    return 0;
}
