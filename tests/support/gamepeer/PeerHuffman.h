#pragma once
// The test game server's own chat-text codec, written from the protocol
// apart from the client's: each symbol, in byte order, takes the smallest
// code of its length that is free (no code assigned so far is a prefix of
// it, nor it of one), found in a trie of bit strings; texts are strings of
// '0' and '1' before they are packed. Slow and plain on purpose.
//
// Stream: the symbol count (one byte below 128, else two with bit 15 set),
// then the codes, most significant bit first, the last byte padded with 0.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun::test {

class PeerHuffman {
public:
    // Byte i of `lengths` is the code length of code-page byte i (0: none).
    explicit PeerHuffman(const std::vector<uint8_t>& lengths);

    // "0" and "1" characters; empty for a byte without a code.
    const std::string& CodeOf(uint8_t byte) const { return m_codes[byte]; }

    // The stream of code-page bytes; nullopt when one has no code.
    std::optional<std::vector<uint8_t>> Encode(const std::vector<uint8_t>& text) const;
    // Decodes a stream at the start of `bytes`; `used` is the bytes taken
    // (prefix and bits). nullopt when it runs out or reaches no code.
    std::optional<std::vector<uint8_t>> Decode(const uint8_t* pBytes, size_t size, size_t& used) const;

private:
    struct Node {
        int m_children[2] = {-1, -1};
        int m_symbol = -1;
    };
    bool Assign(int node, size_t depth, size_t length, std::string& code, int symbol);

    std::vector<Node> m_trie;
    std::string m_codes[256];
};

} // namespace zun::test
