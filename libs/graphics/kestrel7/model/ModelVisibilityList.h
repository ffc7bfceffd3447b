#pragma once
// Which source models of a (combined) model are hidden: entries sorted by
// model id. A draw part or particle source whose model id is listed with
// `hidden` set is skipped by the renderers and passed on as disabled.

#include "libs/vmk/Containers.h"

#include <algorithm>
#include <cstdint>

namespace zun::graphics {

class ModelVisibilityList {
public:
    struct Entry {
        int32_t modelID = 0;
        uint8_t hidden = 0;
        // Which tint-pass stages draw the model (bit 0: first, bit 1: second).
        uint8_t stageMask = 0;
    };

    // Sets the entry of `modelID`, keeping the list sorted.
    void Set(int32_t modelID, bool hidden, uint8_t stageMask = 0)
    {
        const auto found = LowerBound(modelID);
        if (found != m_entries.end() && found->modelID == modelID) {
            found->hidden = hidden ? 1 : 0;
            found->stageMask = stageMask;
        } else {
            m_entries.insert(found, Entry{modelID, static_cast<uint8_t>(hidden ? 1 : 0), stageMask});
        }
    }

    // The entry of `modelID`, or null.
    const Entry* Find(int32_t modelID) const
    {
        const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), modelID,
                                            [](const Entry& entry, int32_t id) { return entry.modelID < id; });
        return found != m_entries.end() && found->modelID == modelID ? &*found : nullptr;
    }

    bool IsHidden(int32_t modelID) const
    {
        const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), modelID,
                                            [](const Entry& entry, int32_t id) { return entry.modelID < id; });
        return found != m_entries.end() && found->modelID == modelID && found->hidden != 0;
    }

    const vmk::vector<Entry>& GetEntries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

private:
    vmk::vector<Entry>::iterator LowerBound(int32_t modelID)
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), modelID,
                                [](const Entry& entry, int32_t id) { return entry.modelID < id; });
    }

    vmk::vector<Entry> m_entries;
};

} // namespace zun::graphics
