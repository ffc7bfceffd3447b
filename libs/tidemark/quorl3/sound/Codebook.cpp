#include "libs/tidemark/quorl3/sound/Codebook.h"

#include "libs/tidemark/quorl3/sound/SampleSetup.h"

#include <array>
#include <algorithm>
#include <cmath>

namespace zun::tidemark::sound {

namespace {

float Float32Unpack(uint32_t x)
{
    double mantissa = double(x & 0x1fffff);
    if ((x & 0x80000000U) != 0) {
        mantissa = -mantissa;
    }
    const auto exponent = int32_t((x >> 21) & 0x3ff);
    return float(std::ldexp(mantissa, exponent - 788));
}

} // namespace

bool Codebook::Decode(SampleSetup& reader, int64_t entriesLeft)
{
    reader.ReadBits(24); // sync pattern, not checked
    m_dimensions = int32_t(reader.ReadBits(16));
    m_entries = int32_t(reader.ReadBits(24));
    if (m_dimensions == 0 || m_entries == 0 || m_entries > MAX_ENTRIES || m_entries > entriesLeft ||
        reader.IsPastEnd()) {
        return false;
    }
    const bool ordered = reader.ReadBit() != 0;
    const bool sparse = !ordered && reader.ReadBit() != 0;
    // Unordered lengths take a bit (sparse) or five bits an entry: a book
    // whose bits are not there is refused before its tables are made, as
    // reading them would refuse it.
    if (!ordered && uint64_t(m_entries) * (sparse ? 1 : 5) > reader.BitsLeft()) {
        return false;
    }
    m_lengths.assign(size_t(m_entries), 0);
    if (ordered) {
        int32_t length = int32_t(reader.ReadBits(5)) + 1;
        int32_t assigned = 0;
        while (assigned < m_entries) {
            if (length > 32 || reader.IsPastEnd()) {
                return false;
            }
            const auto number = int32_t(reader.ReadBits(ILog(uint32_t(m_entries - assigned))));
            if (number > m_entries - assigned) {
                return false;
            }
            for (int32_t i = 0; i < number; ++i) {
                m_lengths[size_t(assigned++)] = uint8_t(length);
            }
            ++length;
        }
    } else {
        for (int32_t e = 0; e < m_entries; ++e) {
            if (!sparse || reader.ReadBit() != 0) {
                m_lengths[size_t(e)] = uint8_t(reader.ReadBits(5) + 1);
            }
        }
    }
    if (reader.IsPastEnd() || !BuildTree()) {
        return false;
    }
    BuildFastTable();

    m_lookupType = int32_t(reader.ReadBits(4));
    if (m_lookupType == 0) {
        return !reader.IsPastEnd();
    }
    if (m_lookupType > 2 || int64_t(m_entries) * m_dimensions > MAX_VECTOR_VALUES) {
        return false;
    }
    const float minimum = Float32Unpack(reader.ReadBits(32));
    const float delta = Float32Unpack(reader.ReadBits(32));
    const int32_t valueBits = int32_t(reader.ReadBits(4)) + 1;
    const bool sequence = reader.ReadBit() != 0;
    int64_t lookupValues = 0;
    if (m_lookupType == 1) {
        // The largest k with k^dimensions <= entries.
        auto fits = [this](int64_t k) {
            int64_t power = 1;
            for (int32_t d = 0; d < m_dimensions; ++d) {
                power *= k;
                if (power > m_entries) {
                    return false;
                }
            }
            return true;
        };
        lookupValues = int64_t(std::pow(double(m_entries), 1.0 / m_dimensions)) + 1;
        while (lookupValues > 0 && !fits(lookupValues)) {
            --lookupValues;
        }
        if (lookupValues == 0) {
            return false;
        }
    } else {
        lookupValues = int64_t(m_entries) * m_dimensions;
    }
    // The values must all be there (as reading them checks): a few bytes
    // must not size megabytes of them.
    if (uint64_t(lookupValues) * uint64_t(valueBits) > reader.BitsLeft()) {
        return false;
    }
    m_multiplicands.resize(size_t(lookupValues));
    for (uint32_t& m : m_multiplicands) {
        m = reader.ReadBits(valueBits);
        if (reader.IsPastEnd()) {
            return false;
        }
    }
    m_vectors.resize(size_t(int64_t(m_entries) * m_dimensions));
    for (int32_t e = 0; e < m_entries; ++e) {
        float last = 0.0F;
        int64_t divisor = 1;
        for (int32_t j = 0; j < m_dimensions; ++j) {
            int64_t index = 0;
            if (m_lookupType == 1) {
                index = (e / divisor) % lookupValues;
                divisor *= lookupValues;
                if (divisor > m_entries) {
                    divisor = int64_t(m_entries) + 1; // later indexes are 0; keeps the product small
                }
            } else {
                index = int64_t(e) * m_dimensions + j;
            }
            const auto mult = float(m_multiplicands[size_t(index)]);
            float value = 0.0F;
            if (sequence) {
                value = std::fmaf(mult, delta, last + minimum);
                last = value;
            } else {
                value = std::fmaf(mult, delta, minimum);
            }
            m_vectors[size_t(int64_t(e) * m_dimensions + j)] = value;
        }
    }
    return true;
}

bool Codebook::BuildTree()
{
    // Codewords as Vorbis I assigns them: each used entry takes the lowest
    // free codeword of its length. marker[l] is that codeword for length l.
    std::array<uint32_t, 33> marker{};
    m_tree.assign(8, 0);
    int32_t nextFree = 0;
    for (int32_t i = 0; i < m_entries; ++i) {
        const int32_t length = m_lengths[size_t(i)];
        if (length == 0) {
            continue;
        }
        uint32_t entry = marker[size_t(length)];
        if (length < 32 && (entry >> length) != 0) {
            return false; // over-full
        }
        const uint32_t codeword = entry;
        for (int32_t j = length; j > 0; --j) {
            if ((marker[size_t(j)] & 1U) != 0) {
                if (j == 1) {
                    ++marker[1];
                } else {
                    marker[size_t(j)] = marker[size_t(j - 1)] << 1;
                }
                break;
            }
            ++marker[size_t(j)];
        }
        for (int32_t j = length + 1; j < 33; ++j) {
            if ((marker[size_t(j)] >> 1) == entry) {
                entry = marker[size_t(j)];
                marker[size_t(j)] = marker[size_t(j - 1)] << 1;
            } else {
                break;
            }
        }

        int32_t node = 0;
        for (int32_t b = length - 1; b >= 0; --b) {
            if (m_tree[size_t(node)] < 0) {
                return false; // passes through a leaf
            }
            if (((codeword >> b) & 1U) != 0) {
                if (m_tree[size_t(node)] == 0) {
                    m_tree[size_t(node)] = nextFree;
                }
                node = m_tree[size_t(node)];
            } else {
                ++node;
            }
            if (node <= 0 || node > MAX_ENTRIES * 33) {
                return false;
            }
            while (size_t(node) >= m_tree.size()) {
                m_tree.resize(m_tree.size() * 2, 0);
            }
        }
        if (m_tree[size_t(node)] != 0) {
            return false; // the place is taken
        }
        m_tree[size_t(node)] = ~i;
        nextFree = std::max(nextFree, node + 1);
    }
    return true;
}

namespace {

// Fills the fast table below `node`, reached by the `depth` low bits `code`:
// a leaf owns every entry whose low `depth` bits are `code`. One visit per
// node down to `maxDepth` (FAST_BITS), where a walk per entry would take FAST_BITS steps
// for each of the 2^FAST_BITS entries.
void FillFastTable(const int32_t* tree, int32_t size, int32_t node, int32_t depth, int32_t maxDepth,
                   uint32_t code, std::vector<int32_t>& fast)
{
    if (node >= size) {
        return;
    }
    const int32_t t = tree[node];
    if (t < 0) {
        const int32_t hit = (~t) << 8 | depth;
        for (size_t bits = code; bits < fast.size(); bits += size_t(1) << depth) {
            fast[bits] = hit;
        }
        return;
    }
    if (depth == maxDepth) {
        return;
    }
    FillFastTable(tree, size, node + 1, depth + 1, maxDepth, code, fast);
    if (t != 0) {
        FillFastTable(tree, size, t, depth + 1, maxDepth, code | (1U << depth), fast);
    }
}

} // namespace

void Codebook::BuildFastTable()
{
    int32_t longest = 0;
    for (const uint8_t length : m_lengths) {
        longest = std::max<int32_t>(longest, length);
    }
    m_fastBits = std::min(longest, FAST_BITS);
    m_fast.assign(size_t(1) << m_fastBits, -1);
    FillFastTable(m_tree.data(), int32_t(m_tree.size()), 0, 0, m_fastBits, 0, m_fast);
}

int32_t Codebook::DecodeScalar(SampleSetup& reader) const
{
    if (reader.BitsLeft() >= uint64_t(m_fastBits)) {
        const int32_t hit = m_fast[reader.PeekBits(m_fastBits)];
        if (hit >= 0) {
            reader.SkipBits(hit & 0xFF);
            return hit >> 8;
        }
    }
    const int32_t* tree = m_tree.data();
    const auto size = int32_t(m_tree.size());
    int32_t node = 0;
    for (int32_t depth = 0; depth <= 32; ++depth) {
        const int32_t t = tree[node];
        if (t < 0) {
            return ~t;
        }
        if (reader.ReadBit() != 0) {
            if (t == 0) {
                return INVALID; // no codeword there
            }
            node = t;
        } else {
            ++node;
        }
        if (reader.IsPastEnd() || node >= size) {
            return INVALID;
        }
    }
    return INVALID;
}

} // namespace zun::tidemark::sound
