#pragma once
// A labelled id of the engine's protocol module; the four labels (ids 0 to 3)
// are static objects with empty texts that nothing reads.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::game {

class ProtLabel {
public:
    static constexpr int32_t COUNT = 4;

    explicit ProtLabel(int32_t id) : m_id(id) {}
    ProtLabel(const ProtLabel&) = delete;
    ProtLabel& operator=(const ProtLabel&) = delete;

    int32_t GetId() const { return m_id; }
    const vmk::string& GetText() const { return m_text; }

private:
    int32_t m_id;
    vmk::string m_text;
};

} // namespace zun::game
