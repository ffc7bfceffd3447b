#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"

#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"
#include "libs/vmk/Assert.h"

#include <utility>

namespace zun::tidemark {

ClientMessage ClientMessage::Create(int32_t kind, IsaacRandom* pCipher)
{
    ZUN_ASSERT(kind >= 0 && kind < CLIENT_MESSAGE_KIND_COUNT);
    ZUN_ASSERT(pCipher != nullptr);
    ClientMessage message(kind, CLIENT_MESSAGE_SIZES[kind], pCipher);
    PacketPool::Acquire(message.p, message.m_protocolSize);
    message.p.PutByte(static_cast<uint8_t>(static_cast<uint32_t>(kind) + pCipher->NextInt()));
    return message;
}

ClientMessage::ClientMessage(ClientMessage&& other) noexcept
    : p(std::move(other.p))
    , m_kind(other.m_kind)
    , m_protocolSize(other.m_protocolSize)
    , m_pCipher(other.m_pCipher)
{
}

ClientMessage& ClientMessage::operator=(ClientMessage&& other) noexcept
{
    if (this != &other) {
        ReleaseBuffer();
        p = std::move(other.p);
        m_kind = other.m_kind;
        m_protocolSize = other.m_protocolSize;
        m_pCipher = other.m_pCipher;
    }
    return *this;
}

ClientMessage::~ClientMessage()
{
    ReleaseBuffer();
}

void ClientMessage::ReleaseBuffer()
{
    // A moved-from message holds no buffer and may die on any thread (inside
    // the connection's queues, say); only a real buffer goes to the pool.
    if (p.GetSize() != 0) {
        PacketPool::Release(p);
    }
    p.EndBitAccess();
    // What the pool did not take (or the empty packet it handed back).
    p.Resize(0);
}

} // namespace zun::tidemark
