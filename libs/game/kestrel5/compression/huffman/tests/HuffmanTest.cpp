// The chat-text codec against known codes and streams, and against the test
// server's own codec over random tables and texts.

#include "libs/game/kestrel5/compression/huffman/ChatTextLog.h"
#include "libs/game/kestrel5/compression/huffman/Huffman.h"
#include "tests/support/gamepeer/PeerHuffman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::Packet;
using zun::game::Huffman;
using Bytes = std::vector<uint8_t>;

std::vector<std::string> g_warnings;

class HuffmanTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previousSink = zun::game::SetChatTextLogSink([](const char* message) { g_warnings.emplace_back(message); });
    }
    void TearDown() override { zun::game::SetChatTextLogSink(m_previousSink); }

private:
    zun::game::ChatTextLogSink m_previousSink = nullptr;
};

Huffman Make(const Bytes& lengths)
{
    return Huffman(std::span<const uint8_t>(lengths.data(), lengths.size()));
}

// Every byte a code of 8 bits: byte b's code is b itself.
Bytes FlatTable()
{
    return Bytes(256, 8);
}

Bytes Written(Packet& packet)
{
    return Bytes(packet.GetData(), packet.GetData() + packet.GetPos());
}

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A complete code of 256 symbols with random lengths (1 to 32), made by
// splitting random leaves of a tree, the lengths dealt to the bytes in
// random order; with `holes`, some bytes get no code.
Bytes RandomTable(std::mt19937& random, bool holes)
{
    std::vector<int> depths{0};
    while (depths.size() < 256) {
        const size_t leaf = random() % depths.size();
        if (depths[leaf] >= 32) {
            continue;
        }
        const int depth = depths[leaf] + 1;
        depths[leaf] = depth;
        depths.push_back(depth);
    }
    std::shuffle(depths.begin(), depths.end(), random);
    Bytes lengths(depths.begin(), depths.end());
    if (holes) {
        for (uint8_t& length : lengths) {
            if (random() % 5 == 0) {
                length = 0;
            }
        }
    }
    return lengths;
}

TEST_F(HuffmanTest, ShortCodesGiveTheKnownCodesTreeAndStream)
{
    const Huffman codec = Make({1, 2, 2});
    EXPECT_EQ(codec.GetCode(0), 0u);
    EXPECT_EQ(codec.GetCode(1), 0x80000000u);
    EXPECT_EQ(codec.GetCode(2), 0xC0000000u);
    EXPECT_EQ(codec.GetDecodeTree(), (vmk::vector<int32_t>{2, ~0, 4, ~1, ~2}));

    Packet out(16);
    const std::string text("\0\1\2\0", 4);
    EXPECT_EQ(codec.Compress(out, text), 2u);
    EXPECT_EQ(Written(out), (Bytes{4, 0x58}));

    CheckedPacket in(out.GetData(), 16);
    vmk::string decoded;
    EXPECT_EQ(codec.Decompress(decoded, in), 1);
    // The NUL bytes give no character.
    EXPECT_EQ(decoded, "\1\2");
    EXPECT_EQ(in.GetPos(), 2u);
}

TEST_F(HuffmanTest, LengthPrefixTakesTwoBytesFrom128)
{
    const Huffman codec = Make(FlatTable());
    struct Case {
        size_t length;
        Bytes prefix;
    };
    for (const Case& c : {Case{0, {0}}, Case{127, {127}}, Case{128, {0x80, 0x80}}, Case{300, {0x81, 0x2C}}}) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        Packet out(400);
        EXPECT_EQ(codec.Compress(out, text), c.prefix.size() + c.length);
        const Bytes written = Written(out);
        EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<long>(c.prefix.size())), c.prefix);

        // More bytes follow than the stream uses: only the stream is taken.
        CheckedPacket in(out.GetData(), out.GetPos() + 3);
        vmk::string decoded = "old";
        EXPECT_EQ(codec.Decompress(decoded, in), 1);
        EXPECT_EQ(std::string_view(decoded), text);
        EXPECT_EQ(in.GetPos(), out.GetPos());
    }
}

