#include "tests/support/billingservice/PeerJson.h"

#include <cstdio>

namespace zun::testing_support {

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : m_text(text) { }

    std::optional<PeerJson> Document()
    {
        auto value = Value(0);
        Blank();
        if (!value || m_at != m_text.size()) {
            return std::nullopt;
        }
        return value;
    }

private:
    void Blank()
    {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\r' || m_text[m_at] == '\t')) {
            ++m_at;
        }
    }
    bool Take(char c)
    {
        Blank();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    std::optional<std::string> String()
    {
        if (!Take('"')) {
            return std::nullopt;
        }
        std::string out;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"') {
                return out;
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (m_at >= m_text.size()) {
                return std::nullopt;
            }
            const char e = m_text[m_at++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out.push_back(e);
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'u': {
                if (m_at + 4 > m_text.size()) {
                    return std::nullopt;
                }
                const unsigned code = static_cast<unsigned>(std::stoul(m_text.substr(m_at, 4), nullptr, 16));
                m_at += 4;
                // The billing calls carry ASCII; others become UTF-8 (no pairs).
                if (code < 0x80) {
                    out.push_back(static_cast<char>(code));
                } else if (code < 0x800) {
                    out.push_back(static_cast<char>(0xc0 | (code >> 6)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
                } else {
                    out.push_back(static_cast<char>(0xe0 | (code >> 12)));
                    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
                }
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    std::optional<PeerJson> Value(int depth)
    {
        if (depth > 32) {
            return std::nullopt;
        }
        Blank();
        if (m_at >= m_text.size()) {
            return std::nullopt;
        }
        PeerJson value;
        const char c = m_text[m_at];
        if (c == '{') {
            ++m_at;
            value.m_kind = PeerJson::Kind::OBJECT;
            if (Take('}')) {
                return value;
            }
            do {
                auto name = String();
                if (!name || !Take(':')) {
                    return std::nullopt;
                }
                auto member = Value(depth + 1);
                if (!member) {
                    return std::nullopt;
                }
                value.m_names.push_back(*name);
                value.m_values.push_back(std::move(*member));
            } while (Take(','));
            return Take('}') ? std::optional<PeerJson>(std::move(value)) : std::nullopt;
        }
        if (c == '[') {
            ++m_at;
            value.m_kind = PeerJson::Kind::ARRAY;
            if (Take(']')) {
                return value;
            }
            do {
                auto element = Value(depth + 1);
                if (!element) {
                    return std::nullopt;
                }
                value.m_elements.push_back(std::move(*element));
            } while (Take(','));
            return Take(']') ? std::optional<PeerJson>(std::move(value)) : std::nullopt;
        }
        if (c == '"') {
            auto text = String();
            if (!text) {
                return std::nullopt;
            }
            value.m_kind = PeerJson::Kind::STRING;
            value.m_text = *text;
            return value;
        }
        for (const char* pLiteral : {"true", "false", "null"}) {
            const std::string literal(pLiteral);
            if (m_text.compare(m_at, literal.size(), literal) == 0) {
                m_at += literal.size();
                value.m_kind = literal == "null" ? PeerJson::Kind::NUL : PeerJson::Kind::BOOLEAN;
                value.m_text = literal;
                return value;
            }
        }
        const size_t start = m_at;
        while (m_at < m_text.size() && std::string("+-0123456789.eE").find(m_text[m_at]) != std::string::npos) {
            ++m_at;
        }
        if (m_at == start) {
            return std::nullopt;
        }
        value.m_kind = PeerJson::Kind::NUMBER;
        value.m_text = m_text.substr(start, m_at - start);
        return value;
    }

    const std::string& m_text;
    size_t m_at = 0;
};

} // namespace

const PeerJson* PeerJson::Member(const std::string& name) const
{
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name) {
            return &m_values[i];
        }
    }
    return nullptr;
}

std::optional<PeerJson> PeerJson::Parse(const std::string& text)
{
    return Reader(text).Document();
}

std::string PeerJsonQuote(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

} // namespace zun::testing_support
