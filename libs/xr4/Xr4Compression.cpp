#include "libs/xr4/Xr4Compression.h"

#include "libs/heap/HeapAllocate.h"
#include "libs/image/DecodePNG.h"
#include "libs/xr4/Xr4Log.h"

#include <bzlib.h>
#include <zlib.h>

#include "LzmaDec.h"

#include <algorithm>
#include <cstring>

namespace zun {

namespace {

constexpr uint8_t GZIP_MAGIC_0 = 0x1F;
constexpr uint8_t GZIP_MAGIC_1 = 0x8B;
constexpr uint8_t GZIP_METHOD_DEFLATE = 8;
constexpr uint8_t GZIP_FLAG_TEXT = 0x01;
constexpr uint64_t GZIP_HEADER_SIZE = 10;
constexpr uint64_t GZIP_TRAILER_SIZE = 8;
constexpr uint64_t LZMA_PROPERTIES_SIZE = LZMA_PROPS_SIZE;

// The stream header the bzip2 payloads go without: block size 1.
constexpr char BZIP2_HEADER[4] = {'B', 'Z', 'h', '1'};

uint32_t ReadBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Decoders get somewhere to point at when the output is empty; zlib refuses
// a null output pointer even when nothing is to be written.
uint8_t g_emptyOutput[1];

uint8_t* OutputOf(CheckedPacket& packet)
{
    return packet.GetSize() > 0 ? packet.GetData() : g_emptyOutput;
}

CheckedPacket Fail(int32_t& failed)
{
    failed = 1;
    return CheckedPacket();
}

// The decoders' working state comes from the engine heap like everything else.
void* ZlibAllocate(void*, uInt items, uInt size)
{
    return HeapAllocateAligned(uint64_t(items) * size, 16);
}
void ZlibFree(void*, void* pointer)
{
    HeapFreeAligned(pointer);
}
void* Bzip2Allocate(void*, int items, int size)
{
    return HeapAllocateAligned(uint64_t(items) * uint64_t(size), 16);
}
void Bzip2Free(void*, void* pointer)
{
    HeapFreeAligned(pointer);
}
void* LzmaAllocate(void*, size_t size)
{
    return HeapAllocateAligned(size == 0 ? 1 : size, 16);
}
void LzmaFree(void*, void* pointer)
{
    HeapFreeAligned(pointer);
}
ISzAlloc g_lzmaAllocator = {&LzmaAllocate, &LzmaFree};

} // namespace

CheckedPacket Xr4Compression::Decompress(const CheckedPacket& container, int32_t& failed)
{
    return Decompress(std::span<const uint8_t>(container.GetData(), container.GetSize()), failed);
}

CheckedPacket Xr4Compression::Decompress(std::span<const uint8_t> container, int32_t& failed)
{
    failed = 0;
    if (container.size() < STORED_HEADER_SIZE) {
        return Fail(failed);
    }
    const uint8_t type = container[0];
    const uint64_t compressedLength = ReadBig32(container.data() + 1);
    if (type == uint8_t(Xr4ContainerType::STORED)) {
        if (compressedLength > container.size() - STORED_HEADER_SIZE) {
            return Fail(failed);
        }
        CheckedPacket result;
        if (compressedLength > 0) {
            result.ResizeUninitialised(compressedLength);
            memcpy(result.GetData(), container.data() + STORED_HEADER_SIZE, compressedLength);
        }
        return result;
    }
    if (container.size() < HEADER_SIZE) {
        return Fail(failed);
    }
    const uint64_t uncompressedLength = ReadBig32(container.data() + 5);
    if (uncompressedLength > MAX_UNPACKED_SIZE) {
        return Fail(failed);
    }
    switch (type) {
    case uint8_t(Xr4ContainerType::LZMA):
        return DecompressLzma(container, HEADER_SIZE, compressedLength, uncompressedLength, failed);
    case uint8_t(Xr4ContainerType::GZIP):
        return DecompressGzip(container, HEADER_SIZE, compressedLength, uncompressedLength, failed);
    case uint8_t(Xr4ContainerType::BZIP2):
        return DecompressBzip2(container, HEADER_SIZE, compressedLength, uncompressedLength, failed);
    default:
        return Fail(failed);
    }
}

CheckedPacket Xr4Compression::DecompressBzip2(std::span<const uint8_t> container, uint64_t offset,
                                              uint64_t compressedLength, uint64_t uncompressedLength,
                                              int32_t& failed)
{
    failed = 0;
    if (offset > container.size() || compressedLength > container.size() - offset ||
        uncompressedLength > MAX_UNPACKED_SIZE) {
        return Fail(failed);
    }
    CheckedPacket result;
    result.ResizeUninitialised(uncompressedLength);

    bz_stream stream;
    memset(&stream, 0, sizeof(stream));
    stream.bzalloc = &Bzip2Allocate;
    stream.bzfree = &Bzip2Free;
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
        return Fail(failed);
    }
    // The header the payload lacks goes in first, from its own bytes, so the
    // payload itself is read where it lies.
    stream.next_in = const_cast<char*>(BZIP2_HEADER);
    stream.avail_in = sizeof(BZIP2_HEADER);
    stream.next_out = reinterpret_cast<char*>(OutputOf(result));
    stream.avail_out = static_cast<unsigned>(uncompressedLength);
    bool payloadGiven = false;
    bool ok = false;
    for (;;) {
        const unsigned inBefore = stream.avail_in;
        const unsigned outBefore = stream.avail_out;
        const int answer = BZ2_bzDecompress(&stream);
        if (answer == BZ_STREAM_END) {
            ok = stream.avail_out == 0;
            break;
        }
        if (answer != BZ_OK) {
            break;
        }
        if (stream.avail_in == 0 && !payloadGiven) {
            stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(container.data() + offset));
            stream.avail_in = static_cast<unsigned>(compressedLength);
            payloadGiven = true;
            continue;
        }
        // A step without progress means the input ended early or the output
        // is full before the stream ends: the stream cannot finish.
        if (stream.avail_in == inBefore && stream.avail_out == outBefore) {
            break;
        }
    }
    BZ2_bzDecompressEnd(&stream);
    if (!ok) {
        return Fail(failed);
    }
    return result;
}

