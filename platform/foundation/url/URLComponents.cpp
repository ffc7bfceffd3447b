#include "platform/foundation/url/URLComponents.h"

#include <algorithm>

namespace zun::platform {

namespace {

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int32_t HexValue(char c)
{
    if (IsDigit(c)) {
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

bool IsUnreserved(char c)
{
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsSubDelimiter(char c)
{
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

// What may stand in a URL's text at all.
bool IsUrlCharacter(char c)
{
    return IsUnreserved(c) || IsSubDelimiter(c) || c == ':' || c == '/' || c == '?' || c == '#' || c == '[' ||
           c == ']' || c == '@' || c == '%';
}

bool IsPathCharacter(char c)
{
    return IsUnreserved(c) || IsSubDelimiter(c) || c == ':' || c == '@' || c == '/';
}

const char HEX_DIGITS[] = "0123456789ABCDEF";

void AppendEscaped(vmk::string& out, unsigned char byte)
{
    out.push_back('%');
    out.push_back(HEX_DIGITS[byte >> 4]);
    out.push_back(HEX_DIGITS[byte & 15]);
}

bool CheckEscapes(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) {
            return false;
        }
        i += 2;
    }
    return true;
}

} // namespace

vmk::string URLComponents::PercentEncode(std::string_view text)
{
    vmk::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (IsUnreserved(c)) {
            out.push_back(c);
        } else {
            AppendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

bool URLComponents::PercentDecode(std::string_view text, vmk::string& out)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) {
            return false;
        }
        const int32_t high = HexValue(text[i + 1]);
        const int32_t low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        out.push_back(static_cast<char>((high << 4) | low));
        i += 2;
    }
    return true;
}

bool URLComponents::DecodeQueryItems(std::string_view query, vmk::vector<URLQueryItem>& out)
{
    out.clear();
    // One item per '&'-separated piece at most: reserved once, so a long
    // query is not moved as the list grows.
    if (!query.empty()) {
        out.reserve(size_t(std::count(query.begin(), query.end(), '&')) + 1);
    }
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Decoded in place: a failed item fails the whole query.
        URLQueryItem& parsed = out.emplace_back();
        const size_t equals = item.find('=');
        if (!PercentDecode(item.substr(0, equals), parsed.m_name)) {
            out.clear();
            return false;
        }
        if (equals != std::string_view::npos && !PercentDecode(item.substr(equals + 1), parsed.m_value.emplace())) {
            out.clear();
            return false;
        }
    }
    return true;
}

std::optional<URLComponents> URLComponents::Parse(std::string_view text, QueryItems queryItems)
{
    if (text.empty() || text.size() > MAX_URL_BYTES) {
        return std::nullopt;
    }
    for (const char c : text) {
        if (!IsUrlCharacter(c)) {
            return std::nullopt;
        }
    }
    if (!CheckEscapes(text)) {
        return std::nullopt;
    }
    URLComponents url;
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsAlpha(text[0])) {
        return std::nullopt;
    }
    for (size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    url.m_scheme = text.substr(0, colon);
    std::string_view rest = text.substr(colon + 1);

    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.m_hasFragment = true;
        url.m_encodedFragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
        if (url.m_encodedFragment.find('#') != vmk::string::npos) {
            return std::nullopt;
        }
    }
    const size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.m_hasQuery = true;
        url.m_encodedQuery = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        url.m_hasAuthority = true;
        rest = rest.substr(2);
        const size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        const size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            url.m_hasUserInfo = true;
            url.m_encodedUserInfo = authority.substr(0, at);
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority;
        std::string_view port;
        if (!authority.empty() && authority[0] == '[') {
            const size_t close = authority.find(']');
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            host = authority.substr(1, close - 1);
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') {
                    return std::nullopt;
                }
                port = after.substr(1);
            }
            url.m_encodedHost = authority.substr(0, close + 1);
        } else {
            const size_t portColon = authority.find(':');
            if (portColon != std::string_view::npos) {
                host = authority.substr(0, portColon);
                port = authority.substr(portColon + 1);
            }
            if (host.find_first_of("[]") != std::string_view::npos) {
                return std::nullopt;
            }
            url.m_encodedHost = host;
        }
        if (!port.empty()) {
            if (port.size() > 5) {
                return std::nullopt;
            }
            int32_t value = 0;
            for (const char c : port) {
                if (!IsDigit(c)) {
                    return std::nullopt;
                }
                value = value * 10 + (c - '0');
            }
            if (value > 65535) {
                return std::nullopt;
            }
            url.m_port = value;
        }
        if (!PercentDecode(host, url.m_host)) {
            return std::nullopt;
        }
    }
    for (const char c : rest) {
        if (!IsPathCharacter(c) && c != '%') {
            return std::nullopt;
        }
    }
    url.m_encodedPath = rest;
    if (!PercentDecode(rest, url.m_path)) {
        return std::nullopt;
    }
    // Every escape was checked above, so the items decode.
    if (queryItems == QueryItems::DECODE && !DecodeQueryItems(url.m_encodedQuery, url.m_queryItems)) {
        return std::nullopt;
    }
    return url;
}

void URLComponents::AppendPathComponent(std::string_view component)
{
    vmk::string encoded;
    encoded.reserve(component.size());
    for (const char c : component) {
        if (IsPathCharacter(c)) {
            encoded.push_back(c);
        } else {
            AppendEscaped(encoded, static_cast<unsigned char>(c));
        }
    }
    const bool pathEndsInSlash = !m_encodedPath.empty() && m_encodedPath.back() == '/';
    const bool componentStartsWithSlash = !encoded.empty() && encoded.front() == '/';
    if (!pathEndsInSlash && !componentStartsWithSlash) {
        m_encodedPath.push_back('/');
    }
    m_encodedPath.append(encoded);
    PercentDecode(m_encodedPath, m_path);
}

vmk::string URLComponents::GetString() const
{
    vmk::string text = m_scheme;
    text.push_back(':');
    if (m_hasAuthority) {
        text.append("//");
        if (m_hasUserInfo) {
            text.append(m_encodedUserInfo).push_back('@');
        }
        text.append(m_encodedHost);
        if (m_port >= 0) {
            text.push_back(':');
            text.append(std::to_string(m_port).c_str());
        }
    }
    text.append(m_encodedPath);
    if (m_hasQuery) {
        text.push_back('?');
        text.append(m_encodedQuery);
    }
    if (m_hasFragment) {
        text.push_back('#');
        text.append(m_encodedFragment);
    }
    return text;
}

} // namespace zun::platform
