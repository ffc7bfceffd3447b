#pragma once
// The test game server's reading of every field of a login message, written
// from the protocol apart from the client's login block: the inner block's
// authenticator part and login method (or the previous seed words of a
// reconnect), and the deciphered tail from the user name to the 21 archive
// checksums, each checksum in its own byte order.

#include "tests/support/gamepeer/GamePeer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zun::test {

struct PeerLoginDetails {
    // New login.
    uint8_t m_authenticatorType = 0;
    PeerBytes m_authenticatorBytes;
    uint8_t m_method = 0;
    bool m_hasCredential = false;
    std::string m_credential;
    // Reconnect.
    uint32_t m_previousSeedWords[4] = {};

    std::string m_userName;
    uint8_t m_displayFlags = 0;
    uint16_t m_canvasWidth = 0;
    uint16_t m_canvasHeight = 0;
    uint8_t m_uid[24] = {};
    std::string m_settingsText;
    uint32_t m_settingsNumber = 0;
    // Machine information: its version and texts, and every byte.
    uint8_t m_machineVersion = 0;
    uint16_t m_machineYear = 0;
    std::string m_machineVendor;
    std::string m_machineAgent;
    PeerBytes m_machineBytes;
    uint8_t m_fixedByte = 0;
    uint32_t m_checkValue = 0;
    // By position, already turned back from each position's byte order.
    uint32_t m_checksums[21] = {};
};

// The archive id whose index CRC goes at each checksum position (-1: the
// value 0).
extern const int PEER_CHECKSUM_ARCHIVES[21];

// Reads the details; nullopt with `problem` set when a field is missing or
// bytes are left after the last checksum.
std::optional<PeerLoginDetails> PeerReadLoginDetails(const PeerLogin& login, std::string& problem);

// Opens a whole login message (kind byte first) as the peer does on the
// wire; nullopt with `problem` set when it does not open.
std::optional<PeerLogin> PeerOpenLoginMessage(const PeerLoginKey& key, const PeerBytes& message, std::string& problem);

// The player positions that open the first message of a login or
// reconnect: the local player's 30 bits (level in bits 28-29, absolute x in
// 14-27, z in 0-13), then 18 bits (level 16-17, coarse x 8-15, coarse z 0-7)
// for every index from 1 to 2047 but the local one, padded to whole bytes.
PeerBytes PeerLoginPositions(int localIndex, uint32_t level, uint32_t x, uint32_t z, uint32_t othersValue);

} // namespace zun::test
