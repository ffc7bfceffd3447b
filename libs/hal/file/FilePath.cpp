#include "libs/hal/file/FilePath.h"

#include <cerrno>
#include <unistd.h>

namespace zun {

namespace {

bool IsSplitSeparator(char c)
{
    return c == '/' || c == '\\' || c == ':';
}

bool IsJoinSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

FilePath FilePath::GetFileName() const
{
    const std::string_view text = view();
    for (size_t i = text.size(); i > 0; --i) {
        if (IsSplitSeparator(text[i - 1])) {
            return FilePath(text.substr(i));
        }
    }
    return *this;
}

FilePath FilePath::GetParent() const
{
    const std::string_view text = view();
    // The first character is never taken as a separator.
    for (size_t i = text.size(); i > 1; --i) {
        if (IsSplitSeparator(text[i - 1])) {
            return FilePath(text.substr(0, i - 1));
        }
    }
    return FilePath();
}

FilePath FilePath::Join(std::string_view name) const
{
    FilePath joined(*this);
    joined.Append(name);
    return joined;
}

FilePath& FilePath::Append(std::string_view name)
{
    if (m_text.empty()) {
        m_text = name;
        return *this;
    }
    if (!IsJoinSeparator(m_text.back())) {
        m_text.push_back('/');
    }
    m_text.append(name);
    return *this;
}

bool FilePath::Exists() const
{
    if (empty()) {
        return false;
    }
    if (access(c_str(), R_OK | W_OK) == 0) {
        return true;
    }
    return errno == EACCES || errno == EROFS;
}

} // namespace zun
