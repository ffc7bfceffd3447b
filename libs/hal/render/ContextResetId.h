#pragma once
// A copy of the render-thread context's reset generation. The context adds 1
// each time it creates its device objects; a resource whose copy differs
// from the context's value was made for GL objects that no longer exist and
// must be created again.

#include <cstdint>

namespace zun {

class ContextResetId {
public:
    // The generation before any context exists.
    static constexpr uint64_t NO_CONTEXT = 2;

    ContextResetId() : m_value(ReadCurrent()) {}

    void Update() { m_value = ReadCurrent(); }
    uint64_t GetValue() const { return m_value; }
    // True when a device and its render-thread context exist and this copy
    // equals the context's current generation.
    bool IsContextResetIdValid() const;

private:
    static uint64_t ReadCurrent();

    uint64_t m_value;
};

} // namespace zun
