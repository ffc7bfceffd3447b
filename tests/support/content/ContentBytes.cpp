#include "tests/support/content/ContentBytes.h"

#include <zlib.h>

#include <algorithm>

namespace zun::testcontent {

void AppendBig16(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void AppendBig32(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void AppendSmart2Or4(Bytes& out, uint32_t value)
{
    if (value < 0x8000) {
        AppendBig16(out, value);
    } else {
        AppendBig32(out, value | 0x80000000u);
    }
}

void AppendBytes(Bytes& out, std::span<const uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void PutBig32At(Bytes& out, uint64_t offset, uint32_t value)
{
    out.at(offset) = uint8_t(value >> 24);
    out.at(offset + 1) = uint8_t(value >> 16);
    out.at(offset + 2) = uint8_t(value >> 8);
    out.at(offset + 3) = uint8_t(value);
}

uint32_t Crc32Of(std::span<const uint8_t> bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t done = 0;
    while (done < bytes.size()) {
        const uInt step = uInt(std::min<uint64_t>(bytes.size() - done, 1u << 30));
        crc = crc32(crc, bytes.data() + done, step);
        done += step;
    }
    return uint32_t(crc);
}

int32_t NameHash(std::string_view name)
{
    uint32_t hash = 0;
    for (const char c : name) {
        uint32_t character = uint8_t(c);
        if (character >= 'A' && character <= 'Z') {
            character += 'a' - 'A';
        }
        hash = hash * 31 + character;
    }
    return int32_t(hash);
}

Bytes BytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes SampleContent(uint64_t size, uint32_t seed)
{
    static constexpr char WORDS[] = "archive group file index chunk sprite model config ";
    Bytes out;
    out.reserve(size);
    uint32_t x = seed * 2654435761u + 12345u;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        const uint32_t kind = (x >> 16) % 4;
        const uint32_t length = 1 + ((x >> 8) % 48);
        for (uint32_t i = 0; i < length && out.size() < size; ++i) {
            if (kind == 0) {
                out.push_back(uint8_t(x >> 24)); // a run
            } else if (kind == 1) {
                out.push_back(uint8_t(WORDS[(x / 7 + i) % (sizeof(WORDS) - 1)]));
            } else {
                x = x * 1664525u + 1013904223u;
                out.push_back(uint8_t(x >> 24)); // noise
            }
        }
    }
    return out;
}

} // namespace zun::testcontent
