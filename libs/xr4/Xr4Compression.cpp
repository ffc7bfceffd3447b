#include "libs/xr4/Xr4Compression.h"

#include "libs/heap/HeapAllocate.h"
#include "libs/image/DecodePNG.h"
#include "libs/xr4/Xr4Log.h"

#include <bzlib.h>
#include <zlib.h>

#include "LzmaDec.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zun {

namespace {

constexpr uint8_t GZIP_MAGIC_0 = 0x1F;
constexpr uint8_t GZIP_MAGIC_1 = 0x8B;
constexpr uint8_t GZIP_METHOD_DEFLATE = 8;
constexpr uint8_t GZIP_FLAG_TEXT = 0x01;
constexpr uint64_t GZIP_HEADER_SIZE = 10;
constexpr uint64_t GZIP_TRAILER_SIZE = 8;
constexpr uint64_t LZMA_PROPERTIES_SIZE = LZMA_PROPS_SIZE;
// The range coder's first bytes: a shorter stream is refused at once.
constexpr uint64_t LZMA_RANGE_CODER_START = 5;

// The stream header the bzip2 payloads go without: block size 1.
constexpr char BZIP2_HEADER[4] = {'B', 'Z', 'h', '1'};

uint32_t ReadBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Decoders get somewhere to point at when the output is empty; zlib refuses
// a null output pointer even when nothing is to be written.
uint8_t g_emptyOutput[1];

// The output of a compressed container. It starts at the declared length
// when that is at most OUTPUT_INPUT_RATIO times the compressed bytes given
// to the decoder (or FIRST_OUTPUT), else at that much, and doubles, up to
// the declared length, each time the decoder fills it. So a few bytes that
// declare 256 MiB cost kilobytes, and memory follows what the stream really
// unpacks to: past its first size the output never holds more than twice
// that, and the doubling that copies it three times that for a moment. The
// bench's containers and most content need no doubling.
class ContainerOutput {
public:
    static constexpr uint64_t FIRST_OUTPUT = uint64_t(64) << 10;
    static constexpr uint64_t OUTPUT_INPUT_RATIO = 8;

    ContainerOutput(uint64_t declared, uint64_t inputBytes) : m_declared(declared)
    {
        const uint64_t first = std::min(declared, std::max(FIRST_OUTPUT, inputBytes * OUTPUT_INPUT_RATIO));
        if (first > 0) {
            m_packet.ResizeUninitialised(first);
        }
    }

    uint64_t Size() const { return m_packet.GetSize(); }
    uint64_t Declared() const { return m_declared; }
    // Where the decoder writes byte `offset` (offset <= Size()).
    uint8_t* At(uint64_t offset) { return m_packet.GetSize() > 0 ? m_packet.GetData() + offset : g_emptyOutput; }
    // Doubles the room, keeping what was written, up to the declared length;
    // false when the output already has it.
    bool Grow()
    {
        if (m_packet.GetSize() >= m_declared) {
            return false;
        }
        m_packet.ResizeKeepingBytes(std::min(m_declared, m_packet.GetSize() * 2));
        return true;
    }
    CheckedPacket Take() { return std::move(m_packet); }

private:
    uint64_t m_declared;
    CheckedPacket m_packet;
};

CheckedPacket Fail(int32_t& failed)
{
    failed = 1;
    return CheckedPacket();
}

// The decoders' working state comes from the engine heap like everything
// else, through a few blocks kept per thread between decodes: bzip2's state
// and block table (about 460 KB for the containers' block size) and LZMA's
// probability table are the same sizes from one container to the next, and
// a fresh block of that size costs its page faults again at every decode.
// Blocks up to KEEP_LIMIT wait for the next decode on the same thread;
// larger ones (LZMA tables of unusual literal settings) go straight back.
class DecoderScratch {
public:
    static constexpr uint64_t KEEP_LIMIT = uint64_t(1) << 20;

