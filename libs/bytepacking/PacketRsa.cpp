// The RSA block of a packet, apart from the rest so that only its users link
// the big-number library.

#include "libs/bytepacking/Packet.h"
#include "libs/math/BigInteger.h"

namespace zun {

template <PacketReads READS>
bool PacketT<READS>::Rsa(const BigInteger& rsae, const BigInteger& rsan, bool zeroByte)
{
    ZUN_ASSERT(rsan.GetByteSize() > (int)m_pos);
    BigInteger message;
    message.SetFromBytes(m_data.data(), m_pos);
    BigInteger cipher;
    if (!BigInteger::TryPowMod(message, rsae, rsan, cipher)) {
        return false;
    }

    // c < n, so it never needs more bytes than the modulus.
    uint8_t buffer[1024];
    vmk::vector<uint8_t> heapBuffer;
    uint8_t* pBytes = buffer;
    const size_t capacity = static_cast<size_t>(rsan.GetByteSize());
    if (capacity > sizeof(buffer)) {
        heapBuffer.resize(capacity);
        pBytes = heapBuffer.data();
    }
    const size_t length = cipher.ToBytes(pBytes, capacity);

    m_pos = 0;
    if (zeroByte) {
        Put<uint16_t>(static_cast<uint16_t>(length + 1));
        Put<uint8_t>(0);
    } else {
        Put<uint16_t>(static_cast<uint16_t>(length));
    }
    PutBytes(pBytes, length);
    return true;
}

template bool PacketT<PacketReads::Fatal>::Rsa(const BigInteger&, const BigInteger&, bool);
template bool PacketT<PacketReads::Checked>::Rsa(const BigInteger&, const BigInteger&, bool);

} // namespace zun
