#include "libs/game/kestrel5/network/protocol/SparseProt.h"

#include "libs/vmk/Assert.h"

namespace zun::game {

void SparseProtLookup::Set(int32_t opcode, const SparseProt* pDefinition)
{
    int32_t& head = m_buckets[GetBucket(opcode)];
    for (int32_t index = head; index != -1; index = m_nodes[index].m_next) {
        if (m_nodes[index].m_key == opcode) {
            m_nodes[index].m_pValue = pDefinition;
            return;
        }
    }
    // The family is fixed at twelve definitions in our own tables.
    ZUN_ASSERT(m_count < NODES);
    Node& node = m_nodes[m_count];
    node.m_key = opcode;
    node.m_pValue = pDefinition;
    node.m_next = head;
    head = m_count;
    ++m_count;
}

const SparseProt* SparseProtLookup::Find(int32_t opcode) const
{
    for (int32_t index = m_buckets[GetBucket(opcode)]; index != -1; index = m_nodes[index].m_next) {
        if (m_nodes[index].m_key == opcode) {
            return m_nodes[index].m_pValue;
        }
    }
    return nullptr;
}

SparseProt::SparseProt(int32_t pType, int32_t size) : m_opcode(pType), m_size(size)
{
    m_typeLookup.Set(pType, this);
}

} // namespace zun::game
