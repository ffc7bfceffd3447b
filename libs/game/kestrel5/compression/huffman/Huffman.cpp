#include "libs/game/kestrel5/compression/huffman/Huffman.h"

#include "libs/game/kestrel5/compression/huffman/ChatTextLog.h"
#include "libs/vmk/StringRoutines.h"

#include <algorithm>
#include <cstring>

namespace zun::game {

namespace {

// The bytes 0 and 0x80..0x9F; the callers write the others themselves.
char* AppendCodePageByte(char* pOut, uint8_t byte)
{
    if (byte == 0) {
        return pOut;
    }
    const uint32_t codePoint = Cp1252ToUnicode(byte);
    // The five bytes the code page leaves undefined give nothing, as in the
    // packet's string reader.
    if (codePoint == 0xFFFD) {
        return pOut;
    }
    if (codePoint < 0x80) {
        *pOut++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *pOut++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *pOut++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *pOut++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *pOut++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *pOut++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return pOut;
}

} // namespace

Huffman::Huffman(std::span<const uint8_t> lengths)
{
    if (lengths.size() > MAX_SYMBOLS) {
        ChatTextLogWarning("The chat-text table has %zu lengths; the code page has %u bytes, the rest are ignored.",
                           lengths.size(), MAX_SYMBOLS);
        lengths = lengths.first(MAX_SYMBOLS);
    }
    if (!Build(lengths)) {
        m_codes.clear();
        m_lengths.clear();
        m_tree.clear();
        m_child0.clear();
        m_child1.clear();
        return;
    }
    BuildSteps();
}

bool Huffman::Build(std::span<const uint8_t> lengths)
{
    const size_t n = lengths.size();
    m_codes.assign(n, 0);
    m_lengths.assign(n, 0);
    m_tree.assign(n, 0);
    // Where each node was entered from (node * 2 + bit), -1 when not yet.
    // A code that enters a node from another edge than before, or passes a
    // leaf, overlaps an earlier code: the table's lengths are over-full.
    vmk::vector<int32_t> parent(n, -1);
    uint32_t next[MAX_CODE_LENGTH + 1] = {};
    int32_t treeNext = 0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t length = lengths[i];
        if (length == 0) {
            continue;
        }
        if (length > MAX_CODE_LENGTH) {
            ChatTextLogWarning("The chat-text table gives byte %zu a code of %d bits (at most 32); chat text is "
                               "neither decoded nor sent.",
                               i, length);
            return false;
        }
        const uint32_t code = next[length];
        m_codes[i] = code;
        m_lengths[i] = length;
        const uint32_t bit = 1u << (32 - length);
        uint32_t successor;
        if ((code & bit) != 0) {
            successor = next[length - 1];
        } else {
            successor = code | bit;
            for (int32_t j = length - 1; j >= 1; --j) {
                if (next[j] != code) {
                    break;
                }
                const uint32_t b = 1u << (32 - j);
                if ((code & b) != 0) {
                    next[j] = next[j - 1];
                    break;
                }
                next[j] = code | b;
            }
        }
        next[length] = successor;
        for (int32_t j = length + 1; j <= MAX_CODE_LENGTH; ++j) {
            if (next[j] == code) {
                next[j] = successor;
            }
        }

        int32_t node = 0;
        for (int32_t k = 0; k < length; ++k) {
            if (static_cast<size_t>(node) >= m_tree.size()) {
                m_tree.resize(static_cast<size_t>(node) + 1, 0);
                parent.resize(m_tree.size(), -1);
            }
            if (m_tree[node] < 0) {
                ChatTextLogWarning("The chat-text table's codes overlap at byte %zu; chat text is neither decoded "
                                   "nor sent.",
                                   i);
                return false;
            }
            const bool one = (code & (0x80000000u >> k)) != 0;
            int32_t child;
            if (one) {
                if (m_tree[node] == 0) {
                    m_tree[node] = treeNext;
                }
                child = m_tree[node];
            } else {
                child = node + 1;
            }
            if (static_cast<size_t>(child) >= m_tree.size()) {
                m_tree.resize(static_cast<size_t>(child) + 1, 0);
                parent.resize(m_tree.size(), -1);
            }
            const int32_t edge = node * 2 + (one ? 1 : 0);
            if (child == 0 || (parent[child] != -1 && parent[child] != edge)) {
                ChatTextLogWarning("The chat-text table's codes overlap at byte %zu; chat text is neither decoded "
                                   "nor sent.",
                                   i);
                return false;
            }
            parent[child] = edge;
            node = child;
        }
        const bool hasZeroChild = static_cast<size_t>(node) + 1 < parent.size() && parent[node + 1] == node * 2;
        if (m_tree[node] != 0 || hasZeroChild) {
            ChatTextLogWarning("The chat-text table's codes overlap at byte %zu; chat text is neither decoded nor "
                               "sent.",
                               i);
            return false;
        }
        m_tree[node] = ~static_cast<int32_t>(i);
        if (node >= treeNext) {
            treeNext = node + 1;
        }
    }

