#pragma once
// ICMP echo messages of the ping probe, as sent and received on an
// unprivileged ICMP datagram socket: the reply starts with the ICMP header
// (the kernel strips the IP header) and carries the identifier the kernel
// chose for the socket, so a reply is matched on its sequence number.

#include <cstdint>

namespace zun::icmp {

constexpr uint32_t ECHO_REQUEST_SIZE = 64;
constexpr uint32_t HEADER_SIZE = 8;
// Room for the reply to a 64-byte request, with some to spare.
constexpr uint32_t REPLY_BUFFER_SIZE = 192;
constexpr uint8_t TYPE_ECHO_REPLY = 0;
constexpr uint8_t TYPE_ECHO_REQUEST = 8;

// The Internet checksum: the one's complement of the one's-complement sum of
// the 16-bit words (an odd last byte padded with 0), in the byte order of the
// words as stored, so it may be stored back the same way.
uint16_t Checksum(const uint8_t* pBytes, uint32_t length);

// Type 8, code 0, the identifier and sequence (stored in host byte order),
// 56 bytes of 0, and the checksum.
void BuildEchoRequest(uint16_t identifier, uint16_t sequence, uint8_t (&request)[ECHO_REQUEST_SIZE]);

enum class ReplyMatch : uint8_t {
    Match,    // the echo reply to our request
    Foreign,  // a well-formed message that is not ours (other type or sequence)
    TooShort, // fewer bytes than an ICMP header
};

// Classifies a received datagram against the sequence we sent. Reads only
// the `length` bytes given.
ReplyMatch MatchEchoReply(const uint8_t* pBytes, uint32_t length, uint16_t sequence);

} // namespace zun::icmp
