#include "libs/graphics/kestrel7/effects/skybox/SkyBoxCache.h"

#include "libs/graphics/kestrel7/effects/skybox/SkyBox.h"

#include <chrono>

namespace zun::graphics {

namespace {

uint64_t SkyCacheMilliseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

vmk::shared_ptr<SkyBox> SkyBoxCache::Get(int32_t key)
{
    const uint64_t now = SkyCacheMilliseconds();
    for (Entry& entry : m_entries) {
        if (entry.key == key) {
            entry.lastUseMs = now;
            return entry.skyBox;
        }
    }
    m_entries.push_back(Entry{key, SkyBox::Create(), now});
    return m_entries.back().skyBox;
}

} // namespace zun::graphics
