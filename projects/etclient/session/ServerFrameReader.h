#pragma once
// Framing of the game server's message stream once logged in. Each message
// is its kind, then (for kinds of variable size) its length, then its
// payload. The kind is one or two bytes enciphered with the inbound cipher:
// d0 = (b0 - next value) mod 256 is the kind when below 128; otherwise a
// second byte follows, d1 = (b1 - next value) mod 256, and the kind is
// ((d0 - 128) << 8) | d1. Lengths and payloads are plain, except that every
// payload byte of kind 97 is enciphered the same way, one value each.
//
// A template over the byte source (the connection's BufferedSocket, a buffer
// in the fuzz target): anything with
//   bool Read(void* pDestination, uint32_t length, int* pError)
// that reads exactly `length` bytes or fails.

#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/shared/prot/ServerProt.h"

#include <cstdint>

namespace zun::tidemark {

enum class FrameResult : uint8_t {
    MESSAGE,
    // A read failed (closed, error, time limit): the stream ends.
    ENDED,
    // The kind is not a server kind: the cipher is out of step or the
    // stream is corrupt, and nothing after it can be framed.
    BAD_KIND,
};

// The kind of the one or two kind bytes, consuming one cipher value each.
// `readSecond` gives the second byte when the first asks for one; false
// when it cannot.
template <class READ_SECOND>
bool ReadKind(uint8_t first, IsaacRandom& inbound, READ_SECOND&& readSecond, int32_t& kind)
{
    const uint32_t d0 = (first - inbound.NextInt()) & 0xFF;
    if (d0 < 128) {
        kind = static_cast<int32_t>(d0);
        return true;
    }
    uint8_t second = 0;
    if (!readSecond(second)) {
        return false;
    }
    const uint32_t d1 = (second - inbound.NextInt()) & 0xFF;
    kind = static_cast<int32_t>((d0 - 128) << 8 | d1);
    return true;
}

// Reads one message. Once the kind and length are known, `storage(length)`
// gives where the payload goes (room for `length` bytes; it may give null
// for 0): the caller picks the buffer by the size, with no resizing here.
// On MESSAGE, `kind` is below ServerProt::NUM_PROT_IDS and `length` bytes of
// payload are in that storage. On BAD_KIND, `kind` is the kind read and
// storage was not asked for. On ENDED, storage may have been asked for and
// holds no whole payload.
template <class SOURCE, class STORAGE>
FrameResult ReadServerFrame(SOURCE& source, IsaacRandom& inbound, int32_t& kind, uint32_t& length,
                            STORAGE&& storage)
{
    uint8_t header[2];
    int error = 0;
    if (!source.Read(&header[0], 1, &error)) {
        return FrameResult::ENDED;
    }
    const auto readSecond = [&](uint8_t& second) { return source.Read(&second, 1, &error); };
    if (!ReadKind(header[0], inbound, readSecond, kind)) {
        return FrameResult::ENDED;
    }
    if (kind >= ServerProt::NUM_PROT_IDS) {
        return FrameResult::BAD_KIND;
    }
    const int8_t size = ServerProt::GetSize(kind);
    if (size == ServerProt::VAR_BYTE) {
        if (!source.Read(&header[0], 1, &error)) {
            return FrameResult::ENDED;
        }
        length = header[0];
    } else if (size == ServerProt::VAR_SHORT) {
        if (!source.Read(header, 2, &error)) {
            return FrameResult::ENDED;
        }
        length = uint32_t(header[0]) << 8 | header[1];
    } else {
        length = static_cast<uint32_t>(size);
    }
    uint8_t* const pBytes = storage(length);
    if (length == 0) {
        return FrameResult::MESSAGE;
    }
    if (!source.Read(pBytes, length, &error)) {
        return FrameResult::ENDED;
    }
    if (kind == ServerProt::ENCIPHERED_PAYLOAD_KIND) {
        for (uint32_t i = 0; i < length; ++i) {
            pBytes[i] = static_cast<uint8_t>(pBytes[i] - inbound.NextInt());
        }
    }
    return FrameResult::MESSAGE;
}

} // namespace zun::tidemark