TEST_F(HuffmanTest, TextIsCarriedInTheCodePage)
{
    const Huffman codec = Make(FlatTable());
    Packet out(16);
    // U+4E2D is outside the code page; U+00E9 and U+20AC are inside it.
    ASSERT_EQ(codec.Compress(out, "a\u4e2d\u00e9\u20ac"), 5u);
    EXPECT_EQ(Written(out), (Bytes{4, 'a', '?', 0xE9, 0x80}));

    CheckedPacket in(out.GetData(), out.GetPos());
    vmk::string decoded;
    ASSERT_EQ(codec.Decompress(decoded, in), 1);
    EXPECT_EQ(decoded, "a?\u00e9\u20ac");
}

TEST_F(HuffmanTest, RoundTripsWithTheServersCodec)
{
    std::mt19937 random(20261215);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const Bytes lengths = RandomTable(random, round % 2 == 1);
        const Huffman codec = Make(lengths);
        const zun::test::PeerHuffman peer(lengths);
        ASSERT_TRUE(codec.HasSymbols());
        for (uint32_t symbol = 0; symbol < 256; ++symbol) {
            const std::string& bits = peer.CodeOf(static_cast<uint8_t>(symbol));
            ASSERT_EQ(static_cast<size_t>(codec.GetLength(symbol)), bits.size()) << symbol;
            if (!bits.empty()) {
                EXPECT_EQ(codec.GetCode(symbol), static_cast<uint32_t>(std::stoull(bits, nullptr, 2) << (32 - bits.size())))
                    << symbol;
            }
        }

        // Printable code-page bytes that have a code, 0 to 200 of them.
        std::vector<uint8_t> alphabet;
        for (int byte = 32; byte < 256; ++byte) {
            if (lengths[byte] != 0 && !(byte >= 0x80 && byte <= 0x9F)) {
                alphabet.push_back(static_cast<uint8_t>(byte));
            }
        }
        Bytes text(random() % 201);
        for (uint8_t& byte : text) {
            byte = alphabet[random() % alphabet.size()];
        }
        vmk::string utf8;
        for (const uint8_t byte : text) {
            if (byte < 0x80) {
                utf8.push_back(static_cast<char>(byte));
            } else {
                utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
                utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
            }
        }

        // Ours to the peer.
        Packet out(4096);
        const uint32_t written = codec.Compress(out, utf8);
        ASSERT_GT(written, 0u);
        size_t used = 0;
        const auto peerText = peer.Decode(out.GetData(), out.GetPos(), used);
        ASSERT_TRUE(peerText.has_value());
        EXPECT_EQ(*peerText, text);
        EXPECT_EQ(used, written);

        // The peer's to ours, with bytes after the stream.
        Bytes stream = *peer.Encode(text);
        EXPECT_EQ(stream, Written(out));
        const size_t streamSize = stream.size();
        stream.insert(stream.end(), {0xFF, 0x00, 0xAA});
        CheckedPacket in(stream.data(), stream.size());
        vmk::string decoded;
        ASSERT_EQ(codec.Decompress(decoded, in), 1);
        EXPECT_EQ(decoded, utf8);
        EXPECT_EQ(in.GetPos(), streamSize);
    }
}

