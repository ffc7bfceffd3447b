#pragma once
// A running total over the last CAPACITY values: the touch controller keeps
// the last few move deltas of a drag to give the fling speed at the release.

#include <cstddef>
#include <cstdint>

namespace zun::tidemark {

template <size_t CAPACITY>
class RollingSum {
public:
    static_assert(CAPACITY > 0);

    // Adds to the total while the ring has room; once full, the value
    // replaces the oldest one.
    void Add(int64_t value)
    {
        if (m_count < static_cast<int32_t>(CAPACITY)) {
            ++m_count;
            m_total += value;
        } else {
            m_total += value - m_buffer[m_nextIndex];
        }
        m_buffer[m_nextIndex] = value;
        m_nextIndex = (m_nextIndex + 1) % static_cast<int32_t>(CAPACITY);
    }

    // Forgets every value (the buffer's old contents are never read again:
    // the count says how many are live).
    void Clear()
    {
        m_count = 0;
        m_total = 0;
        m_nextIndex = 0;
    }

    static constexpr size_t GetCapacity() { return CAPACITY; }
    int64_t GetTotal() const { return m_total; }
    int32_t GetCount() const { return m_count; }

private:
    int64_t m_buffer[CAPACITY] = {};
    int32_t m_nextIndex = 0;
    int64_t m_total = 0;
    int32_t m_count = 0;
};

} // namespace zun::tidemark
