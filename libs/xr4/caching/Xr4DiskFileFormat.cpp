#include "libs/xr4/caching/Xr4DiskFileFormat.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/vmk/Containers.h"

#include <cstring>

namespace zun {

namespace {

uint32_t ReadBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void WriteBig32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

} // namespace

bool Xr4DiskFileFormat::WriteGroup(CheckedPacket& groupFilesOut, const CheckedPacket& in, uint32_t start,
                                   uint32_t end, uint32_t fileCount)
{
    groupFilesOut = CheckedPacket();
    if (fileCount > MAX_FILE_COUNT || start >= end || end > in.GetSize()) {
        return false;
    }
    const uint8_t* pRange = in.GetData() + start;
    const uint64_t rangeLength = uint64_t(end) - start;
    const uint64_t chunkCount = pRange[rangeLength - 1];
    const uint64_t tableLength = 4 * uint64_t(fileCount) * chunkCount;
    if (tableLength > rangeLength - 1) {
        return false;
    }
    const uint64_t dataLength = rangeLength - 1 - tableLength;
    const uint8_t* pTable = pRange + dataLength;

    // Pass 1: each file's total, checking every piece against the data area
    // before anything is allocated for it.
    vmk::vector<uint64_t> cursors(fileCount, 0);
    uint64_t dataUsed = 0;
    const uint8_t* pDelta = pTable;
    for (uint64_t chunk = 0; chunk < chunkCount; ++chunk) {
        int64_t pieceLength = 0;
        for (uint32_t file = 0; file < fileCount; ++file, pDelta += 4) {
            pieceLength += int32_t(ReadBig32(pDelta));
            if (pieceLength < 0) {
                return false;
            }
            cursors[file] += uint64_t(pieceLength);
            dataUsed += uint64_t(pieceLength);
            if (dataUsed > dataLength) {
                return false;
            }
        }
    }
    const uint64_t headerLength = HeaderLength(fileCount);
    const uint64_t totalLength = headerLength + dataUsed;
    if (totalLength > UINT32_MAX) {
        return false;
    }

    // Every byte of the layout is written below: the header here, the data
    // by the pieces, whose lengths add up to the rest.
    groupFilesOut.ResizeUninitialised(totalLength);
    uint8_t* pOut = groupFilesOut.GetData();
    pOut[0] = VERSION;
    uint64_t cursor = headerLength;
    for (uint32_t file = 0; file < fileCount; ++file) {
        WriteBig32(pOut + 1 + 4 * uint64_t(file), uint32_t(cursor));
        const uint64_t fileLength = cursors[file];
        cursors[file] = cursor;
        cursor += fileLength;
    }
    WriteBig32(pOut + 1 + 4 * uint64_t(fileCount), uint32_t(cursor));

    // Pass 2: the pieces, in the order they lie in the input.
    const uint8_t* pSource = pRange;
    pDelta = pTable;
    for (uint64_t chunk = 0; chunk < chunkCount; ++chunk) {
        int64_t pieceLength = 0;
        for (uint32_t file = 0; file < fileCount; ++file, pDelta += 4) {
            pieceLength += int32_t(ReadBig32(pDelta));
            if (pieceLength != 0) {
                memcpy(pOut + cursors[file], pSource, uint64_t(pieceLength));
                cursors[file] += uint64_t(pieceLength);
                pSource += pieceLength;
            }
        }
    }
    return true;
}

bool Xr4DiskFileFormat::GetFile(CheckedPacket& group, uint32_t position, vmk::shared_ptr<CheckedPacket>& file)
{
    file.reset();
    const uint64_t base = group.GetPos();
    const uint64_t size = group.GetSize();
    if (base >= size || size - base < 5) {
        return false;
    }
    const uint8_t* pGroup = group.GetData() + base;
    const uint64_t available = size - base;
    if (pGroup[0] > VERSION) {
        return false;
    }
    // The offset table ends where the first file begins: both offsets read
    // must lie inside it, so data bytes are never taken for offsets.
    const uint64_t dataStart = ReadBig32(pGroup + 1);
    const uint64_t entryEnd = 4 * uint64_t(position) + 9;
    if (entryEnd > dataStart || entryEnd > available) {
        return false;
    }
    const uint64_t first = ReadBig32(pGroup + 1 + 4 * uint64_t(position));
    const uint64_t last = ReadBig32(pGroup + 5 + 4 * uint64_t(position));
    if (first < dataStart || first > last || last > available) {
        return false;
    }
    file = MakeSharedPacket(last - first);
    if (last > first) {
        memcpy(file->GetData(), pGroup + first, last - first);
    }
    group.SetPos(base + last);
    return true;
}

} // namespace zun
