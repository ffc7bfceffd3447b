#pragma once
// Writes the fields of clan update bodies in the forms the decoders read:
// big-endian numbers, NUL-terminated code-page texts and the optional user
// hash. The packet grows as it is written (the written bytes are
// [0, position)), so a caller starts from an empty packet.

#include "libs/bytepacking/Packet.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class ClanUpdateWriter {
public:
    explicit ClanUpdateWriter(zun::Packet& packet) : m_packet(packet) {}

    void Byte(uint32_t value);
    void Short(uint32_t value);
    void Int(int32_t value);
    void Long(int64_t value);
    void Text(std::string_view text);
    // Eight bytes when hashes are in use and there is a hash, else the
    // single byte 0xFF. A hash whose first byte is 0xFF would read back as
    // absent and put the rest of the body out of step, so it is written
    // absent too (-1 is such a hash).
    void OptionalUserHash(int64_t hash, bool useUserHashes);

    static bool CanCarryUserHash(int64_t hash) { return (uint64_t(hash) >> 56) != 0xFF; }

private:
    void Reserve(uint64_t bytes);

    zun::Packet& m_packet;
};

} // namespace zun::tidemark
