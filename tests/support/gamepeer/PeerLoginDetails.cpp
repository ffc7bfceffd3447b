#include "tests/support/gamepeer/PeerLoginDetails.h"

#include "tests/support/gamepeer/PeerXtea.h"

namespace zun::test {

const int PEER_CHECKSUM_ARCHIVES[21] = {15, 18, 1, 7, 11, 2, 8, 12, 9, 5, 3, 17, -1, 10, 13, 6, 4, 14, 0, 16, 19};

namespace {

// Byte orders of the checksum positions, as the bytes of the value
// (b3 most significant) appear on the wire.
enum PeerOrder { BIG, LITTLE, MIDDLE, INVERSE_MIDDLE };
constexpr PeerOrder CHECKSUM_ORDERS[21] = {BIG,    BIG,    BIG,    MIDDLE, MIDDLE, INVERSE_MIDDLE, BIG,
                                           BIG,    LITTLE, LITTLE, MIDDLE, INVERSE_MIDDLE, MIDDLE, MIDDLE,
                                           MIDDLE, INVERSE_MIDDLE, LITTLE, INVERSE_MIDDLE, LITTLE,
                                           INVERSE_MIDDLE, BIG};

class Reader {
public:
    explicit Reader(const PeerBytes& bytes) : m_bytes(bytes) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_position == m_bytes.size(); }
    size_t Left() const { return m_bytes.size() - m_position; }
    uint64_t Number(int width)
    {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i) {
            value = value << 8 | Byte();
        }
        return value;
    }
    uint8_t Byte()
    {
        if (m_position >= m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        return m_bytes[m_position++];
    }
    std::string Text(bool leadingZero = false)
    {
        if (leadingZero && Byte() != 0) {
            m_ok = false;
        }
        std::string text;
        for (;;) {
            if (m_position >= m_bytes.size()) {
                m_ok = false;
                return text;
            }
            const uint8_t byte = m_bytes[m_position++];
            if (byte == 0) {
                return text;
            }
            text.push_back(static_cast<char>(byte));
        }
    }
    void Bytes(uint8_t* pOut, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            pOut[i] = Byte();
        }
    }
    size_t Position() const { return m_position; }

private:
    const PeerBytes& m_bytes;
    size_t m_position = 0;
    bool m_ok = true;
};

uint32_t ReadOrdered(Reader& reader, PeerOrder order)
{
    uint8_t b[4];
    reader.Bytes(b, 4);
    switch (order) {
    case BIG:
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    case LITTLE:
        return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    case MIDDLE: // on the wire: byte 2, 3, 0, 1 of the value (b3 = top)
        return uint32_t(b[1]) << 24 | uint32_t(b[0]) << 16 | uint32_t(b[3]) << 8 | b[2];
    case INVERSE_MIDDLE: // on the wire: byte 1, 0, 3, 2
        return uint32_t(b[2]) << 24 | uint32_t(b[3]) << 16 | uint32_t(b[0]) << 8 | b[1];
    }
    return 0;
}

} // namespace

std::optional<PeerLoginDetails> PeerReadLoginDetails(const PeerLogin& login, std::string& problem)
{
    PeerLoginDetails details;
    Reader block(login.m_blockRest);
    if (login.m_kind == 18) {
        for (uint32_t& word : details.m_previousSeedWords) {
            word = static_cast<uint32_t>(block.Number(4));
        }
    } else {
        details.m_authenticatorType = block.Byte();
        size_t partLength = 0;
        switch (details.m_authenticatorType) {
        case 0:
            partLength = 8;
            break;
        case 1:
        case 2:
        case 3:
        case 4:
            partLength = 4;
            break;
        default:
            break;
        }
        details.m_authenticatorBytes.resize(partLength);
        block.Bytes(details.m_authenticatorBytes.data(), partLength);
        details.m_method = block.Byte();
        details.m_hasCredential = details.m_method <= 8 && details.m_method != 3;
        if (details.m_hasCredential) {
            details.m_credential = block.Text();
        }
    }
    if (!block.Ok() || !block.AtEnd()) {
        problem = "inner block: " + std::to_string(block.Left()) + " bytes left or missing";
        return std::nullopt;
    }

    Reader tail(login.m_tail);
    details.m_userName = tail.Text();
    details.m_displayFlags = tail.Byte();
    details.m_canvasWidth = static_cast<uint16_t>(tail.Number(2));
    details.m_canvasHeight = static_cast<uint16_t>(tail.Number(2));
    tail.Bytes(details.m_uid, sizeof details.m_uid);
    details.m_settingsText = tail.Text();
    details.m_settingsNumber = static_cast<uint32_t>(tail.Number(4));
    const size_t machineStart = tail.Position();
    details.m_machineVersion = tail.Byte();
    tail.Number(17); // fields 1 to 12
    for (int i = 0; i < 4; ++i) {
        tail.Text(true);
    }
    tail.Byte();
    details.m_machineYear = static_cast<uint16_t>(tail.Number(2));
    details.m_machineVendor = tail.Text(true);
    tail.Text(true);
    tail.Number(2);
    tail.Number(16);
    details.m_machineAgent = tail.Text(true);
    if (tail.Ok()) {
        details.m_machineBytes.assign(login.m_tail.begin() + static_cast<std::ptrdiff_t>(machineStart),
                                      login.m_tail.begin() + static_cast<std::ptrdiff_t>(tail.Position()));
    }
    details.m_fixedByte = tail.Byte();
    details.m_checkValue = static_cast<uint32_t>(tail.Number(4));
    for (int i = 0; i < 21; ++i) {
        details.m_checksums[i] = ReadOrdered(tail, CHECKSUM_ORDERS[i]);
    }
    if (!tail.Ok() || !tail.AtEnd()) {
        problem = "tail: " + std::to_string(tail.Left()) + " bytes left or missing";
        return std::nullopt;
    }
    return details;
}

