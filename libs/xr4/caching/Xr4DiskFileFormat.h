#pragma once
// The layout in which the engine-side archive client keeps a decoded group
// of two or more files, so that any file can be cut out with two reads from
// a table instead of a walk over the server's size table:
//
//   offset 0              version (1 byte, VERSION)
//   offset 1 + 4 i        start of file i, i = 0 .. N - 1
//   offset 1 + 4 N        end of the data (the length of the whole layout)
//   offset 4 N + 5        the files' bytes, file 0 first, each contiguous
//
// Offsets are 32-bit big-endian and count from the version byte. N is not
// stored: it comes from the archive index. A group of one file is kept as
// the file's bytes alone and never passes through here.
//
// The server layout that WriteGroup reads: the files cut into K chunks
// (chunk 0 of files 0 .. N - 1, then chunk 1, ...), a size table of K rows of
// N big-endian 32-bit deltas (their running sum, restarted per row, is the
// length of each file's piece), then K as the last byte.
//
// Both directions read outside data (the server's bytes, disk rows): a table
// or offset that does not fit the bytes fails; nothing reads or writes out
// of bounds.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class Xr4DiskFileFormat {
public:
    static constexpr uint8_t VERSION = 1;
    // The engine index refuses groups of more files than this, so a layout
    // header never exceeds 4 x 65535 + 5 bytes.
    static constexpr uint32_t MAX_FILE_COUNT = 65535;

    static constexpr uint64_t HeaderLength(uint32_t fileCount) { return 4 * uint64_t(fileCount) + 5; }

    // Replaces `groupFilesOut` with the layout of the group of `fileCount`
    // files that occupies [start, end) of `in` in the server layout. False,
    // with `groupFilesOut` emptied, when the range is not inside `in`, the
    // size table or a piece runs outside the range, a piece length is
    // negative, the layout would not fit 32-bit offsets, or `fileCount` is
    // above MAX_FILE_COUNT. `in`'s position is not used and not changed.
    static bool WriteGroup(CheckedPacket& groupFilesOut, const CheckedPacket& in, uint32_t start, uint32_t end,
                           uint32_t fileCount);

    // File `position` of the layout that starts at `group`'s position: a new
    // packet of its bytes at position 0 (empty for a file of length 0), with
    // `group`'s position left after the copied bytes. False, with `file`
    // reset and `group`'s position unchanged, for a version above VERSION
    // (versions 0 and 1 read alike), a position whose offsets are not in the
    // offset table, or offsets that are reversed or run past the bytes.
    static bool GetFile(CheckedPacket& group, uint32_t position, vmk::shared_ptr<CheckedPacket>& file);
};

} // namespace zun
