#include "QuorlMobileLib/storeui/PropertyList.h"

#include "QuorlMobileLib/storeui/ResourceFile.h"

#include <charconv>
#include <cmath>

namespace zun {

namespace {

// A cursor over the XML of a property list. Every step moves forward, so a
// parse takes time linear in the text.
class PlistReader {
public:
    explicit PlistReader(std::string_view text) : m_text(text) {}

    // Skips blanks, the XML declaration, comments and the document type.
    void SkipProlog()
    {
        for (;;) {
            SkipBlanks();
            if (Starts("<?")) {
                SkipPast("?>");
            } else if (Starts("<!--")) {
                SkipPast("-->");
            } else if (Starts("<!")) {
                SkipPast(">");
            } else {
                return;
            }
        }
    }

    void SkipBlanks()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' ||
                                        m_text[m_at] == '\r')) {
            ++m_at;
        }
    }

    void SkipBlanksAndComments()
    {
        for (;;) {
            SkipBlanks();
            if (!Starts("<!--")) {
                return;
            }
            SkipPast("-->");
        }
    }

    bool Starts(std::string_view prefix) const { return m_text.substr(m_at).starts_with(prefix); }
    bool AtEnd() const { return m_at >= m_text.size(); }

    void SkipPast(std::string_view end)
    {
        const size_t found = m_text.find(end, m_at);
        m_at = found == std::string_view::npos ? m_text.size() : found + end.size();
    }

    // A tag "<name ...>" or "<name/>" or "</name>"; false at anything else.
    bool ReadTag(vmk::string& name, bool& closing, bool& empty)
    {
        SkipBlanksAndComments();
        if (!Starts("<")) {
            return false;
        }
        const size_t end = m_text.find('>', m_at);
        if (end == std::string_view::npos) {
            return false;
        }
        std::string_view inside = m_text.substr(m_at + 1, end - m_at - 1);
        m_at = end + 1;
        closing = !inside.empty() && inside.front() == '/';
        if (closing) {
            inside.remove_prefix(1);
        }
        empty = !inside.empty() && inside.back() == '/';
        if (empty) {
            inside.remove_suffix(1);
        }
        const size_t nameEnd = inside.find_first_of(" \t\r\n");
        name.assign(inside.substr(0, nameEnd));
        return !name.empty();
    }

    // The text up to "</name>", entities decoded; false when unclosed or the
    // text holds markup.
    bool ReadText(std::string_view name, vmk::string& text)
    {
        const size_t end = m_text.find('<', m_at);
        if (end == std::string_view::npos) {
            return false;
        }
        const std::string_view raw = m_text.substr(m_at, end - m_at);
        m_at = end;
        vmk::string closeName;
        bool closing = false;
        bool empty = false;
        if (!ReadTag(closeName, closing, empty) || !closing || closeName != name) {
            return false;
        }
        text.clear();
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                text.push_back(raw[i]);
                continue;
            }
            static const std::pair<std::string_view, char> ENTITIES[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto& [entity, character] : ENTITIES) {
                if (raw.substr(i).starts_with(entity)) {
                    text.push_back(character);
                    i += entity.size() - 1;
                    known = true;
                    break;
                }
            }
            if (!known) {
                return false;
            }
        }
        return true;
    }

    // Skips the rest of an element already opened by "<name>", nested ones
    // included.
    bool SkipElement(std::string_view name, size_t depth)
    {
        if (depth > PropertyList::MAX_DEPTH) {
            return false;
        }
        for (;;) {
            const size_t next = m_text.find('<', m_at);
            if (next == std::string_view::npos) {
                return false;
            }
            m_at = next;
            vmk::string inner;
            bool closing = false;
            bool empty = false;
            if (Starts("<!--")) {
                SkipPast("-->");
                continue;
            }
            if (!ReadTag(inner, closing, empty)) {
                return false;
            }
            if (closing) {
                return inner == name;
            }
            if (!empty && !SkipElement(inner, depth + 1)) {
                return false;
            }
        }
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

bool ReadValue(PlistReader& reader, float& value)
{
    vmk::string name;
    bool closing = false;
    bool empty = false;
    if (!reader.ReadTag(name, closing, empty) || closing) {
        return false;
    }
    if (empty) {
        value = name == "true" ? 1.0f : 0.0f;
        return true;
    }
    if (name == "real" || name == "integer" || name == "string") {
        vmk::string text;
        if (!reader.ReadText(name, text)) {
            return false;
        }
        value = PropertyList::ReadFloat(text);
        return true;
    }
    value = 0.0f;
    return reader.SkipElement(name, 1);
}

} // namespace

float PropertyList::ReadFloat(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
        ++at;
    }
    if (at < text.size() && text[at] == '+') {
        ++at;
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    (void)end;
    if (error != std::errc() || !std::isfinite(value)) {
        return 0.0f;
    }
    return value;
}

std::optional<PropertyList::NumberDictionary> PropertyList::ParseNumberDictionary(std::string_view text)
{
    if (text.size() > MAX_BYTES) {
        return std::nullopt;
    }
    PlistReader reader(text);
    reader.SkipProlog();
    vmk::string name;
    bool closing = false;
    bool empty = false;
    if (!reader.ReadTag(name, closing, empty) || name != "plist" || closing || empty) {
        return std::nullopt;
    }
    if (!reader.ReadTag(name, closing, empty) || name != "dict" || closing) {
        return std::nullopt;
    }
    NumberDictionary dictionary;
    if (!empty) {
        for (;;) {
            if (!reader.ReadTag(name, closing, empty)) {
                return std::nullopt;
            }
            if (closing && name == "dict") {
                break;
            }
            vmk::string key;
            if (closing || empty || name != "key" || !reader.ReadText("key", key)) {
                return std::nullopt;
            }
            float value = 0.0f;
            if (!ReadValue(reader, value) || dictionary.size() >= MAX_ENTRIES) {
                return std::nullopt;
            }
            // A repeated key keeps its last value.
            dictionary[key] = value;
        }
    }
    if (!reader.ReadTag(name, closing, empty) || name != "plist" || !closing) {
        return std::nullopt;
    }
    reader.SkipBlanksAndComments();
    if (!reader.AtEnd()) {
        return std::nullopt;
    }
    return dictionary;
}

std::optional<PropertyList::NumberDictionary> PropertyList::ReadNumberDictionary(const vmk::string& path)
{
    const std::optional<vmk::string> text = ResourceFile::Read(path, MAX_BYTES);
    if (!text) {
        return std::nullopt;
    }
    return ParseNumberDictionary(*text);
}

} // namespace zun
