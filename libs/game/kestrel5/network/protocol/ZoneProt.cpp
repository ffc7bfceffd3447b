#include "libs/game/kestrel5/network/protocol/ZoneProt.h"

#include "libs/vmk/Assert.h"

namespace zun::game {

ZoneProt::ZoneProt(int32_t pType, int32_t size) : m_opcode(pType), m_size(size)
{
    ZUN_ASSERT_MSG(pType == (int)m_typeLookup.size(), "ZoneProt creation error");
    m_typeLookup.push_back(this);
}

} // namespace zun::game
