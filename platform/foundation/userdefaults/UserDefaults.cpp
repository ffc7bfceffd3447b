#include "platform/foundation/userdefaults/UserDefaults.h"

#include <charconv>
#include <cstdio>

namespace zun::platform {

namespace {

// The leading decimal value of a text: blanks, a sign, digits; 0 without
// digits, clamped to 64 bits.
int64_t LeadingInteger(std::string_view text)
{
    size_t i = text.find_first_not_of(" \t\n");
    if (i == std::string_view::npos) {
        return 0;
    }
    text.remove_prefix(i);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        return !text.empty() && text.front() == '-' ? INT64_MIN : INT64_MAX;
    }
    (void)ptr;
    return value;
}

} // namespace

UserDefaults& UserDefaults::Standard()
{
    static UserDefaults s_standard;
    return s_standard;
}

void UserDefaults::Set(std::string_view key, Value value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_values.find(key);
    if (it != m_values.end()) {
        it->second = std::move(value);
    } else {
        m_values.emplace(vmk::string(key), std::move(value));
    }
}

void UserDefaults::SetBool(std::string_view key, bool value)
{
    Set(key, Value(value));
}

void UserDefaults::SetInteger(std::string_view key, int64_t value)
{
    Set(key, Value(value));
}

void UserDefaults::SetString(std::string_view key, std::string_view value)
{
    Set(key, Value(vmk::string(value)));
}

bool UserDefaults::BoolForKey(std::string_view key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return false;
    }
    if (const bool* pBool = std::get_if<bool>(&it->second)) {
        return *pBool;
    }
    if (const int64_t* pInteger = std::get_if<int64_t>(&it->second)) {
        return *pInteger != 0;
    }
    const vmk::string& text = std::get<vmk::string>(it->second);
    return text == "YES" || text == "yes" || text == "true" || text == "TRUE" || LeadingInteger(text) != 0;
}

int64_t UserDefaults::IntegerForKey(std::string_view key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return 0;
    }
    if (const bool* pBool = std::get_if<bool>(&it->second)) {
        return *pBool ? 1 : 0;
    }
    if (const int64_t* pInteger = std::get_if<int64_t>(&it->second)) {
        return *pInteger;
    }
    return LeadingInteger(std::get<vmk::string>(it->second));
}

std::optional<vmk::string> UserDefaults::StringForKey(std::string_view key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return std::nullopt;
    }
    if (const vmk::string* pText = std::get_if<vmk::string>(&it->second)) {
        return *pText;
    }
    char text[24];
    const int64_t number = std::holds_alternative<bool>(it->second) ? (std::get<bool>(it->second) ? 1 : 0)
                                                                   : std::get<int64_t>(it->second);
    snprintf(text, sizeof(text), "%lld", static_cast<long long>(number));
    return vmk::string(text);
}

bool UserDefaults::HasObjectForKey(std::string_view key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.find(key) != m_values.end();
}

void UserDefaults::RemoveObjectForKey(std::string_view key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_values.find(key);
    if (it != m_values.end()) {
        m_values.erase(it);
    }
}

} // namespace zun::platform
