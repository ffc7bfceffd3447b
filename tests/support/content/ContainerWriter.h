#pragma once
// Writers of archive containers: a type byte, the big-endian compressed
// length, for compressed types the big-endian uncompressed length, then the
// payload.
//
//   WriteContainer(Compression::GZIP, bytes)     a whole, well-formed container
//   ContainerHeader(type, compressed, plain)      a header alone (bad headers)
//   AssembleContainer(type, payload, plain)       a header around any payload
//   Bzip2Stream / GzipMember / LzmaStream         the payloads by themselves
//
// bzip2 payloads are streams of block size 1 without their 4-byte "BZh1"
// header; gzip payloads are one member with the plain 10-byte header; LZMA
// payloads are the five property bytes and the stream without a size field,
// and WriteContainer's compressed length counts both, as the content protocol
// needs (it frames a compressed container as its length plus 9 bytes).

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zun::testcontent {

enum class Compression : uint8_t {
    STORED = 0,
    BZIP2 = 1,
    GZIP = 2,
    LZMA = 3,
};

inline constexpr Compression ALL_COMPRESSIONS[] = {Compression::STORED, Compression::BZIP2, Compression::GZIP,
                                                   Compression::LZMA};
const char* CompressionName(Compression compression);

Bytes WriteContainer(Compression compression, std::span<const uint8_t> payload);

// Five bytes, or nine when `uncompressedLength` is given.
Bytes ContainerHeader(uint8_t type, uint32_t compressedLength, std::optional<uint32_t> uncompressedLength);
// The header with the payload's size as the compressed length (type 0: five
// bytes, else nine with `uncompressedLength`), then the payload.
Bytes AssembleContainer(uint8_t type, std::span<const uint8_t> payload, uint32_t uncompressedLength = 0);

// A whole bzip2 stream of block size 1, "BZh1" header included.
Bytes Bzip2StreamWithHeader(std::span<const uint8_t> plain);
// The same without its header: the container's bzip2 payload.
Bytes Bzip2Stream(std::span<const uint8_t> plain);
// One gzip member. With a name, the header carries the FNAME field (which
// containers do not allow).
Bytes GzipMember(std::span<const uint8_t> plain, std::optional<std::string_view> name = std::nullopt);
// Properties (5 bytes) and stream. Level 0 to 9; lower is faster to write.
Bytes LzmaStream(std::span<const uint8_t> plain, int level = 5);

} // namespace zun::testcontent
