#include "tests/support/content/ContentBytes.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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
    // splitmix64: a period far beyond any content size, so large samples
    // do not repeat themselves (which LZMA would turn into long matches).
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&state] {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    while (out.size() < size) {
        const uint64_t x = next();
        const uint32_t kind = uint32_t(x % 4);
        const uint32_t length = 1 + uint32_t((x >> 8) % 48);
        const uint8_t runByte = uint8_t(x >> 24);
        const uint64_t wordStart = x >> 32;
        for (uint32_t i = 0; i < length && out.size() < size; ++i) {
            if (kind == 0) {
                out.push_back(runByte); // a run
            } else if (kind == 1) {
                out.push_back(uint8_t(WORDS[(wordStart + i) % (sizeof(WORDS) - 1)]));
            } else {
                out.push_back(uint8_t(next() >> 56)); // noise
            }
        }
    }
    return out;
}

Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace zun::testcontent
