#pragma once
// Byte helpers of the test content writers. The writers are written apart
// from the client's readers (big-endian fields by hand, zlib's CRC-32, the
// name hash from its definition), so that one misreading of a format cannot
// pass on both sides.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zun::testcontent {

using Bytes = std::vector<uint8_t>;

void AppendBig16(Bytes& out, uint32_t value);
void AppendBig32(Bytes& out, uint32_t value);
// The 2-or-4-byte number: below 0x8000 in two bytes, else four with the top
// bit set.
void AppendSmart2Or4(Bytes& out, uint32_t value);
void AppendBytes(Bytes& out, std::span<const uint8_t> bytes);
void PutBig32At(Bytes& out, uint64_t offset, uint32_t value);

// The standard CRC-32 (zlib's).
uint32_t Crc32Of(std::span<const uint8_t> bytes);

// The name hash of the archive indexes: hash = hash x 31 + character over the
// text with ASCII upper case folded to lower case, in wrapping 32-bit
// arithmetic. For test names in ASCII.
int32_t NameHash(std::string_view name);

// Bytes from a string's characters (no terminator).
Bytes BytesOf(std::string_view text);
// `size` bytes of a repeatable mixture: runs, text-like bytes and noise, so
// that every compressor has something to do and nothing is trivially short.
Bytes SampleContent(uint64_t size, uint32_t seed = 1);

// A whole file's bytes (empty when it cannot be read), and a file made of
// these bytes.
Bytes FileBytes(const std::string& path);
void PutFileBytes(const std::string& path, const Bytes& bytes);

} // namespace zun::testcontent
