#pragma once
// One definition of the engine's zone-update protocol: opcode, payload size
// (as in ClientProt) and a handler slot that nothing sets. Static objects
// built at load in opcode order (ProtocolTables.cpp).

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <functional>

namespace zun::game {

class ZoneProt {
public:
    static constexpr int32_t COUNT = 15;

    using Lookup = boost::container::small_vector<const ZoneProt*, COUNT>;
    using Handler = std::function<void()>;

    // `pType` must be the next opcode of the family (the lookup's size).
    ZoneProt(int32_t pType, int32_t size);
    ZoneProt(const ZoneProt&) = delete;
    ZoneProt& operator=(const ZoneProt&) = delete;

    int32_t GetOpcode() const { return m_opcode; }
    int32_t GetSize() const { return m_size; }
    bool HasHandler() const { return static_cast<bool>(m_handler); }

    static Lookup m_typeLookup;

private:
    int32_t m_opcode;
    int32_t m_size;
    Handler m_handler;
};

} // namespace zun::game
