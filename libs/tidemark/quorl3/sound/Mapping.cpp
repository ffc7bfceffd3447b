#include "libs/tidemark/quorl3/sound/Mapping.h"

#include "libs/tidemark/quorl3/sound/SampleSetup.h"

#include <cstddef>

namespace zun::tidemark::sound {

bool Mapping::Decode(SampleSetup& reader, int32_t floorCount, int32_t residueCount)
{
    reader.ReadBits(16); // type, not used
    m_submaps = reader.ReadBit() != 0 ? int32_t(reader.ReadBits(4)) + 1 : 1;
    // With one channel the magnitude and angle fields have no bits.
    m_couplingSteps = reader.ReadBit() != 0 ? int32_t(reader.ReadBits(8)) + 1 : 0;
    reader.ReadBits(2); // reserved
    m_multiplex = m_submaps > 1 ? int32_t(reader.ReadBits(4)) : 0;
    if (m_multiplex >= m_submaps) {
        return false;
    }
    m_floors.resize(size_t(m_submaps));
    m_residues.resize(size_t(m_submaps));
    for (int32_t s = 0; s < m_submaps; ++s) {
        reader.ReadBits(8); // time transform, not used
        m_floors[size_t(s)] = int32_t(reader.ReadBits(8));
        m_residues[size_t(s)] = int32_t(reader.ReadBits(8));
        if (m_floors[size_t(s)] >= floorCount || m_residues[size_t(s)] >= residueCount) {
            return false;
        }
    }
    return !reader.IsPastEnd();
}

} // namespace zun::tidemark::sound
