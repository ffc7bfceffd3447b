#pragma once
// The static Huffman code of chat texts: built once from a table of code
// lengths (the "huffman" file of the data archive, byte i the length of
// code-page byte i), it writes a text as a length prefix and the packed code
// bits, and reads such a stream back. The client holds one for its whole
// run; the loading stage replaces it when it reads the table. Logic thread;
// nothing changes after construction.
//
// Codes are kept left-aligned in 32-bit words (the first bit is bit 31).
// The decode tree is flat: from node k a 0 bit moves to k + 1 and a 1 bit to
// tree[k]; a negative entry is a leaf holding the complement of its symbol.
//
// Tables and streams come from outside: a length above 32 or a table whose
// codes overlap gives a codec without symbols (and a warning); a stream that
// leads off the tree or runs out of bits before its symbols is refused.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zun::game {

class Huffman {
public:
    // The code page has 256 bytes; lengths beyond them name no byte.
    static constexpr uint32_t MAX_SYMBOLS = 256;
    static constexpr int32_t MAX_CODE_LENGTH = 32;
    // The length prefix has 15 bits.
    static constexpr uint32_t MAX_TEXT_LENGTH = 32767;

    // A codec without symbols.
    Huffman() = default;
    explicit Huffman(std::span<const uint8_t> lengths);
    // The table is the bytes from the packet's position to its end.
    template <PacketReads READS>
    explicit Huffman(const PacketT<READS>& table)
        : Huffman(std::span<const uint8_t>(table.GetData() + table.GetPos(), table.GetSize() - table.GetPos()))
    {
    }

    bool HasSymbols() const { return !m_lengths.empty(); }
    uint32_t GetSymbolCount() const { return static_cast<uint32_t>(m_lengths.size()); }
    // Left-aligned code and length (0: no code) of a symbol below the count.
    uint32_t GetCode(uint32_t symbol) const { return m_codes[symbol]; }
    int32_t GetLength(uint32_t symbol) const { return m_lengths[symbol]; }
    const vmk::vector<int32_t>& GetDecodeTree() const { return m_tree; }

    // Writes the compressed stream of a UTF-8 text (characters outside the
    // code page as '?') at the packet's position and advances past it.
    // Returns the bytes written (prefix and bits); 0, writing nothing, when
    // the codec has no symbols, the text has 32768 code-page bytes or more, a
    // character has no code or the packet lacks room.
    template <PacketReads READS>
    uint32_t Compress(PacketT<READS>& out, std::string_view text) const;

    // Reads a compressed stream at the packet's position into a UTF-8 text
    // and advances past the bytes that held its bits; returns 1. Returns 0,
    // leaving text and position unchanged, when the codec has no symbols or
    // the stream is cut short or leads off the tree.
    template <PacketReads READS>
    int32_t Decompress(vmk::string& text, PacketT<READS>& in) const;

private:
    // Byte decoding table: for each node of the tree that is not a leaf, one
    // step per input byte holding the symbols that the byte's eight bits
    // complete and the node they end on. It decodes exactly as the bit walk
    // over the tree, a byte at a time (see bench/chattext).
    struct Step {
        uint16_t m_end = 0;  // state the byte ends in
        uint8_t m_count = 0; // symbols completed (kept here up to 4)
        uint8_t m_flags = 0; // STEP_OFF_TREE, STEP_SLOW
        uint8_t m_symbols[4] = {};
    };
    static constexpr uint8_t STEP_OFF_TREE = 1; // the bits leave the tree after m_count symbols
    static constexpr uint8_t STEP_SLOW = 2;     // more than 4 symbols: walk the bits
    // Trees with more inner nodes than this (only odd tables) decode by the
    // bit walk alone, so the step table stays small.
    static constexpr uint32_t MAX_STATES = 1024;
    static constexpr int32_t NO_NODE = -1;

    bool Build(std::span<const uint8_t> lengths);
    void BuildSteps();
    // Takes the bits of `byte` from `node` on, appending completed symbols
    // to `pOut` until `produced` reaches `wanted`. False when a bit leaves
    // the tree first.
    bool WalkByte(int32_t& node, uint8_t byte, uint8_t* pOut, uint32_t& produced, uint32_t wanted) const;

    vmk::vector<uint32_t> m_codes;
    vmk::vector<int32_t> m_lengths;
    vmk::vector<int32_t> m_tree;
    // The tree's edges as built (NO_NODE where there is none), so that the
    // decoder never follows an entry the table left empty.
    vmk::vector<int32_t> m_child0;
    vmk::vector<int32_t> m_child1;
    vmk::vector<uint16_t> m_nodeState;
    vmk::vector<int32_t> m_stateNode;
    vmk::vector<Step> m_steps;
};

extern template uint32_t Huffman::Compress(PacketT<PacketReads::Fatal>&, std::string_view) const;
extern template uint32_t Huffman::Compress(PacketT<PacketReads::Checked>&, std::string_view) const;
extern template int32_t Huffman::Decompress(vmk::string&, PacketT<PacketReads::Fatal>&) const;
extern template int32_t Huffman::Decompress(vmk::string&, PacketT<PacketReads::Checked>&) const;

} // namespace zun::game
