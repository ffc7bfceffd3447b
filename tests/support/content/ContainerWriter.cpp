#include "tests/support/content/ContainerWriter.h"

#include <bzlib.h>
#include <zlib.h>

#include "LzmaEnc.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zun::testcontent {

namespace {

void* LzmaAlloc(void*, size_t size)
{
    return malloc(size == 0 ? 1 : size);
}
void LzmaRelease(void*, void* address)
{
    free(address);
}
ISzAlloc g_lzmaAlloc = {&LzmaAlloc, &LzmaRelease};

} // namespace

const char* CompressionName(Compression compression)
{
    switch (compression) {
    case Compression::STORED:
        return "stored";
    case Compression::BZIP2:
        return "bzip2";
    case Compression::GZIP:
        return "gzip";
    case Compression::LZMA:
        return "lzma";
    }
    return "?";
}

Bytes ContainerHeader(uint8_t type, uint32_t compressedLength, std::optional<uint32_t> uncompressedLength)
{
    Bytes out;
    out.push_back(type);
    AppendBig32(out, compressedLength);
    if (uncompressedLength) {
        AppendBig32(out, *uncompressedLength);
    }
    return out;
}

Bytes AssembleContainer(uint8_t type, std::span<const uint8_t> payload, uint32_t uncompressedLength)
{
    Bytes out = ContainerHeader(type, uint32_t(payload.size()),
                                type == 0 ? std::nullopt : std::optional<uint32_t>(uncompressedLength));
    AppendBytes(out, payload);
    return out;
}

Bytes WriteContainer(Compression compression, std::span<const uint8_t> payload)
{
    const uint32_t plainLength = uint32_t(payload.size());
    switch (compression) {
    case Compression::STORED:
        return AssembleContainer(0, payload);
    case Compression::BZIP2:
        return AssembleContainer(1, Bzip2Stream(payload), plainLength);
    case Compression::GZIP:
        return AssembleContainer(2, GzipMember(payload), plainLength);
    case Compression::LZMA: {
        const Bytes stream = LzmaStream(payload);
        // The length field counts the properties with the stream: the
        // content protocol frames a container as its length plus 9 bytes.
        Bytes out = ContainerHeader(3, uint32_t(stream.size()), plainLength);
        AppendBytes(out, stream);
        return out;
    }
    }
    throw std::invalid_argument("unknown compression");
}

Bytes Bzip2StreamWithHeader(std::span<const uint8_t> plain)
{
    // bzip2's own bound: 1% + 600 bytes.
    unsigned int length = unsigned(plain.size() + plain.size() / 100 + 600);
    Bytes out(length);
    // bzip2 refuses a null source, which an empty span may carry.
    static char s_nothing = 0;
    char* pSource = plain.empty() ? &s_nothing : const_cast<char*>(reinterpret_cast<const char*>(plain.data()));
    const int answer = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length, pSource,
                                                unsigned(plain.size()), 1, 0, 0);
    if (answer != BZ_OK) {
        throw std::runtime_error("BZ2_bzBuffToBuffCompress failed: " + std::to_string(answer));
    }
    out.resize(length);
    return out;
}

Bytes Bzip2Stream(std::span<const uint8_t> plain)
{
    Bytes stream = Bzip2StreamWithHeader(plain);
    stream.erase(stream.begin(), stream.begin() + 4);
    return stream;
}

Bytes GzipMember(std::span<const uint8_t> plain, std::optional<std::string_view> name)
{
    z_stream stream{};
    // 16 + 15 window bits: a gzip wrapper.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string nameText(name.value_or(""));
    gz_header header{};
    header.os = 255;
    if (name) {
        header.name = reinterpret_cast<Bytef*>(nameText.data());
    }
    deflateSetHeader(&stream, &header);
    Bytes out(deflateBound(&stream, uLong(plain.size())) + nameText.size() + 1);
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = uInt(plain.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int answer = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (answer != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    out.resize(written);
    return out;
}

Bytes LzmaStream(std::span<const uint8_t> plain, int level)
{
    CLzmaEncProps properties;
    LzmaEncProps_Init(&properties);
    properties.level = level;
    properties.dictSize = 1u << 22;
    properties.numThreads = 1;
    SizeT length = plain.size() + plain.size() / 3 + 1024;
    Bytes out(5 + length);
    SizeT propertiesSize = 5;
    const SRes answer = LzmaEncode(out.data() + 5, &length, plain.data(), plain.size(), &properties, out.data(),
                                   &propertiesSize, 0, nullptr, &g_lzmaAlloc, &g_lzmaAlloc);
    if (answer != SZ_OK || propertiesSize != 5) {
        throw std::runtime_error("LzmaEncode failed: " + std::to_string(answer));
    }
    out.resize(5 + length);
    return out;
}

} // namespace zun::testcontent
