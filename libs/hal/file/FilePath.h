#pragma once
// The path string of the whole system: bytes as given (UTF-8 in practice),
// never normalised. Short paths live inside the object; longer ones move to
// the heap and keep working.

#include "libs/vmk/SmallString.h"

#include <cstddef>
#include <string_view>

namespace zun {

class FilePath {
public:
    static constexpr size_t INLINE_CAPACITY = 259;

    FilePath() = default;
    FilePath(const char* text) : m_text(text) {}
    FilePath(std::string_view text) : m_text(text) {}

    const char* c_str() const { return m_text.c_str(); }
    std::string_view view() const { return m_text.view(); }
    size_t size() const { return m_text.size(); }
    size_t length() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    void clear() { m_text.clear(); }
    bool IsInline() const { return m_text.IsInline(); }

    // The text after the last '/', '\\' or ':'; the whole path when there is
    // none; empty when the path ends in one.
    FilePath GetFileName() const;
    // The text before the last separator, a separator in the first position
    // never counting ("/a" has an empty parent); empty when there is none.
    FilePath GetParent() const;
    // This path, '/' unless it already ends in '/' or '\\', then the name;
    // the name alone when this path is empty.
    FilePath Join(std::string_view name) const;
    FilePath& Append(std::string_view name);
    FilePath& Append(const char* name) { return Append(std::string_view(name != nullptr ? name : "")); }
    FilePath& Append(const FilePath& name) { return Append(name.view()); }

    // True when the path is there, even when it is not fully usable (read
    // and write access, or refused with EACCES or EROFS).
    bool Exists() const;

    friend bool operator==(const FilePath& a, const FilePath& b) { return a.view() == b.view(); }
    friend bool operator==(const FilePath& a, std::string_view b) { return a.view() == b; }

private:
    vmk::SmallString<INLINE_CAPACITY> m_text;
};

} // namespace zun