    // The edges the codes made; everything else leaves the tree.
    const size_t size = std::max<size_t>(m_tree.size(), 1);
    m_child0.assign(size, NO_NODE);
    m_child1.assign(size, NO_NODE);
    for (size_t child = 0; child < parent.size(); ++child) {
        const int32_t edge = parent[child];
        if (edge >= 0) {
            ((edge & 1) != 0 ? m_child1 : m_child0)[static_cast<size_t>(edge >> 1)] = static_cast<int32_t>(child);
        }
    }
    return true;
}

void Huffman::BuildSteps()
{
    m_nodeState.assign(m_child0.size(), UINT16_MAX);
    m_stateNode.clear();
    for (size_t node = 0; node < m_child0.size(); ++node) {
        const bool leaf = node < m_tree.size() && m_tree[node] < 0;
        if (!leaf && (node == 0 || m_child0[node] != NO_NODE || m_child1[node] != NO_NODE)) {
            if (m_stateNode.size() >= MAX_STATES) {
                m_stateNode.clear();
                m_steps.clear();
                return;
            }
            m_nodeState[node] = static_cast<uint16_t>(m_stateNode.size());
            m_stateNode.push_back(static_cast<int32_t>(node));
        }
    }
    m_steps.assign(m_stateNode.size() * 256, Step{});
    for (size_t state = 0; state < m_stateNode.size(); ++state) {
        for (uint32_t byte = 0; byte < 256; ++byte) {
            Step& step = m_steps[state * 256 + byte];
            int32_t node = m_stateNode[state];
            uint8_t symbols[8];
            uint32_t produced = 0;
            if (!WalkByte(node, static_cast<uint8_t>(byte), symbols, produced, 8)) {
                step.m_flags |= STEP_OFF_TREE;
            } else {
                step.m_end = m_nodeState[static_cast<size_t>(node)];
            }
            step.m_count = static_cast<uint8_t>(produced);
            if (produced > 4) {
                step.m_flags |= STEP_SLOW;
            } else {
                memcpy(step.m_symbols, symbols, produced);
            }
        }
    }
}

bool Huffman::WalkByte(int32_t& node, uint8_t byte, uint8_t* pOut, uint32_t& produced, uint32_t wanted) const
{
    for (int32_t shift = 7; shift >= 0 && produced < wanted; --shift) {
        const int32_t child = ((byte >> shift) & 1) != 0 ? m_child1[node] : m_child0[node];
        if (child == NO_NODE) {
            return false;
        }
        const int32_t entry = m_tree[static_cast<size_t>(child)];
        if (entry < 0) {
            pOut[produced++] = static_cast<uint8_t>(~entry);
            node = 0;
        } else {
            node = child;
        }
    }
    return true;
}

template <PacketReads READS>
uint32_t Huffman::Compress(PacketT<READS>& out, std::string_view text) const
{
    if (!HasSymbols()) {
        return 0;
    }
    // The code-page bytes first, with the length and the bits, so that
    // nothing is written for a text that cannot be sent whole. A chat line
    // fits on the stack.
    uint8_t local[512];
    vmk::vector<uint8_t> heap;
    uint8_t* pBytes = local;
    if (text.size() > sizeof(local)) {
        heap.resize(std::min<size_t>(text.size(), MAX_TEXT_LENGTH + 1));
        pBytes = heap.data();
    }
    const size_t capacity = text.size() > sizeof(local) ? heap.size() : sizeof(local);
    uint32_t count = 0;
    uint64_t bits = 0;
    const size_t symbolCount = m_lengths.size();
    const int32_t* pLengths = m_lengths.data();
    const auto* pText = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<uint32_t>(text.size());
    uint32_t position = 0;
    while (position < length) {
        uint8_t byte = pText[position];
        if (byte < 0x80) {
            ++position;
        } else {
            byte = UnicodeToCp1252(Utf8DecodeNextBounded(text.data(), position, length) & 0xFFFF);
        }
        if (byte >= symbolCount || pLengths[byte] == 0 || count >= capacity || count >= MAX_TEXT_LENGTH) {
            return 0;
        }
        pBytes[count++] = byte;
        bits += static_cast<uint32_t>(pLengths[byte]);
    }
    const uint32_t prefixBytes = count < 128 ? 1 : 2;
    const uint64_t total = prefixBytes + (bits + 7) / 8;
    if (total > out.GetRemaining()) {
        return 0;
    }

    uint8_t* pOut = out.GetData() + out.GetPos();
    if (prefixBytes == 1) {
        *pOut++ = static_cast<uint8_t>(count);
    } else {
        *pOut++ = static_cast<uint8_t>((count | 0x8000) >> 8);
        *pOut++ = static_cast<uint8_t>(count);
    }
    // Codes gather in the low bits of a 64-bit word and leave a byte at a
    // time: at most 7 bits wait, so a 32-bit code always fits.
    uint64_t pending = 0;
    int32_t pendingBits = 0;
    const uint32_t* pCodes = m_codes.data();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t byte = pBytes[i];
        const int32_t codeLength = pLengths[byte];
        pending = (pending << codeLength) | (pCodes[byte] >> (32 - codeLength));
        pendingBits += codeLength;
        while (pendingBits >= 8) {
            pendingBits -= 8;
            *pOut++ = static_cast<uint8_t>(pending >> pendingBits);
        }
    }
    if (pendingBits > 0) {
        *pOut++ = static_cast<uint8_t>(pending << (8 - pendingBits));
    }
    out.SetPos(out.GetPos() + total);
    return static_cast<uint32_t>(total);
}

