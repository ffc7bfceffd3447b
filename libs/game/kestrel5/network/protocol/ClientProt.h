#pragma once
// One definition of the engine's client-to-server message protocol: an opcode
// and its payload size (0 or more: fixed; VAR_BYTE: one length byte first;
// VAR_SHORT: two). The definitions are static objects built at load, in
// opcode order, by ProtocolTables.cpp, each recording itself in the family's
// lookup. The game session never reads them: it speaks its own protocol
// (zun::tidemark::ServerProt and the client message size table).

#include <boost/container/small_vector.hpp>

#include <cstdint>

namespace zun::game {

class ClientProt {
public:
    static constexpr int32_t COUNT = 126;
    static constexpr int32_t VAR_BYTE = -1;
    static constexpr int32_t VAR_SHORT = -2;

    // Opcode order: entry i holds the definition of opcode i. Room for the
    // whole family inline, so building the tables takes no heap memory.
    using Lookup = boost::container::small_vector<const ClientProt*, COUNT>;

    // `pType` must be the next opcode of the family (the lookup's size).
    ClientProt(int32_t pType, int32_t size);
    ClientProt(const ClientProt&) = delete;
    ClientProt& operator=(const ClientProt&) = delete;

    int32_t GetOpcode() const { return m_opcode; }
    int32_t GetSize() const { return m_size; }

    static Lookup m_typeLookup;

private:
    int32_t m_opcode;
    int32_t m_size;
};

} // namespace zun::game
