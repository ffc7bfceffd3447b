#pragma once
// The pick list of the last scene draw: the typecodes of the entities drawn
// under the pointer, in draw order (back to front). The world view resets it
// with the pointer before each draw; the model drawer adds to it. Entries
// past MAX_ENTRIES are dropped (a crowded tile cannot grow it without
// bound), and an entity drawn twice is listed once.

#include <cstdint>

namespace zun::tidemark {

class MousePick {
public:
    static constexpr int32_t MAX_ENTRIES = 512;

    // A new draw with the pointer at (x, y); picking only while enabled.
    void Reset(int32_t x, int32_t y, bool enabled);
    bool IsEnabled() const { return m_enabled; }
    int32_t GetMouseX() const { return m_mouseX; }
    int32_t GetMouseY() const { return m_mouseY; }
    // Whether the list was made for the pointer at (x, y).
    bool IsAt(int32_t x, int32_t y) const { return m_enabled && x == m_mouseX && y == m_mouseY; }

    // False when the list is full, picking is off, or the code is listed.
    bool Add(uint64_t typecode);

    int32_t GetCount() const { return m_count; }
    // Entry `index` (0..count - 1; 0 outside).
    uint64_t GetTypecode(int32_t index) const;
    int32_t GetX(int32_t index) const;
    int32_t GetZ(int32_t index) const;
    int32_t GetKind(int32_t index) const;
    int32_t GetId(int32_t index) const;

private:
    uint64_t m_typecodes[MAX_ENTRIES] = {};
    int32_t m_count = 0;
    int32_t m_mouseX = -1;
    int32_t m_mouseY = -1;
    bool m_enabled = false;
};

} // namespace zun::tidemark
