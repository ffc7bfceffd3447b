// Feeds compressed chat streams to the chat-text codec, under a fixed table
// or a table taken from the input (lengths 0 to 33, so that bad tables come
// too). Decompress must stay within the bytes, take no more than it was
// given, and what it accepts must survive a second trip through the codec.

#include "libs/game/kestrel5/compression/huffman/ChatTextLog.h"
#include "libs/game/kestrel5/compression/huffman/Huffman.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

namespace {

// Short codes for the letters, long ones for the rest: a complete code.
std::vector<uint8_t> FixedTable()
{
    std::vector<uint8_t> lengths(256, 10);
    for (int byte = 0; byte < 256; ++byte) {
        if (byte >= 'a' && byte <= 'p') {
            lengths[byte] = 5;
        }
    }
    // 16 codes of 5 bits fill half the space; 240 of 10 bits fill 240/1024.
    // The rest of the space stays free, so the fuzzer also finds gaps.
    return lengths;
}

// The codecs of the tables the last inputs gave, newest last: building one
// (its byte decoding table) costs many times a stream's decoding, and most
// mutations leave an input's table as it was. A codec depends on its table
// alone, so a kept one decodes as a new one would.
const zun::game::Huffman& OwnCodec(const std::vector<uint8_t>& lengths)
{
    constexpr size_t KEPT_CODECS = 16;
    static std::deque<std::pair<std::vector<uint8_t>, zun::game::Huffman>> s_kept;
    for (const auto& [table, codec] : s_kept) {
        if (table == lengths) {
            return codec;
        }
    }
    if (s_kept.size() == KEPT_CODECS) {
        s_kept.pop_front();
    }
    s_kept.emplace_back(lengths, zun::game::Huffman(std::span<const uint8_t>(lengths.data(), lengths.size())));
    return s_kept.back().second;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16) {
        return 0;
    }
    zun::game::SetChatTextLogSink([](const char*) {});
    // The fixed codec is built once: its decoding table is the costly part.
    static const std::vector<uint8_t> s_fixedLengths = FixedTable();
    static const zun::game::Huffman s_fixed(std::span<const uint8_t>(s_fixedLengths.data(), s_fixedLengths.size()));
    std::vector<uint8_t> lengths;
    size_t at = 1;
    if ((data[0] & 1) != 0) {
        const size_t count = std::min<size_t>(data[0] >> 1, size - 1);
        for (size_t i = 0; i < count; ++i) {
            lengths.push_back(static_cast<uint8_t>(data[1 + i] % 34));
        }
        at += count;
    }
    const zun::game::Huffman& codec = (data[0] & 1) != 0 ? OwnCodec(lengths) : s_fixed;

    // Exactly the stream's bytes, so any read past them is caught.
    const std::vector<uint8_t> stream(data + at, data + size);
    zun::CheckedPacket in(stream.data(), stream.size());
    vmk::string text;
    if (codec.Decompress(text, in) != 1) {
        if (in.GetPos() != 0 || !text.empty()) {
            abort();
        }
        return 0;
    }
    if (in.GetPos() > stream.size()) {
        abort();
    }
    zun::Packet out(4 * text.size() + 8);
    if (codec.Compress(out, text) > 0) {
        zun::CheckedPacket again(out.GetData(), out.GetPos());
        vmk::string second;
        if (codec.Decompress(second, again) != 1 || second != text || again.GetPos() != out.GetPos()) {
            abort();
        }
    }
    return 0;
}
