#pragma once
// The shared material settings table: records indexed by material id, and
// one default record. Owned by the renderer set; the texture manager and
// the atlases only read it.
//
// Lookup rule: the default record, unless the id is not -1, is below the
// record count, and the record at that index is valid.

#include "libs/graphics/kestrel7/materials/textures/MaterialSettings.h"

#include <cstdint>

namespace zun::graphics {

struct MaterialSettingsTable {
    const MaterialSettings* m_pRecords = nullptr;
    uint32_t m_count = 0;
    MaterialSettings m_default;

    bool IsEmpty() const { return m_pRecords == nullptr || m_count == 0; }

    const MaterialSettings& Lookup(int32_t materialId) const
    {
        if (materialId != -1 && m_pRecords != nullptr && materialId >= 0 && uint32_t(materialId) < m_count &&
            m_pRecords[materialId].IsValid()) {
            return m_pRecords[materialId];
        }
        return m_default;
    }
};

} // namespace zun::graphics