std::optional<PeerLogin> PeerOpenLoginMessage(const PeerLoginKey& key, const PeerBytes& message, std::string& problem)
{
    if (message.size() < 16) {
        problem = "short message";
        return std::nullopt;
    }
    const size_t declared = size_t(message[1]) << 8 | message[2];
    if (declared != message.size() - 3) {
        problem = "length field " + std::to_string(declared) + " for " + std::to_string(message.size() - 3);
        return std::nullopt;
    }
    const auto load32 = [&](size_t at) {
        return uint32_t(message[at]) << 24 | uint32_t(message[at + 1]) << 16 | uint32_t(message[at + 2]) << 8 |
               message[at + 3];
    };
    PeerLogin login;
    login.m_kind = message[0];
    login.m_build = load32(3);
    login.m_subBuild = load32(7);
    login.m_fixedByte = message[11];
    login.m_serviceFlag = message[12];
    const size_t blockLength = size_t(message[13]) << 8 | message[14];
    if (blockLength < 1 || message[15] != 0 || 15 + blockLength > message.size()) {
        problem = "block header";
        return std::nullopt;
    }
    const PeerBytes opened = key.Open(&message[16], blockLength - 1);
    if (opened.size() < 25) {
        problem = "block does not open";
        return std::nullopt;
    }
    login.m_blockMagic = opened[0];
    for (int i = 0; i < 4; ++i) {
        login.m_seedWords[i] = uint32_t(opened[1 + 4 * i]) << 24 | uint32_t(opened[2 + 4 * i]) << 16 |
                               uint32_t(opened[3 + 4 * i]) << 8 | opened[4 + 4 * i];
    }
    for (int i = 17; i < 25; ++i) {
        login.m_serverSeed = login.m_serverSeed << 8 | opened[static_cast<size_t>(i)];
    }
    login.m_blockRest.assign(opened.begin() + 25, opened.end());
    login.m_tail.assign(message.begin() + static_cast<std::ptrdiff_t>(15 + blockLength), message.end());
    PeerXteaDecipher(login.m_tail.data(), login.m_tail.size(), login.m_seedWords);
    for (const uint8_t byte : login.m_tail) {
        if (byte == 0) {
            break;
        }
        login.m_userName.push_back(static_cast<char>(byte));
    }
    return login;
}

PeerBytes PeerLoginPositions(int localIndex, uint32_t level, uint32_t x, uint32_t z, uint32_t othersValue)
{
    PeerBytes bytes;
    uint64_t bitCount = 0;
    const auto put = [&](uint32_t value, int width) {
        for (int bit = width - 1; bit >= 0; --bit) {
            if (bitCount % 8 == 0) {
                bytes.push_back(0);
            }
            if ((value >> bit & 1) != 0) {
                bytes.back() = static_cast<uint8_t>(bytes.back() | 0x80 >> (bitCount % 8));
            }
            ++bitCount;
        }
    };
    put(level << 28 | x << 14 | z, 30);
    for (int index = 1; index < 2048; ++index) {
        if (index != localIndex) {
            put(othersValue, 18);
        }
    }
    return bytes;
}

} // namespace zun::test
