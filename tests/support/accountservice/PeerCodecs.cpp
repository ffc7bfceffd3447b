#include "tests/support/accountservice/PeerCodecs.h"

#include <cstdio>
#include <cstring>

namespace zun::testing_support {

namespace {

constexpr uint32_t SHA256_ROUND_CONSTANTS[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

uint32_t RotateRight(uint32_t value, int count)
{
    return (value >> count) | (value << (32 - count));
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::string> DecodeFormPart(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%') {
            if (i + 2 >= text.size() || HexDigit(text[i + 1]) < 0 || HexDigit(text[i + 2]) < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

void AppendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

class FlatJsonReader {
public:
    explicit FlatJsonReader(const std::string& text) : m_text(text) {}

    std::optional<std::map<std::string, PeerJsonValue>> Read()
    {
        std::map<std::string, PeerJsonValue> members;
        Skip();
        if (!Take('{')) {
            return std::nullopt;
        }
        Skip();
        if (Take('}')) {
            return End(members);
        }
        for (;;) {
            Skip();
            std::string name;
            if (!String(name)) {
                return std::nullopt;
            }
            Skip();
            if (!Take(':')) {
                return std::nullopt;
            }
            Skip();
            PeerJsonValue value;
            if (Peek() == '"') {
                value.m_isString = true;
                if (!String(value.m_text)) {
                    return std::nullopt;
                }
            } else {
                while (m_position < m_text.size() && std::strchr(",} \t\r\n", m_text[m_position]) == nullptr) {
                    if (m_text[m_position] == '{' || m_text[m_position] == '[') {
                        return std::nullopt;
                    }
                    value.m_text.push_back(m_text[m_position++]);
                }
                if (value.m_text.empty()) {
                    return std::nullopt;
                }
            }
            members[name] = value;
            Skip();
            if (Take('}')) {
                return End(members);
            }
            if (!Take(',')) {
                return std::nullopt;
            }
        }
    }

private:
    std::optional<std::map<std::string, PeerJsonValue>> End(std::map<std::string, PeerJsonValue>& members)
    {
        Skip();
        if (m_position != m_text.size()) {
            return std::nullopt;
        }
        return members;
    }
    char Peek() const { return m_position < m_text.size() ? m_text[m_position] : '\0'; }
    bool Take(char c)
    {
        if (Peek() != c) {
            return false;
        }
        ++m_position;
        return true;
    }
    void Skip()
    {
        while (m_position < m_text.size() && std::strchr(" \t\r\n", m_text[m_position]) != nullptr) {
            ++m_position;
        }
    }
    bool String(std::string& out)
    {
        if (!Take('"')) {
            return false;
        }
        while (m_position < m_text.size()) {
            const char c = m_text[m_position++];
            if (c == '"') {
                return true;
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (m_position >= m_text.size()) {
                return false;
            }
            const char escape = m_text[m_position++];
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                out.push_back(escape);
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                if (m_position + 4 > m_text.size()) {
                    return false;
                }
                uint32_t codePoint = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = HexDigit(m_text[m_position++]);
                    if (digit < 0) {
                        return false;
                    }
                    codePoint = codePoint * 16 + static_cast<uint32_t>(digit);
                }
                AppendUtf8(out, codePoint);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    const std::string& m_text;
    size_t m_position = 0;
};

} // namespace

std::vector<uint8_t> PeerSha256(const std::string& text)
{
    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<uint8_t> message(text.begin(), text.end());
    const uint64_t bitLength = static_cast<uint64_t>(message.size()) * 8;
    message.push_back(0x80);
    while (message.size() % 64 != 56) {
        message.push_back(0);
    }
    for (int i = 7; i >= 0; --i) {
        message.push_back(static_cast<uint8_t>(bitLength >> (i * 8)));
    }
    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            w[i] = (uint32_t(message[block + i * 4]) << 24) | (uint32_t(message[block + i * 4 + 1]) << 16) |
                   (uint32_t(message[block + i * 4 + 2]) << 8) | uint32_t(message[block + i * 4 + 3]);
        }
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t sum1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
            const uint32_t choose = (e & f) ^ (~e & g);
            const uint32_t t1 = h + sum1 + choose + SHA256_ROUND_CONSTANTS[i] + w[i];
            const uint32_t sum0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
            const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const uint32_t t2 = sum0 + majority;
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
    std::vector<uint8_t> digest;
    for (const uint32_t word : state) {
        for (int i = 3; i >= 0; --i) {
            digest.push_back(static_cast<uint8_t>(word >> (i * 8)));
        }
    }
    return digest;
}

std::string PeerBase64Url(const std::vector<uint8_t>& bytes)
{
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        for (int k = 3; k >= 0; --k) {
            out.push_back(ALPHABET[(group >> (k * 6)) & 63]);
        }
    }
    const size_t left = bytes.size() - i;
    if (left == 1) {
        const uint32_t group = uint32_t(bytes[i]) << 16;
        out.push_back(ALPHABET[(group >> 18) & 63]);
        out.push_back(ALPHABET[(group >> 12) & 63]);
    } else if (left == 2) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8);
        out.push_back(ALPHABET[(group >> 18) & 63]);
        out.push_back(ALPHABET[(group >> 12) & 63]);
        out.push_back(ALPHABET[(group >> 6) & 63]);
    }
    return out;
}

std::optional<std::string> PeerBase64Decode(const std::string& text)
{
    static const std::string ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    uint32_t group = 0;
    int bits = 0;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=') {
            if (i + 2 < text.size()) {
                return std::nullopt;
            }
            ++padding;
            continue;
        }
        if (padding > 0) {
            return std::nullopt;
        }
        const size_t value = ALPHABET.find(text[i]);
        if (value == std::string::npos) {
            return std::nullopt;
        }
        group = (group << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((group >> bits) & 0xFF));
        }
    }
    return out;
}

std::string PeerCodeChallenge(const std::string& verifier)
{
    return PeerBase64Url(PeerSha256(verifier));
}

std::optional<std::vector<std::pair<std::string, std::string>>> PeerParseForm(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> form;
    size_t start = 0;
    while (start <= body.size() && !body.empty()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        const auto name = DecodeFormPart(pair.substr(0, equals));
        const auto value = DecodeFormPart(equals == std::string::npos ? std::string() : pair.substr(equals + 1));
        if (!name || !value) {
            return std::nullopt;
        }
        form.emplace_back(*name, *value);
        start = end + 1;
    }
    return form;
}

std::string PeerFormValue(const std::vector<std::pair<std::string, std::string>>& form, const std::string& name)
{
    for (const auto& pair : form) {
        if (pair.first == name) {
            return pair.second;
        }
    }
    return {};
}

size_t PeerFormCount(const std::vector<std::pair<std::string, std::string>>& form, const std::string& name)
{
    size_t count = 0;
    for (const auto& pair : form) {
        count += pair.first == name ? 1 : 0;
    }
    return count;
}

std::optional<std::map<std::string, PeerJsonValue>> PeerParseFlatJson(const std::string& text)
{
    return FlatJsonReader(text).Read();
}

std::string PeerJsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out.push_back(c);
            }
        }
    }
    return out + "\"";
}

std::string PeerJsonObject(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string out = "{";
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            out += ",";
        }
        out += PeerJsonString(members[i].first) + ":" + members[i].second;
    }
    return out + "}";
}

} // namespace zun::testing_support