TEST_F(HuffmanTest, BadTablesGiveACodecWithoutSymbols)
{
    struct Case {
        const char* name;
        Bytes lengths;
    };
    const Case cases[] = {
        {"a length above 32", {1, 33, 2}},
        {"three codes of one bit", {1, 1, 1}},
        {"a short code after its longer prefix", {2, 2, 2, 2, 1}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_warnings.clear();
        const Huffman codec = Make(c.lengths);
        EXPECT_FALSE(codec.HasSymbols());
        EXPECT_EQ(g_warnings.size(), c.lengths.empty() ? 0u : 1u);

        Packet out(16);
        EXPECT_EQ(codec.Compress(out, ""), 0u);
        EXPECT_EQ(out.GetPos(), 0u);
        const Bytes stream{1, 0x00};
        CheckedPacket in(stream.data(), stream.size());
        vmk::string text = "kept";
        EXPECT_EQ(codec.Decompress(text, in), 0);
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(in.GetPos(), 0u);
    }
}

TEST_F(HuffmanTest, StreamsThatLeaveTheTreeOrRunOutAreRefused)
{
    // Codes 00 and 01 only: a 1 bit at the root leads nowhere.
    const Huffman partial = Make({2, 2});
    const Huffman flat = Make(FlatTable());
    struct Case {
        const char* name;
        const Huffman& codec;
        Bytes stream;
        bool accepted;
    };
    const Case cases[] = {
        {"codes in the tree", partial, {3, 0b00010000}, true},
        {"a gap in the tree", partial, {2, 0b00100000}, false},
        {"a gap after the last symbol", partial, {2, 0b00011000}, true},
        {"bits run out", flat, {5, 'a', 'b'}, false},
        {"no length", flat, {}, false},
        {"half a long length", flat, {0x80}, false},
        {"a long length without bits", flat, {0x80, 0x80, 'a'}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedPacket in(c.stream.data(), c.stream.size());
        vmk::string text = "kept";
        EXPECT_EQ(c.codec.Decompress(text, in), c.accepted ? 1 : 0);
        if (!c.accepted) {
            EXPECT_EQ(text, "kept");
            EXPECT_EQ(in.GetPos(), 0u);
        }
    }
}

TEST_F(HuffmanTest, TextsThatCannotBeSentWriteNothing)
{
    const Huffman flat = Make(FlatTable());
    Bytes lengths = FlatTable();
    lengths['z'] = 0;
    const Huffman withoutZ = Make(lengths);
    struct Case {
        const char* name;
        const Huffman& codec;
        std::string text;
        size_t room;
    };
    const Case cases[] = {
        {"32768 bytes", flat, std::string(32768, 'a'), 40000},
        {"no room for the last bit byte", flat, "abc", 3},
        {"no room at all", flat, "", 0},
        {"a byte without a code", withoutZ, "lazy", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Packet out(c.room);
        EXPECT_EQ(c.codec.Compress(out, c.text), 0u);
        EXPECT_EQ(out.GetPos(), 0u);
        EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetSize()), Bytes(c.room, 0));
    }
    // The longest text that has a prefix still goes.
    Packet out(40000);
    EXPECT_EQ(flat.Compress(out, std::string(32767, 'a')), 32769u);
}

TEST_F(HuffmanTest, CompressWritesAtThePositionAndKeepsWhatIsBefore)
{
    const Huffman codec = Make({1, 2, 2});
    Packet out(8);
    out.PutUInt8(0xAB);
    EXPECT_EQ(codec.Compress(out, std::string("\1\1\1", 3)), 2u);
    EXPECT_EQ(Written(out), (Bytes{0xAB, 3, 0b10101000}));
}

TEST_F(HuffmanTest, LengthsBeyondTheCodePageAreIgnored)
{
    Bytes lengths = FlatTable();
    lengths.push_back(1);
    const Huffman codec = Make(lengths);
    EXPECT_EQ(g_warnings.size(), 1u);
    EXPECT_EQ(codec.GetSymbolCount(), 256u);
    Packet out(8);
    EXPECT_EQ(codec.Compress(out, "hi"), 3u);
}

TEST_F(HuffmanTest, LongCodesDecodeBitByBit)
{
    // A chain of one-bit codes: a byte of zeros completes eight symbols.
    Bytes lengths(256, 0);
    for (int symbol = 0; symbol < 9; ++symbol) {
        lengths['a' + symbol] = static_cast<uint8_t>(symbol + 1);
    }
    lengths['a' + 9] = 9;
    const Huffman codec = Make(lengths);
    const zun::test::PeerHuffman peer(lengths);
    const Bytes text{'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'j', 'a', 'i', 'b', 'a', 'a', 'a', 'a', 'a', 'a'};
    const Bytes stream = *peer.Encode(text);
    CheckedPacket in(stream.data(), stream.size());
    vmk::string decoded;
    ASSERT_EQ(codec.Decompress(decoded, in), 1);
    EXPECT_EQ(std::string_view(decoded), Text(text));
    EXPECT_EQ(in.GetPos(), stream.size());
}

} // namespace
