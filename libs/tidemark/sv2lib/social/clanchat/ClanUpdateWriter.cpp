#include "libs/tidemark/sv2lib/social/clanchat/ClanUpdateWriter.h"

namespace zun::tidemark {

void ClanUpdateWriter::Reserve(uint64_t bytes)
{
    const uint64_t need = m_packet.GetPos() + bytes;
    if (need <= m_packet.GetSize()) {
        return;
    }
    uint64_t size = m_packet.GetSize() < 64 ? 64 : m_packet.GetSize();
    while (size < need) {
        size *= 2;
    }
    m_packet.ResizeKeepingBytes(size);
}

void ClanUpdateWriter::Byte(uint32_t value)
{
    Reserve(1);
    m_packet.PutUInt8(uint8_t(value));
}

void ClanUpdateWriter::Short(uint32_t value)
{
    Reserve(2);
    m_packet.PutUInt16(uint16_t(value));
}

void ClanUpdateWriter::Int(int32_t value)
{
    Reserve(4);
    m_packet.PutInt32(value);
}

void ClanUpdateWriter::Long(int64_t value)
{
    Reserve(8);
    m_packet.PutInt64(value);
}

void ClanUpdateWriter::Text(std::string_view text)
{
    // The code-page form is never longer than the UTF-8 text.
    Reserve(uint64_t(text.size()) + 1);
    m_packet.PutString(text);
}

void ClanUpdateWriter::OptionalUserHash(int64_t hash, bool useUserHashes)
{
    if (useUserHashes && CanCarryUserHash(hash)) {
        Long(hash);
    } else {
        Byte(0xFF);
    }
}

} // namespace zun::tidemark
