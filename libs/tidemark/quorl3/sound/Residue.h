#pragma once
// A residue of the shared setup: partitioned, classified vectors that each
// packet adds into its spectrum. Type 0 interleaves each vector across the
// partition; every other type writes it in sequence. Part of SampleSetup.

#include <cstdint>
#include <vector>

namespace zun::tidemark::sound {

class Codebook;
class SampleSetup;

class Residue {
public:
    enum class Result { DONE, DROPPED };

    // Reads the residue header; false when a book is out of range or is not
    // a vector book.
    bool Decode(SampleSetup& reader, const std::vector<Codebook>& books, int32_t longHalf);
    // Clears vector[0..n) and, unless told not to, decodes into it (the range
    // clamped to n). A packet that ends leaves the rest 0.
    Result DecodePacket(SampleSetup& reader, const std::vector<Codebook>& books, float* vector, int32_t n,
                        bool doNotDecode);

    int32_t m_type = 0;
    int32_t m_begin = 0;
    int32_t m_end = 0;
    int32_t m_partitionSize = 1;
    int32_t m_classifications = 1;
    int32_t m_classbook = 0;
    // Book for class c and pass p at c x 8 + p; -1 none.
    std::vector<int32_t> m_books;

private:
    std::vector<int32_t> m_classes;
};

} // namespace zun::tidemark::sound
