#pragma once
// The socket plumbing of the loopback content servers: a listening socket
// on 127.0.0.1, non-blocking descriptors, and a send that waits out a full
// window in short slices until the server stops.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zun::testcontent {

// A non-blocking listening socket on 127.0.0.1:`port` (0: any) and the port
// it got; -1 when the port cannot be had (the reason is left in errno).
int ListenOnLoopback(uint16_t port, uint16_t& boundPort);
void SetNonBlocking(int descriptor);
// Sends every byte, polling `sliceMs` at a time while the peer's window is
// full. False when the connection failed or `stopping` answered true.
bool SendAllUnlessStopping(int connection, const uint8_t* pBytes, size_t length, int sliceMs,
                           const std::function<bool()>& stopping);

} // namespace zun::testcontent
