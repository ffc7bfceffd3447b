#pragma once
// Sky boxes by a small integer key, made on first request and kept; each
// request stamps the entry with the steady clock's milliseconds so that the
// owner can drop entries unused for long. Drawing thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <vector>

namespace zun::graphics {

class SkyBox;

class SkyBoxCache {
public:
    struct Entry {
        int32_t key = 0;
        vmk::shared_ptr<SkyBox> skyBox;
        uint64_t lastUseMs = 0;
    };

    // The sky box of the key, created when there is none.
    vmk::shared_ptr<SkyBox> Get(int32_t key);
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

} // namespace zun::graphics
