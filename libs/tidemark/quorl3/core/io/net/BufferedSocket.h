#pragma once
// A client socket with a receive window, so that callers read exact byte
// counts while the system is asked for a whole window at a time. The game
// server connection uses a 4096-byte window (GAME_WINDOW_SIZE), the content
// server connection 524288 bytes (CONTENT_WINDOW_SIZE).
//
// One reader thread (Read, PeekByte, which own the window) and one writer
// thread (Write) may share a socket; Close from any thread makes a read
// blocked in the system fail.

#include "libs/hal/network/ClientSocket.h"
#include "libs/vmk/Array.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace zun::tidemark {

class BufferedSocket : public ClientSocket {
public:
    static constexpr int32_t GAME_WINDOW_SIZE = 4096;
    static constexpr int32_t CONTENT_WINDOW_SIZE = 524288;
    // The error of a Connect whose address does not resolve.
    static constexpr int RESOLVE_ERROR = -4;

    explicit BufferedSocket(int32_t windowSize);

    // Sizes the receive buffer to the window size.
    bool AllocateBuffer();
    // Resolves "host:port" and connects with the system's buffer sizes.
    // An address that does not resolve gives RESOLVE_ERROR.
    bool Connect(const char* address, int* pError);
    // ClientSocket::Adopt with an empty window.
    bool Adopt(int descriptor, int* pError);
    void Close();
    // True when `length` is 0 (no system call) or all bytes were sent;
    // false with the error otherwise, or ENOTCONN when not connected.
    bool Write(const void* pBytes, uint32_t length, int* pError);
    // Exactly `length` bytes, refilling the window as needed. False when not
    // connected, or when a receive ends (peer closed, error or time limit).
    bool Read(void* readDest, uint32_t length, int* pError);
    // The next byte without consuming it: the next Read or PeekByte gives
    // the same byte.
    bool PeekByte(uint8_t* pDestination, int* pError);

    int32_t GetWindowSize() const { return m_windowSize; }
    // Unread bytes in the window.
    uint32_t GetBufferedCount() const { return m_windowEnd - m_readPos; }
    // Read's path for bytes the window holds, inline for a framer's small
    // reads: `length` bytes when open and all of them are in the window
    // (true); otherwise nothing is taken (false), and Read decides.
    bool ReadBuffered(void* pDestination, uint32_t length)
    {
        if (length > m_windowEnd - m_readPos || !IsOpen() || !IsConnected()) {
            return false;
        }
        memcpy(pDestination, m_receiveBuffer.data() + m_readPos, length);
        m_readPos += length;
        return true;
    }
    // Receives made to fill the window, since construction.
    uint64_t GetReceiveCount() const { return m_receiveCount.load(std::memory_order_relaxed); }

private:
    bool Refill(int* pError);

    vmk::Array<uint8_t> m_receiveBuffer;
    int32_t m_windowSize;
    uint32_t m_readPos = 0;
    uint32_t m_windowEnd = 0;
    std::atomic<uint64_t> m_receiveCount{0};
};

} // namespace zun::tidemark
