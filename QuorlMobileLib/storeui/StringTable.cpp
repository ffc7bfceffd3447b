#include "QuorlMobileLib/storeui/StringTable.h"

#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/ResourceBundle.h"
#include "QuorlMobileLib/storeui/ResourceFile.h"
#include "platform/foundation/bundle/MainBundle.h"

#include <unicode/ucasemap.h>

namespace zun {

namespace {

class StringsReader {
public:
    explicit StringsReader(std::string_view text) : m_text(text) {}

    // Blanks and comments; false on an unclosed comment.
    bool Skip()
    {
        for (;;) {
            while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' ||
                                            m_text[m_at] == '\r')) {
                ++m_at;
            }
            if (m_text.substr(m_at).starts_with("/*")) {
                const size_t end = m_text.find("*/", m_at + 2);
                if (end == std::string_view::npos) {
                    return false;
                }
                m_at = end + 2;
            } else if (m_text.substr(m_at).starts_with("//")) {
                const size_t end = m_text.find('\n', m_at);
                m_at = end == std::string_view::npos ? m_text.size() : end + 1;
            } else {
                return true;
            }
        }
    }

    bool AtEnd() const { return m_at >= m_text.size(); }

    bool Take(char expected)
    {
        if (!Skip() || m_at >= m_text.size() || m_text[m_at] != expected) {
            return false;
        }
        ++m_at;
        return true;
    }

    bool ReadQuoted(vmk::string& out)
    {
        if (!Take('"')) {
            return false;
        }
        out.clear();
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"') {
                return true;
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (m_at >= m_text.size()) {
                return false;
            }
            const char escaped = m_text[m_at++];
            out.push_back(escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped);
        }
        return false;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

const std::optional<StringTable::Entries>& LoadedTable()
{
    static const std::optional<StringTable::Entries> s_table = [] {
        std::optional<StringTable::Entries> table;
        const std::optional<vmk::string> bundle = ResourceBundle::bundle();
        if (!bundle) {
            return table;
        }
        const std::optional<vmk::string> path =
            platform::PathForResource(StringTable::TABLE_NAME, StringTable::TABLE_TYPE, *bundle);
        if (!path) {
            return table;
        }
        const std::optional<vmk::string> text = ResourceFile::Read(*path, StringTable::MAX_BYTES);
        if (text) {
            table = StringTable::Parse(*text);
        }
        if (!table) {
            g_mobileLog.Warn("The store's string table could not be read");
        }
        return table;
    }();
    return s_table;
}

} // namespace

std::optional<StringTable::Entries> StringTable::Parse(std::string_view text)
{
    if (text.size() > MAX_BYTES) {
        return std::nullopt;
    }
    StringsReader reader(text);
    Entries entries;
    for (;;) {
        if (!reader.Skip()) {
            return std::nullopt;
        }
        if (reader.AtEnd()) {
            return entries;
        }
        vmk::string key;
        vmk::string value;
        if (!reader.ReadQuoted(key) || !reader.Take('=') || !reader.ReadQuoted(value) || !reader.Take(';')) {
            return std::nullopt;
        }
        entries[key] = std::move(value);
    }
}

vmk::string StringTable::UpperCase(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* pMap = ucasemap_open("", 0, &status);
    if (U_FAILURE(status) || pMap == nullptr || text.size() > (1u << 20)) {
        return vmk::string(text);
    }
    // Upper case takes at most three times the bytes (one letter may become
    // three).
    vmk::string upper(text.size() * 3 + 4, '\0');
    const int32_t length = ucasemap_utf8ToUpper(pMap, upper.data(), static_cast<int32_t>(upper.size()), text.data(),
                                                static_cast<int32_t>(text.size()), &status);
    ucasemap_close(pMap);
    if (U_FAILURE(status) || length < 0) {
        return vmk::string(text);
    }
    upper.resize(static_cast<size_t>(length));
    return upper;
}

vmk::string StringTable::Text(std::string_view key)
{
    const std::optional<Entries>& table = LoadedTable();
    if (table) {
        const auto found = table->find(key);
        if (found != table->end()) {
            return found->second;
        }
    }
    return vmk::string(key);
}

} // namespace zun
