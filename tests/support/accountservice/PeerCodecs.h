#pragma once
// The account service peer's own codecs, written apart from the client's:
// SHA-256 (FIPS 180-4), base64url without padding, URL-encoded forms and a
// reader and writer for flat JSON objects. Only tests use them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zun::testing_support {

std::vector<uint8_t> PeerSha256(const std::string& text);
std::string PeerBase64Url(const std::vector<uint8_t>& bytes);
// Standard base64 with padding; none on any other character.
std::optional<std::string> PeerBase64Decode(const std::string& text);
// RFC 7636's S256: BASE64URL(SHA256(ASCII(verifier))).
std::string PeerCodeChallenge(const std::string& verifier);

// Name and value pairs in order, percent-decoded, '+' as a space; none
// when an escape is malformed.
std::optional<std::vector<std::pair<std::string, std::string>>> PeerParseForm(const std::string& body);
std::string PeerFormValue(const std::vector<std::pair<std::string, std::string>>& form, const std::string& name);
size_t PeerFormCount(const std::vector<std::pair<std::string, std::string>>& form, const std::string& name);

// A JSON value of a flat object: a string, or the literal text of a number,
// true, false or null.
struct PeerJsonValue {
    bool m_isString = false;
    std::string m_text;
};
// A flat object (no nested objects or arrays); none for anything else.
std::optional<std::map<std::string, PeerJsonValue>> PeerParseFlatJson(const std::string& text);
std::string PeerJsonString(const std::string& text);
// {"name": value, ...} from pairs whose values are already JSON texts.
std::string PeerJsonObject(const std::vector<std::pair<std::string, std::string>>& members);

} // namespace zun::testing_support
