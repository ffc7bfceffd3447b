#include "libs/tidemark/quorl3/sound/Residue.h"

#include "libs/tidemark/quorl3/sound/Codebook.h"
#include "libs/tidemark/quorl3/sound/SampleSetup.h"

#include <algorithm>
#include <cstring>

namespace zun::tidemark::sound {

bool Residue::Decode(SampleSetup& reader, const std::vector<Codebook>& books, int32_t longHalf)
{
    m_type = int32_t(reader.ReadBits(16));
    m_begin = int32_t(reader.ReadBits(24));
    m_end = int32_t(reader.ReadBits(24));
    m_partitionSize = int32_t(reader.ReadBits(24)) + 1;
    m_classifications = int32_t(reader.ReadBits(6)) + 1;
    m_classbook = int32_t(reader.ReadBits(8));
    if (size_t(m_classbook) >= books.size()) {
        return false;
    }
    std::vector<uint32_t> cascade(static_cast<size_t>(m_classifications));
    for (uint32_t& c : cascade) {
        c = reader.ReadBits(3);
        if (reader.ReadBit() != 0) {
            c |= reader.ReadBits(5) << 3;
        }
    }
    m_books.assign(size_t(m_classifications) * 8, -1);
    for (size_t c = 0; c < cascade.size(); ++c) {
        for (size_t p = 0; p < 8; ++p) {
            if ((cascade[c] & (1U << p)) != 0) {
                const auto book = int32_t(reader.ReadBits(8));
                // Partitions read vectors: the book must have them.
                if (size_t(book) >= books.size() || !books[size_t(book)].HasVectors()) {
                    return false;
                }
                m_books[c * 8 + p] = book;
            }
        }
    }
    // Partitions within the longest half block, plus one classword's overhang.
    m_classes.assign(size_t(longHalf / m_partitionSize) + size_t(books[size_t(m_classbook)].m_dimensions) + 1, 0);
    return !reader.IsPastEnd();
}

Residue::Result Residue::DecodePacket(SampleSetup& reader, const std::vector<Codebook>& books, float* vector,
                                      int32_t n, bool doNotDecode)
{
    std::memset(vector, 0, sizeof(float) * size_t(n));
    if (doNotDecode) {
        return Result::DONE;
    }
    // As the reference decoder does, the range stays within the half block.
    const int32_t begin = std::min(m_begin, n);
    const int32_t end = std::min(m_end, n);
    const int32_t partitions = end > begin ? (end - begin) / m_partitionSize : 0;
    const Codebook& classbook = books[size_t(m_classbook)];
    const int32_t classDims = classbook.m_dimensions;
    for (int32_t pass = 0; pass < 8; ++pass) {
        int32_t p = 0;
        while (p < partitions) {
            if (pass == 0) {
                int32_t val = classbook.DecodeScalar(reader);
                if (val == Codebook::INVALID) {
                    return reader.IsPastEnd() ? Result::DONE : Result::DROPPED;
                }
                for (int32_t j = classDims - 1; j >= 0; --j) {
                    if (p + j < partitions) {
                        m_classes[size_t(p + j)] = val % m_classifications;
                    }
                    val /= m_classifications;
                }
            }
            for (int32_t j = 0; j < classDims && p < partitions; ++j, ++p) {
                const int32_t bookIndex = m_books[size_t(m_classes[size_t(p)]) * 8 + size_t(pass)];
                if (bookIndex < 0) {
                    continue;
                }
                const Codebook& book = books[size_t(bookIndex)];
                const int32_t dims = book.m_dimensions;
                const int32_t offset = begin + p * m_partitionSize;
                if (m_type == 0) {
                    const int32_t step = m_partitionSize / dims;
                    for (int32_t k = 0; k < step; ++k) {
                        const int32_t entry = book.DecodeScalar(reader);
                        if (entry == Codebook::INVALID) {
                            return reader.IsPastEnd() ? Result::DONE : Result::DROPPED;
                        }
                        const float* values = book.GetVector(entry);
                        for (int32_t l = 0; l < dims; ++l) {
                            vector[offset + k + l * step] += values[l];
                        }
                    }
                } else {
                    int32_t k = 0;
                    while (k < m_partitionSize) {
                        const int32_t entry = book.DecodeScalar(reader);
                        if (entry == Codebook::INVALID) {
                            return reader.IsPastEnd() ? Result::DONE : Result::DROPPED;
                        }
                        const float* values = book.GetVector(entry);
                        for (int32_t l = 0; l < dims && k < m_partitionSize; ++l, ++k) {
                            vector[offset + k] += values[l];
                        }
                    }
                }
            }
        }
    }
    return Result::DONE;
}

} // namespace zun::tidemark::sound
