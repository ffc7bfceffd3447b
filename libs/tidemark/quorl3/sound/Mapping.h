#pragma once
// A mapping of the shared setup: which floor and residue each submap uses
// (one channel, so coupling is read and not used). Part of SampleSetup.

#include <cstdint>
#include <vector>

namespace zun::tidemark::sound {

class SampleSetup;

class Mapping {
public:
    // False when a floor or residue number, or the multiplex value, is out of
    // range.
    bool Decode(SampleSetup& reader, int32_t floorCount, int32_t residueCount);

    int32_t m_submaps = 1;
    int32_t m_couplingSteps = 0;
    int32_t m_multiplex = 0;
    std::vector<int32_t> m_floors;
    std::vector<int32_t> m_residues;
};

} // namespace zun::tidemark::sound
