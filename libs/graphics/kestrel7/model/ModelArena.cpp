#include "libs/graphics/kestrel7/model/ModelArena.h"

#include "libs/heap/HeapAllocate.h"

namespace zun::graphics {

ModelArena::ModelArena(uint64_t capacity)
    : m_capacity(RoundUp(capacity))
{
    if (m_capacity != 0) {
        m_pData = static_cast<uint8_t*>(HeapAllocateAligned(m_capacity, ALIGNMENT));
    }
}

ModelArena::~ModelArena()
{
    if (m_pData != nullptr) {
        HeapFreeAligned(m_pData);
    }
}

} // namespace zun::graphics
