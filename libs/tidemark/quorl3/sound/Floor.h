#pragma once
// A floor (type 1) of the shared setup: partitions of X positions whose Y
// values each packet decodes, and the piecewise-linear curve they draw over
// the spectrum. Part of SampleSetup; its work arrays are reused by every
// packet.

#include <array>
#include <cstdint>
#include <vector>

namespace zun::tidemark::sound {

class Codebook;
class SampleSetup;

class Floor {
public:
    static constexpr int32_t MAX_X = 65;

    enum class Result { UNUSED, USED, DROPPED };

    // Reads the floor header; false when malformed (a type other than 1, a
    // book out of range, an X repeated).
    bool Decode(SampleSetup& reader, int32_t bookCount);
    // Decodes this packet's Y values: UNUSED when the floor is off or the
    // packet ends, DROPPED when a codeword leads nowhere.
    Result DecodePacket(SampleSetup& reader, const std::vector<Codebook>& books);
    // Multiplies the curve into vector[0..n).
    void ApplyCurve(float* vector, int32_t n);

    struct Class {
        int32_t m_dimensions = 0;
        int32_t m_subclassBits = 0;
        int32_t m_masterBook = -1;
        std::array<int32_t, 8> m_subclassBooks{};
    };
    std::vector<int32_t> m_partitionClass;
    std::vector<Class> m_classes;
    int32_t m_multiplier = 1;
    std::vector<int32_t> m_x;

private:
    int32_t Range() const;

    std::vector<int32_t> m_y;
    std::vector<uint8_t> m_flags;
    // Precomputed from X: neighbours and the increasing order.
    std::vector<int32_t> m_low;
    std::vector<int32_t> m_high;
    std::vector<int32_t> m_order;
};

} // namespace zun::tidemark::sound
