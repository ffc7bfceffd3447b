#include "libs/tidemark/quorl3/graphics/MousePick.h"

#include "libs/tidemark/quorl3/graphics/TypeCode.h"

namespace zun::tidemark {

void MousePick::Reset(int32_t x, int32_t y, bool enabled)
{
    m_mouseX = x;
    m_mouseY = y;
    m_enabled = enabled;
    m_count = 0;
}

bool MousePick::Add(uint64_t typecode)
{
    if (!m_enabled || m_count >= MAX_ENTRIES) {
        return false;
    }
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_typecodes[i] == typecode) {
            return false;
        }
    }
    m_typecodes[m_count++] = typecode;
    return true;
}

uint64_t MousePick::GetTypecode(int32_t index) const
{
    return index >= 0 && index < m_count ? m_typecodes[index] : 0;
}

int32_t MousePick::GetX(int32_t index) const
{
    return TypeCode::GetX(GetTypecode(index));
}

int32_t MousePick::GetZ(int32_t index) const
{
    return TypeCode::GetZ(GetTypecode(index));
}

int32_t MousePick::GetKind(int32_t index) const
{
    return TypeCode::GetKind(GetTypecode(index));
}

int32_t MousePick::GetId(int32_t index) const
{
    return TypeCode::GetId(GetTypecode(index));
}

} // namespace zun::tidemark
