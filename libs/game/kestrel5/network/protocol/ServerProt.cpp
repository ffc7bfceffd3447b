#include "libs/game/kestrel5/network/protocol/ServerProt.h"

#include "libs/vmk/Assert.h"

namespace zun::game {

ServerProt::ServerProt(int32_t pType, int32_t size) : m_opcode(pType), m_size(size)
{
    ZUN_ASSERT_MSG(pType == (int)m_typeLookup.size(), "ServerProt creation error");
    m_typeLookup.push_back(this);
}

} // namespace zun::game
