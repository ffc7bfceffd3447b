#pragma once
// The byte stream the TCP request queue talks over. In the product it is a
// ClientConnection (Xr4ConnectionLink); tests and the fuzz target give the
// queue a stream of their own making, so that the reply reader can be fed
// any bytes without a socket.
//
// Reads never wait: a link hands out only what it holds already.

#include <cstdint>

namespace zun {

class Xr4NetLink {
public:
    virtual ~Xr4NetLink() = default;

    // Connected and not closed.
    virtual bool IsOpen() const = 0;
    // Bytes a Read can take now; -1 when asking failed (the queue then
    // closes the link). A link whose peer has gone closes itself here.
    virtual int64_t GetAvailable() = 0;
    // Up to `length` bytes of what is available; 0 when there are none.
    virtual uint32_t Read(void* pBuffer, uint32_t length) = 0;
    // Gathers the bytes for the next Flush; what was gathered.
    virtual uint32_t Send(const void* pBytes, uint32_t length) = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
};

} // namespace zun
