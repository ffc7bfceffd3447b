// The chat-text codec on 80-character chat lines.
// Decompress: ours against a byte-table decoder written here over the same
// bits (from each inner node, a table over the next input byte of the
// symbols it completes), both producing UTF-8 text.
// Compress: ours against the code-page conversion of the same text alone
// (the packet's string writer), which any sender pays anyway.

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/compression/huffman/Huffman.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <queue>
#include <string>
#include <vector>

namespace {

using zun::game::Huffman;

constexpr size_t LINE_COUNT = 256;
constexpr size_t LINE_LENGTH = 80;

std::vector<std::string> Lines()
{
    static const char* const WORDS[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "Selling",
                                        "buying", "logs", "at", "bank", "anyone", "want", "to", "trade?", "lol",
                                        "GG", "nice", "drop!", "Thanks", "for", "the", "help", "42k", "each",
                                        "wave:", "red:", "café", "1,500", "coins", "meet", "me", "north", "of",
                                        "the", "river", "please", ":)"};
    std::vector<std::string> lines;
    uint32_t x = 2026;
    for (size_t i = 0; i < LINE_COUNT; ++i) {
        std::string line;
        while (line.size() < LINE_LENGTH) {
            x = x * 1103515245u + 12345u;
            line += WORDS[(x >> 16) % (sizeof(WORDS) / sizeof(WORDS[0]))];
            line += ' ';
        }
        // 80 bytes; "é" is two of them, so cut only at a character start.
        size_t cut = LINE_LENGTH;
        while ((static_cast<uint8_t>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        line.resize(cut);
        lines.push_back(line);
    }
    return lines;
}

// Code lengths of a Huffman code over the lines' code-page bytes, every
// byte counted once more so that each has a code.
std::vector<uint8_t> Table(const std::vector<std::string>& lines)
{
    std::vector<uint64_t> counts(256, 1);
    for (const std::string& line : lines) {
        zun::Packet text(line.size() + 1);
        text.PutString(line);
        for (uint64_t i = 0; i + 1 < text.GetPos(); ++i) {
            counts[text.GetData()[i]] += 100;
        }
    }
    struct Node {
        uint64_t m_count;
        int m_index;
        bool operator>(const Node& other) const { return m_count > other.m_count; }
    };
    std::vector<int> parent(512, -1);
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
    for (int i = 0; i < 256; ++i) {
        queue.push({counts[i], i});
    }
    int next = 256;
    while (queue.size() > 1) {
        const Node a = queue.top();
        queue.pop();
        const Node b = queue.top();
        queue.pop();
        parent[a.m_index] = next;
        parent[b.m_index] = next;
        queue.push({a.m_count + b.m_count, next++});
    }
    std::vector<uint8_t> lengths(256);
    for (int i = 0; i < 256; ++i) {
        int depth = 0;
        for (int node = i; parent[node] >= 0; node = parent[node]) {
            ++depth;
        }
        if (depth > 32) {
            abort();
        }
        lengths[i] = static_cast<uint8_t>(depth);
    }
    return lengths;
}

// The byte-table decoder: a trie of the codec's codes, and for each inner
// node and input byte the symbols completed and the node reached.
class ByteTableDecoder {
public:
    explicit ByteTableDecoder(const Huffman& codec)
    {
        m_trie.push_back({{-1, -1}, -1});
        for (uint32_t symbol = 0; symbol < codec.GetSymbolCount(); ++symbol) {
            const int length = codec.GetLength(symbol);
            int node = 0;
            for (int k = 0; k < length; ++k) {
                const int bit = (codec.GetCode(symbol) >> (31 - k)) & 1;
                if (m_trie[node].m_children[bit] < 0) {
                    m_trie[node].m_children[bit] = static_cast<int>(m_trie.size());
                    m_trie.push_back({{-1, -1}, -1});
                }
                node = m_trie[node].m_children[bit];
            }
            if (length > 0) {
                m_trie[node].m_symbol = static_cast<int>(symbol);
            }
        }
        m_entries.resize(m_trie.size() * 256);
        for (size_t start = 0; start < m_trie.size(); ++start) {
            if (m_trie[start].m_symbol >= 0) {
                continue;
            }
            for (int byte = 0; byte < 256; ++byte) {
                Entry& entry = m_entries[start * 256 + static_cast<size_t>(byte)];
                int node = static_cast<int>(start);
                for (int k = 7; k >= 0; --k) {
                    node = m_trie[node].m_children[(byte >> k) & 1];
                    if (node < 0) {
                        entry.m_bad = true;
                        break;
                    }
                    if (m_trie[node].m_symbol >= 0) {
                        entry.m_symbols[entry.m_count++] = static_cast<uint8_t>(m_trie[node].m_symbol);
                        node = 0;
                    }
                }
                entry.m_next = static_cast<uint16_t>(node < 0 ? 0 : node);
            }
        }
    }

    bool Decode(std::string& text, const uint8_t* pBytes, size_t size) const
    {
        size_t count = pBytes[0];
        size_t at = 1;
        if (count >= 128) {
            count = ((count << 8) | pBytes[1]) - 0x8000;
            at = 2;
        }
        m_symbols.clear();
        size_t node = 0;
        while (m_symbols.size() < count) {
            if (at >= size) {
                return false;
            }
            const Entry& entry = m_entries[node * 256 + pBytes[at++]];
            for (int i = 0; i < entry.m_count && m_symbols.size() < count; ++i) {
                m_symbols.push_back(entry.m_symbols[i]);
            }
            if (m_symbols.size() < count && entry.m_bad) {
                return false;
            }
            node = entry.m_next;
        }
        text.clear();
        for (const uint8_t byte : m_symbols) {
            if (byte < 0x80) {
                if (byte != 0) {
                    text.push_back(static_cast<char>(byte));
                }
            } else if (byte >= 0xA0) {
                text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
                text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
            } else {
                // The 0x80..0x9F range: none in these lines.
                text.push_back('?');
            }
        }
        return true;
    }

private:
    struct TrieNode {
        int m_children[2];
        int m_symbol;
    };
    struct Entry {
        uint16_t m_next = 0;
        uint8_t m_count = 0;
        bool m_bad = false;
        uint8_t m_symbols[8] = {};
    };
    std::vector<TrieNode> m_trie;
    std::vector<Entry> m_entries;
    mutable std::vector<uint8_t> m_symbols;
};

struct Fixture {
    std::vector<std::string> m_lines = Lines();
    Huffman m_codec{Table(m_lines)};
    std::vector<std::vector<uint8_t>> m_streams;
    size_t m_textBytes = 0;

    Fixture()
    {
        for (const std::string& line : m_lines) {
            zun::Packet out(512);
            if (m_codec.Compress(out, line) == 0) {
                abort();
            }
            m_streams.emplace_back(out.GetData(), out.GetData() + out.GetPos());
            m_textBytes += line.size();
        }
    }
};

const Fixture& GetFixture()
{
    static const Fixture fixture;
    return fixture;
}

void DecompressOurs(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    vmk::string text;
    text.reserve(256);
    for (auto _ : state) {
        for (const std::vector<uint8_t>& stream : fixture.m_streams) {
            zun::CheckedPacket in(stream.data(), stream.size());
            benchmark::DoNotOptimize(fixture.m_codec.Decompress(text, in));
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.m_textBytes));
}

void DecompressByteTable(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    const ByteTableDecoder decoder(fixture.m_codec);
    std::string text;
    text.reserve(256);
    // The same input handling as ours: a packet over each stream.
    for (auto _ : state) {
        for (const std::vector<uint8_t>& stream : fixture.m_streams) {
            zun::CheckedPacket in(stream.data(), stream.size());
            benchmark::DoNotOptimize(decoder.Decode(text, in.GetData(), in.GetSize()));
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.m_textBytes));
}

void CompressOurs(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    zun::Packet out(512);
    for (auto _ : state) {
        for (const std::string& line : fixture.m_lines) {
            out.SetPos(0);
            benchmark::DoNotOptimize(fixture.m_codec.Compress(out, line));
        }
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.m_textBytes));
}

void CompressCodePageOnly(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    zun::Packet out(512);
    for (auto _ : state) {
        for (const std::string& line : fixture.m_lines) {
            out.SetPos(0);
            out.PutString(line);
        }
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.m_textBytes));
}

} // namespace

[[maybe_unused]] static const int REGISTERED = [] {
    benchmark::RegisterBenchmark("HuffmanDecompress/ours", DecompressOurs);
    benchmark::RegisterBenchmark("HuffmanDecompress/base:byte-table", DecompressByteTable);
    benchmark::RegisterBenchmark("HuffmanCompress/ours", CompressOurs);
    benchmark::RegisterBenchmark("HuffmanCompress/base:code-page-only", CompressCodePageOnly);
    return 0;
}();

BENCHMARK_MAIN();
