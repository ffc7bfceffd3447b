#include "tests/support/gamepeer/PeerHuffman.h"

namespace zun::test {

PeerHuffman::PeerHuffman(const std::vector<uint8_t>& lengths)
{
    m_trie.emplace_back();
    for (size_t symbol = 0; symbol < lengths.size() && symbol < 256; ++symbol) {
        if (lengths[symbol] == 0) {
            continue;
        }
        std::string code;
        if (Assign(0, 0, lengths[symbol], code, static_cast<int>(symbol))) {
            m_codes[symbol] = code;
        }
    }
}

// Depth-first, 0 before 1: the first free place at `length` is the smallest
// free code. Only existing trie nodes are searched; an empty branch takes
// zeros down to the length at once.
bool PeerHuffman::Assign(int node, size_t depth, size_t length, std::string& code, int symbol)
{
    if (m_trie[node].m_symbol >= 0) {
        return false;
    }
    if (depth == length) {
        if (m_trie[node].m_children[0] >= 0 || m_trie[node].m_children[1] >= 0) {
            return false;
        }
        m_trie[node].m_symbol = symbol;
        return true;
    }
    for (int bit = 0; bit < 2; ++bit) {
        int child = m_trie[node].m_children[bit];
        const bool created = child < 0;
        if (created) {
            child = static_cast<int>(m_trie.size());
            m_trie.emplace_back();
            m_trie[node].m_children[bit] = child;
        }
        code.push_back(static_cast<char>('0' + bit));
        if (Assign(child, depth + 1, length, code, symbol)) {
            return true;
        }
        code.pop_back();
        if (created) {
            m_trie[node].m_children[bit] = -1;
            m_trie.pop_back();
        }
    }
    return false;
}

std::optional<std::vector<uint8_t>> PeerHuffman::Encode(const std::vector<uint8_t>& text) const
{
    std::string bits;
    for (const uint8_t byte : text) {
        if (m_codes[byte].empty()) {
            return std::nullopt;
        }
        bits += m_codes[byte];
    }
    std::vector<uint8_t> out;
    if (text.size() < 128) {
        out.push_back(static_cast<uint8_t>(text.size()));
    } else {
        out.push_back(static_cast<uint8_t>(0x80 | (text.size() >> 8)));
        out.push_back(static_cast<uint8_t>(text.size() & 0xFF));
    }
    while (bits.size() % 8 != 0) {
        bits.push_back('0');
    }
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t byte = 0;
        for (size_t k = 0; k < 8; ++k) {
            byte = static_cast<uint8_t>((byte << 1) | (bits[i + k] == '1' ? 1 : 0));
        }
        out.push_back(byte);
    }
    return out;
}

std::optional<std::vector<uint8_t>> PeerHuffman::Decode(const uint8_t* pBytes, size_t size, size_t& used) const
{
    if (size < 1) {
        return std::nullopt;
    }
    size_t count = pBytes[0];
    size_t at = 1;
    if (count >= 128) {
        if (size < 2) {
            return std::nullopt;
        }
        count = ((count & 0x7F) << 8) | pBytes[1];
        at = 2;
    }
    std::vector<uint8_t> text;
    size_t bit = 0;
    int node = 0;
    while (text.size() < count) {
        const size_t byteIndex = at + bit / 8;
        if (byteIndex >= size) {
            return std::nullopt;
        }
        const int value = (pBytes[byteIndex] >> (7 - bit % 8)) & 1;
        ++bit;
        node = m_trie[node].m_children[value];
        if (node < 0) {
            return std::nullopt;
        }
        if (m_trie[node].m_symbol >= 0) {
            text.push_back(static_cast<uint8_t>(m_trie[node].m_symbol));
            node = 0;
        }
    }
    used = at + (bit + 7) / 8;
    return text;
}

} // namespace zun::test
