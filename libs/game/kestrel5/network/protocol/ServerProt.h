#pragma once
// One definition of the engine's server-to-client message protocol: opcode,
// payload size (as in ClientProt), a handler slot and four numbers. Static
// objects built at load in opcode order (ProtocolTables.cpp); no handler is
// ever set and nothing reads the numbers. Not the game session's ServerProt
// (zun::tidemark::ServerProt), which frames the session's own messages.

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <functional>

namespace zun::game {

class ServerProt {
public:
    static constexpr int32_t COUNT = 195;

    using Lookup = boost::container::small_vector<const ServerProt*, COUNT>;
    using Handler = std::function<void()>;

    // `pType` must be the next opcode of the family (the lookup's size).
    ServerProt(int32_t pType, int32_t size);
    ServerProt(const ServerProt&) = delete;
    ServerProt& operator=(const ServerProt&) = delete;

    int32_t GetOpcode() const { return m_opcode; }
    int32_t GetSize() const { return m_size; }
    bool HasHandler() const { return static_cast<bool>(m_handler); }
    // Whether the four numbers are all still zero.
    bool AreNumbersZero() const
    {
        return m_reservedInt0 == 0 && m_reservedValue0 == 0 && m_reservedValue1 == 0 && m_reservedInt1 == 0;
    }

    static Lookup m_typeLookup;

private:
    int32_t m_opcode;
    int32_t m_size;
    Handler m_handler;
    int32_t m_reservedInt0 = 0;
    int64_t m_reservedValue0 = 0;
    int64_t m_reservedValue1 = 0;
    int32_t m_reservedInt1 = 0;
};

} // namespace zun::game
