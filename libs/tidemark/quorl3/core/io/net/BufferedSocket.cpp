#include "libs/tidemark/quorl3/core/io/net/BufferedSocket.h"

#include "libs/hal/network/AddressInfo.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zun::tidemark {

namespace {

void SetError(int* pError, int value)
{
    if (pError != nullptr) {
        *pError = value;
    }
}

} // namespace

BufferedSocket::BufferedSocket(int32_t windowSize) : m_windowSize(windowSize)
{
    ZUN_ASSERT(windowSize > 0);
}

bool BufferedSocket::AllocateBuffer()
{
    m_receiveBuffer.Resize(static_cast<uint64_t>(m_windowSize), vmk::Array<uint8_t>::UNINITIALISED);
    return true;
}

bool BufferedSocket::Connect(const char* address, int* pError)
{
    AddressInfo list(address);
    if (list.IsEmpty()) {
        SetError(pError, RESOLVE_ERROR);
        return false;
    }
    // Not while open: the reader may still be using the window.
    if (!IsOpen()) {
        m_readPos = 0;
        m_windowEnd = 0;
        if (m_receiveBuffer.empty()) {
            AllocateBuffer();
        }
    }
    return ClientSocket::Connect(list, pError, -1, -1);
}

bool BufferedSocket::Adopt(int descriptor, int* pError)
{
    // Not while open: the reader may still be using the window.
    if (!IsOpen()) {
        m_readPos = 0;
        m_windowEnd = 0;
        if (m_receiveBuffer.empty()) {
            AllocateBuffer();
        }
    }
    return ClientSocket::Adopt(descriptor, pError);
}

void BufferedSocket::Close()
{
    ClientSocket::Close(nullptr);
}

bool BufferedSocket::Write(const void* pBytes, uint32_t length, int* pError)
{
    SetError(pError, 0);
    if (length == 0) {
        return true;
    }
    if (!IsConnected()) {
        SetError(pError, ENOTCONN);
        return false;
    }
    return SendBytes(pBytes, length, pError) == length;
}

bool BufferedSocket::Refill(int* pError)
{
    m_receiveCount.fetch_add(1, std::memory_order_relaxed);
    const uint32_t received = ReceiveBytes(m_receiveBuffer.data(), static_cast<uint32_t>(m_windowSize), pError);
    if (received == 0) {
        return false;
    }
    m_readPos = 0;
    m_windowEnd = received;
    return true;
}

bool BufferedSocket::Read(void* readDest, uint32_t length, int* pError)
{
    SetError(pError, 0);
    if (!IsOpen() || !IsConnected()) {
        SetError(pError, ENOTCONN);
        return false;
    }
    if (length == 0) {
        return true;
    }
    ZUN_ASSERT(readDest != nullptr);
    auto* pOut = static_cast<uint8_t*>(readDest);
    for (;;) {
        const uint32_t take = std::min(length, m_windowEnd - m_readPos);
        if (take > 0) {
            memcpy(pOut, m_receiveBuffer.data() + m_readPos, take);
            m_readPos += take;
            pOut += take;
            length -= take;
            if (length == 0) {
                return true;
            }
        }
        if (!Refill(pError)) {
            return false;
        }
    }
}

bool BufferedSocket::PeekByte(uint8_t* pDestination, int* pError)
{
    SetError(pError, 0);
    if (!IsOpen() || !IsConnected()) {
        SetError(pError, ENOTCONN);
        return false;
    }
    ZUN_ASSERT(pDestination != nullptr);
    if (m_readPos == m_windowEnd && !Refill(pError)) {
        return false;
    }
    *pDestination = m_receiveBuffer.data()[m_readPos];
    return true;
}

} // namespace zun::tidemark
