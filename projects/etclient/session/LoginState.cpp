#include "projects/etclient/session/LoginState.h"

#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"

#include <cstring>

namespace zun::tidemark {

namespace {

void WipeText(vmk::string& text)
{
    explicit_bzero(text.data(), text.size());
    text.clear();
}

} // namespace

LoginMessage::~LoginMessage()
{
    const uint64_t size = p.GetSize();
    if (size == uint64_t(PacketPool::SIZES[0]) || size == uint64_t(PacketPool::SIZES[1])) {
        PacketPool::Release(p);
    }
}

LoginState::~LoginState()
{
    explicit_bzero(m_seedWords, sizeof m_seedWords);
    explicit_bzero(&m_serverSeed, sizeof m_serverSeed);
    for (vmk::string& text : m_tokenTexts) {
        WipeText(text);
    }
    WipeText(m_accountName);
}

} // namespace zun::tidemark