CheckedPacket Xr4Compression::DecompressGzip(std::span<const uint8_t> container, uint64_t offset,
                                             uint64_t compressedLength, uint64_t uncompressedLength,
                                             int32_t& failed)
{
    failed = 0;
    // The member must at least hold its header and trailer; of the trailer
    // only the room is counted, its bytes need not be present.
    if (offset > container.size() || compressedLength < GZIP_HEADER_SIZE + GZIP_TRAILER_SIZE ||
        compressedLength - GZIP_TRAILER_SIZE > container.size() - offset || uncompressedLength > MAX_UNPACKED_SIZE) {
        return Fail(failed);
    }
    const uint8_t* pHeader = container.data() + offset;
    // Only the fixed 10-byte header is supported: optional fields (name,
    // comment, extra field, header CRC) would move the deflate data.
    if (pHeader[0] != GZIP_MAGIC_0 || pHeader[1] != GZIP_MAGIC_1 || pHeader[2] != GZIP_METHOD_DEFLATE ||
        (pHeader[3] & ~GZIP_FLAG_TEXT) != 0) {
        return Fail(failed);
    }
    CheckedPacket result;
    result.ResizeUninitialised(uncompressedLength);

    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    stream.zalloc = &ZlibAllocate;
    stream.zfree = &ZlibFree;
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return Fail(failed);
    }
    const uint64_t deflateLength = compressedLength - GZIP_HEADER_SIZE - GZIP_TRAILER_SIZE;
    stream.next_in = const_cast<Bytef*>(pHeader + GZIP_HEADER_SIZE);
    stream.avail_in = static_cast<uInt>(deflateLength);
    stream.next_out = OutputOf(result);
    stream.avail_out = static_cast<uInt>(uncompressedLength);
    const int answer = inflate(&stream, Z_FINISH);
    const bool ok = answer == Z_STREAM_END && stream.avail_in == 0 && stream.avail_out == 0;
    inflateEnd(&stream);
    if (!ok) {
        return Fail(failed);
    }
    return result;
}