template <PacketReads READS>
int32_t Huffman::Decompress(vmk::string& text, PacketT<READS>& in) const
{
    if (!HasSymbols()) {
        return 0;
    }
    const uint8_t* pData = in.GetData();
    const uint64_t size = in.GetSize();
    uint64_t position = in.GetPos();
    if (position >= size) {
        return 0;
    }
    uint32_t count = pData[position];
    if (count < 128) {
        position += 1;
    } else {
        if (position + 2 > size) {
            return 0;
        }
        count = ((count << 8) | pData[position + 1]) - 0x8000;
        position += 2;
    }

    // Symbols of a chat line fit on the stack; a long one goes to the heap.
    uint8_t local[512];
    vmk::vector<uint8_t> heap;
    uint8_t* pSymbols = local;
    if (count + 8 > sizeof(local)) {
        heap.resize(count + 8);
        pSymbols = heap.data();
    }

    uint32_t produced = 0;
    if (m_steps.empty()) {
        int32_t node = 0;
        while (produced < count) {
            if (position >= size || !WalkByte(node, pData[position], pSymbols, produced, count)) {
                return 0;
            }
            ++position;
        }
    } else {
        const Step* pSteps = m_steps.data();
        uint32_t state = 0;
        while (produced < count) {
            if (position >= size) {
                return 0;
            }
            const uint8_t byte = pData[position++];
            const Step& step = pSteps[state * 256 + byte];
            if ((step.m_flags & STEP_SLOW) != 0) [[unlikely]] {
                int32_t node = m_stateNode[state];
                if (!WalkByte(node, byte, pSymbols, produced, count)) {
                    return 0;
                }
                state = m_nodeState[static_cast<size_t>(node)];
                continue;
            }
            // The last byte may complete more symbols than the text has.
            const uint32_t take = std::min<uint32_t>(step.m_count, count - produced);
            memcpy(pSymbols + produced, step.m_symbols, 4);
            produced += take;
            if (produced < count && (step.m_flags & STEP_OFF_TREE) != 0) {
                return 0;
            }
            state = step.m_end;
        }
    }

    // At most three UTF-8 bytes a symbol: write through a pointer, then cut.
    text.resize(static_cast<size_t>(count) * 3);
    char* pText = text.data();
    char* pOut = pText;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t byte = pSymbols[i];
        if (byte - 1u < 0x7Fu) {
            *pOut++ = static_cast<char>(byte);
        } else if (byte >= 0xA0) {
            *pOut++ = static_cast<char>(0xC0 | (byte >> 6));
            *pOut++ = static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            pOut = AppendCodePageByte(pOut, byte);
        }
    }
    text.resize(static_cast<size_t>(pOut - pText));
    in.SetPos(position);
    return 1;
}

template uint32_t Huffman::Compress(PacketT<PacketReads::Fatal>&, std::string_view) const;
template uint32_t Huffman::Compress(PacketT<PacketReads::Checked>&, std::string_view) const;
template int32_t Huffman::Decompress(vmk::string&, PacketT<PacketReads::Fatal>&) const;
template int32_t Huffman::Decompress(vmk::string&, PacketT<PacketReads::Checked>&) const;

} // namespace zun::game
