#pragma once
// The billing peer's own JSON reader and writer, written apart from the
// client's: enough of RFC 8259 for what the billing calls carry (objects,
// arrays, strings with escapes, numbers kept as their text, literals).
// Only tests use it.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zun::testing_support {

struct PeerJson {
    enum class Kind { NUL, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT };
    Kind m_kind = Kind::NUL;
    // The text of a string, or the literal text of a number or boolean.
    std::string m_text;
    std::vector<PeerJson> m_elements;
    // Members in the order they came: names and values side by side (a
    // pair would hold this type before it is complete).
    std::vector<std::string> m_names;
    std::vector<PeerJson> m_values;

    // The member of that name, or null.
    const PeerJson* Member(const std::string& name) const;
    static std::optional<PeerJson> Parse(const std::string& text);
};

std::string PeerJsonQuote(const std::string& text);

} // namespace zun::testing_support
