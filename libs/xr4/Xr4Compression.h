#pragma once
// The archive container: a type byte, the big-endian compressed length and,
// for compressed types, the big-endian uncompressed length, then the payload.
//
//   type 0 stored: the plain bytes (header of 5 bytes)
//   type 1 bzip2:  a bzip2 stream without its "BZh1" header, block size 1
//   type 2 gzip:   one gzip member with a 10-byte header, deflate data and
//                  the 8-byte trailer (whose CRC and size are not compared)
//   type 3 LZMA:   five property bytes, then the stream without a size field
//
// Every group and index of every archive travels and rests in this form.
// The reader treats its input as outside data: any header, length or stream
// that does not add up sets the failure flag and gives an empty packet.

#include "libs/bytepacking/Packet.h"

#include <cstdint>
#include <span>

namespace zun {

enum class Xr4ContainerType : uint8_t {
    STORED = 0,
    BZIP2 = 1,
    GZIP = 2,
    LZMA = 3,
};

class Xr4Compression {
public:
    static constexpr uint64_t STORED_HEADER_SIZE = 5;
    static constexpr uint64_t HEADER_SIZE = 9;
    // A declared uncompressed length above this is refused before anything
    // is allocated for it.
    static constexpr uint64_t MAX_UNPACKED_SIZE = uint64_t(256) << 20;

    // Unpacks the container that starts at byte 0 of the packet (its position
    // is ignored). On success `failed` is 0 and the result holds exactly the
    // uncompressed length (for type 0 the compressed length) at position 0;
    // otherwise `failed` is 1 and the result is empty. Every decoder writes
    // straight into the output, which grows as the stream unpacks (so memory
    // follows the real output, not the declared length); the input is never
    // copied.
    static CheckedPacket Decompress(const CheckedPacket& container, int32_t& failed);
    static CheckedPacket Decompress(std::span<const uint8_t> container, int32_t& failed);

    // The compressed branches. `offset` is the first payload byte (9 for a
    // whole container); the lengths are the header's.
    static CheckedPacket DecompressBzip2(std::span<const uint8_t> container, uint64_t offset,
                                         uint64_t compressedLength, uint64_t uncompressedLength, int32_t& failed);
    static CheckedPacket DecompressGzip(std::span<const uint8_t> container, uint64_t offset,
                                        uint64_t compressedLength, uint64_t uncompressedLength, int32_t& failed);
    static CheckedPacket DecompressLzma(std::span<const uint8_t> container, uint64_t offset,
                                        uint64_t compressedLength, uint64_t uncompressedLength, int32_t& failed);

    // Replaces mipped PNG content (an image count, then per image a level
    // count and per level a 4-byte length and the PNG) by one block: the
    // first image's level count, width and height (1 + 4 + 4 bytes), then
    // every image's levels as RGBA pixels, each image taking the same T
    // bytes (the sum over levels k of (W >> k) x (H >> k) x 4). An image
    // whose level count or T differs from the first ends the conversion
    // where it is; the rest of the block stays zero and the packet's
    // position is where writing stopped. False, with the packet empty and a
    // warning logged, when the content is cut short, a level is not a PNG
    // that decodes, or the block would exceed MAX_UNPACKED_SIZE.
    static bool ConvertMippedPNG(CheckedPacket& packet);
};

} // namespace zun