CheckedPacket Xr4Compression::DecompressLzma(std::span<const uint8_t> container, uint64_t offset,
                                             uint64_t compressedLength, uint64_t uncompressedLength,
                                             int32_t& failed)
{
    failed = 0;
    if (offset > container.size() || compressedLength > container.size() - offset ||
        container.size() - offset < LZMA_PROPERTIES_SIZE || uncompressedLength > MAX_UNPACKED_SIZE) {
        return Fail(failed);
    }
    CheckedPacket result;
    result.ResizeUninitialised(uncompressedLength);

    // The declared length is the stream's, after the properties. Containers
    // that count the properties in it as well decode too: the decoder gets
    // the declared length, but never more than the container holds.
    const uint8_t* pProperties = container.data() + offset;
    const uint64_t streamStart = offset + LZMA_PROPERTIES_SIZE;
    SizeT inputLength = static_cast<SizeT>(std::min<uint64_t>(compressedLength, container.size() - streamStart));
    SizeT outputLength = static_cast<SizeT>(uncompressedLength);
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes answer = LzmaDecode(OutputOf(result), &outputLength, container.data() + streamStart, &inputLength,
                                   pProperties, LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &g_lzmaAllocator);
    // A stream that ends before the declared length would leave bytes
    // undefined: only the full length counts as success.
    if (answer != SZ_OK || outputLength != uncompressedLength) {
        return Fail(failed);
    }
    return result;
}

bool Xr4Compression::ConvertMippedPNG(CheckedPacket& packet)
{
    const uint8_t* pData = packet.GetData();
    const uint64_t size = packet.GetSize();
    uint64_t pos = 0;
    auto fail = [&packet](const char* reason) {
        Xr4LogWarning("Failed to convert mipped PNG content: %s.", reason);
        packet = CheckedPacket();
        return false;
    };

    if (size < 1) {
        return fail("no image count");
    }
    const uint32_t imageCount = pData[pos++];
    CheckedPacket block;
    bool allocated = false;
    uint32_t firstLevels = 0;
    uint64_t firstTotal = 0;
    uint64_t writeOffset = 0;
    RGBAImage image;
    bool stopped = false;
    for (uint32_t imageIndex = 0; imageIndex < imageCount && !stopped; ++imageIndex) {
        if (pos >= size) {
            return fail("level count missing");
        }
        const uint32_t levels = pData[pos++];
        if (imageIndex == 0) {
            firstLevels = levels;
        }
        if (levels == 0) {
            continue;
        }
        if (imageIndex > 0 && levels != firstLevels) {
            break;
        }
        for (uint32_t level = 0; level < levels; ++level) {
            if (size - pos < 4) {
                return fail("PNG length missing");
            }
            const uint64_t length = ReadBig32(pData + pos);
            pos += 4;
            if (length > size - pos) {
                return fail("PNG runs past the content");
            }
            if (!DecodePNG(image, std::span<const uint8_t>(pData + pos, length))) {
                Xr4LogWarning("Failed to entirely load mipped PNG image, PNG decode failed at mip level %u/%u.",
                              level + 1, levels);
                packet = CheckedPacket();
                return false;
            }
            pos += length;
            if (level == 0) {
                uint64_t total = 0;
                for (uint32_t k = 0; k < levels && k < 32; ++k) {
                    total += uint64_t(image.GetWidth() >> k) * uint64_t(image.GetHeight() >> k) * 4;
                }
                if (!allocated) {
                    const uint64_t blockSize = uint64_t(imageCount) * total + 9;
                    if (blockSize > MAX_UNPACKED_SIZE) {
                        return fail("image block too large");
                    }
                    block.Resize(blockSize);
                    block.PutUInt8(static_cast<uint8_t>(levels));
                    block.PutInt32(static_cast<int32_t>(image.GetWidth()));
                    block.PutInt32(static_cast<int32_t>(image.GetHeight()));
                    writeOffset = 9;
                    allocated = true;
                    firstTotal = total;
                } else if (total != firstTotal) {
                    stopped = true;
                    break;
                }
            }
            const uint64_t copied = std::min(image.GetByteSize(), block.GetSize() - writeOffset);
            if (copied > 0) {
                memcpy(block.GetData() + writeOffset, image.GetPixels(), copied);
            }
            writeOffset += copied;
        }
    }
    if (!allocated) {
        packet = CheckedPacket();
        return true;
    }
    block.SetPos(writeOffset);
    packet = std::move(block);
    return true;
}

} // namespace zun
