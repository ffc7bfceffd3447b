#pragma once
// GPU query objects (occlusion: any samples passed), one GL query per
// index. Made only when the device has occlusion queries (OpenGL ES 3);
// the forced ES 2 profile has none, so Create answers false and callers
// draw without them.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

class Query {
public:
    // GL_ANY_SAMPLES_PASSED and its conservative form.
    static constexpr uint32_t TYPE_ANY_SAMPLES_PASSED = 0x8C2F;
    static constexpr uint32_t TYPE_ANY_SAMPLES_PASSED_CONSERVATIVE = 0x8D6A;

    Query() = default;
    ~Query() { Destroy(); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // `count` queries of the GL type on the render thread; false without
    // the device's queries.
    bool Create(uint32_t type, uint32_t count = 1);
    void Destroy();
    // Render thread; the index must be below the count.
    void Begin(uint32_t index);
    void End(uint32_t index);
    // Whether the result is there, and the result (samples passed or not).
    bool IsResultAvailable(uint32_t index) const;
    uint32_t GetResult(uint32_t index) const;
    bool IsCreated() const { return !m_names.empty(); }

private:
    uint32_t m_type = 0;
    vmk::vector<uint32_t> m_names;
};

} // namespace zun
