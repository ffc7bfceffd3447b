#pragma once
// A non-owning, bounds-checked view of elements held elsewhere.

#include "libs/vmk/Array.h"

namespace vmk {

template <class T>
class WrapArray {
public:
    WrapArray() = default;
    WrapArray(T* pData, uint64_t size) : m_pData(pData), m_Size(size) {}
    template <class Container>
    explicit WrapArray(Container& container) : m_pData(container.data()), m_Size(container.size())
    {
    }

    template <std::integral Index>
    T& operator[](Index index) const
    {
        detail::CheckData(m_pData);
        detail::CheckIndex(index, m_Size);
        return m_pData[index];
    }

    uint64_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T* data() const { return m_pData; }
    T* begin() const { return m_pData; }
    T* end() const { return m_pData + m_Size; }

private:
    T* m_pData = nullptr;
    uint64_t m_Size = 0;
};

} // namespace vmk