    DecoderScratch() = default;
    DecoderScratch(const DecoderScratch&) = delete;
    DecoderScratch& operator=(const DecoderScratch&) = delete;
    ~DecoderScratch()
    {
        for (Slot& slot : m_slots) {
            HeapFreeAligned(slot.m_pBlock);
        }
    }

    static DecoderScratch& ForThisThread()
    {
        thread_local DecoderScratch t_scratch;
        return t_scratch;
    }

    void* Take(uint64_t size)
    {
        for (Slot& slot : m_slots) {
            if (slot.m_pBlock != nullptr && slot.m_size == size) {
                return std::exchange(slot.m_pBlock, nullptr) + PREFIX;
            }
        }
        auto* pBlock = static_cast<uint8_t*>(HeapAllocateAligned(size + PREFIX, PREFIX));
        if (pBlock == nullptr) {
            return nullptr;
        }
        memcpy(pBlock, &size, sizeof(size));
        return pBlock + PREFIX;
    }

    void Give(void* pointer)
    {
        if (pointer == nullptr) {
            return;
        }
        uint8_t* const pBlock = static_cast<uint8_t*>(pointer) - PREFIX;
        uint64_t size = 0;
        memcpy(&size, pBlock, sizeof(size));
        if (size > KEEP_LIMIT) {
            HeapFreeAligned(pBlock);
            return;
        }
        // An empty slot, else the one kept longest.
        Slot* pSlot = &m_slots[m_next];
        for (Slot& slot : m_slots) {
            if (slot.m_pBlock == nullptr) {
                pSlot = &slot;
                break;
            }
        }
        if (pSlot == &m_slots[m_next]) {
            m_next = (m_next + 1) % SLOTS;
        }
        HeapFreeAligned(pSlot->m_pBlock);
        pSlot->m_pBlock = pBlock;
        pSlot->m_size = size;
    }

private:
    // The block's size sits in front of what the decoder gets; 16 keeps the
    // decoder's part aligned as the heap's.
    static constexpr uint64_t PREFIX = 16;
    static constexpr int SLOTS = 3;
    struct Slot {
        uint8_t* m_pBlock = nullptr;
        uint64_t m_size = 0;
    };
    Slot m_slots[SLOTS];
    int m_next = 0;
};

void* ZlibAllocate(void*, uInt items, uInt size)
{
    return DecoderScratch::ForThisThread().Take(uint64_t(items) * size);
}
void ZlibFree(void*, void* pointer)
{
    DecoderScratch::ForThisThread().Give(pointer);
}
void* Bzip2Allocate(void*, int items, int size)
{
    if (items < 0 || size < 0) {
        return nullptr;
    }
    return DecoderScratch::ForThisThread().Take(uint64_t(items) * uint64_t(size));
}
void Bzip2Free(void*, void* pointer)
{
    DecoderScratch::ForThisThread().Give(pointer);
}
void* LzmaAllocate(void*, size_t size)
{
    return DecoderScratch::ForThisThread().Take(size);
}
void LzmaFree(void*, void* pointer)
{
    DecoderScratch::ForThisThread().Give(pointer);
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
    ContainerOutput output(uncompressedLength, compressedLength + sizeof(BZIP2_HEADER));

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
    stream.next_out = reinterpret_cast<char*>(output.At(0));
    stream.avail_out = static_cast<unsigned>(output.Size());
    bool payloadGiven = false;
    bool ok = false;
    for (;;) {
        const unsigned inBefore = stream.avail_in;
        const unsigned outBefore = stream.avail_out;
        const int answer = BZ2_bzDecompress(&stream);
        const uint64_t produced = output.Size() - stream.avail_out;
        if (answer == BZ_STREAM_END) {
            ok = produced == output.Declared();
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
        if (stream.avail_out == 0 && output.Grow()) {
            stream.next_out = reinterpret_cast<char*>(output.At(produced));
            stream.avail_out = static_cast<unsigned>(output.Size() - produced);
            continue;
        }
        // A step without progress means the input ended early or the output
        // is full at the declared length before the stream ends: the stream
        // cannot finish.
        if (stream.avail_in == inBefore && stream.avail_out == outBefore) {
            break;
        }
    }
    BZ2_bzDecompressEnd(&stream);
    if (!ok) {
        return Fail(failed);
    }
    return output.Take();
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
    const uint64_t deflateLength = compressedLength - GZIP_HEADER_SIZE - GZIP_TRAILER_SIZE;
    ContainerOutput output(uncompressedLength, deflateLength);

    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    stream.zalloc = &ZlibAllocate;
    stream.zfree = &ZlibFree;
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return Fail(failed);
    }
    stream.next_in = const_cast<Bytef*>(pHeader + GZIP_HEADER_SIZE);
    stream.avail_in = static_cast<uInt>(deflateLength);
    stream.next_out = output.At(0);
    stream.avail_out = static_cast<uInt>(output.Size());
    // With Z_FINISH an output that holds the whole stream is filled in one
    // call without a sliding window; a full output answers Z_BUF_ERROR, and
    // the call goes on once it has grown.
    int answer = inflate(&stream, Z_FINISH);
    while ((answer == Z_BUF_ERROR || answer == Z_OK) && stream.avail_out == 0 && output.Grow()) {
        const uint64_t produced = stream.total_out;
        stream.next_out = output.At(produced);
        stream.avail_out = static_cast<uInt>(output.Size() - produced);
        answer = inflate(&stream, Z_FINISH);
    }
    const bool ok = answer == Z_STREAM_END && stream.avail_in == 0 && stream.total_out == output.Declared();
    inflateEnd(&stream);
    if (!ok) {
        return Fail(failed);
    }
    return output.Take();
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
    // The declared length is the stream's, after the properties. Containers
    // that count the properties in it as well decode too: the decoder gets
    // the declared length, but never more than the container holds.
    const uint8_t* pProperties = container.data() + offset;
    const uint64_t streamStart = offset + LZMA_PROPERTIES_SIZE;
    const uint8_t* pInput = container.data() + streamStart;
    const SizeT inputLength = static_cast<SizeT>(std::min<uint64_t>(compressedLength, container.size() - streamStart));
    if (inputLength < LZMA_RANGE_CODER_START) {
        return Fail(failed);
    }
    ContainerOutput output(uncompressedLength, inputLength);

    // The output is the decoder's dictionary. It is never wrapped (the
    // decoder refuses distances beyond what it has written), so the decoder
    // may be pointed at the grown copy between two calls.
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    if (LzmaDec_AllocateProbs(&decoder, pProperties, LZMA_PROPS_SIZE, &g_lzmaAllocator) != SZ_OK) {
        return Fail(failed);
    }
    decoder.dic = output.At(0);
    decoder.dicBufSize = static_cast<SizeT>(output.Size());
    LzmaDec_Init(&decoder);
    SizeT inputUsed = 0;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    SRes answer = SZ_OK;
    for (;;) {
        SizeT inputStep = inputLength - inputUsed;
        answer = LzmaDec_DecodeToDic(&decoder, decoder.dicBufSize, pInput + inputUsed, &inputStep, LZMA_FINISH_ANY,
                                     &status);
        inputUsed += inputStep;
        if (answer != SZ_OK || decoder.dicPos < decoder.dicBufSize || !output.Grow()) {
            break;
        }
        decoder.dic = output.At(0);
        decoder.dicBufSize = static_cast<SizeT>(output.Size());
    }
    const SizeT produced = decoder.dicPos;
    LzmaDec_FreeProbs(&decoder, &g_lzmaAllocator);
    // A stream that ends before the declared length would leave bytes
    // undefined: only the full length counts as success.
    if (answer != SZ_OK || status == LZMA_STATUS_NEEDS_MORE_INPUT || produced != uncompressedLength) {
        return Fail(failed);
    }
    return output.Take();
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
