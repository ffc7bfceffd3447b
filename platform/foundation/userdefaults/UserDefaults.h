#pragma once
// Stand-in for the platform's user defaults: a small key-value store of
// bools, integers and strings. The standard store lives in the process; the
// platform's own persistence has no equivalent here, so values last until
// the process ends. Any thread.
//
// Reading a key as another kind than it was stored converts as the
// platform does: numbers and bools into each other (non-zero is true),
// numbers and bools into their decimal text, and strings into numbers by
// their leading decimal value or into bools by "YES"/"true"/a non-zero
// number. A missing key reads as false, 0 or no string.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <variant>

namespace zun::platform {

class UserDefaults {
public:
    // The process's standard store.
    static UserDefaults& Standard();

    void SetBool(std::string_view key, bool value);
    void SetInteger(std::string_view key, int64_t value);
    // setObject:forKey: with a string.
    void SetString(std::string_view key, std::string_view value);

    bool BoolForKey(std::string_view key) const;
    int64_t IntegerForKey(std::string_view key) const;
    // None when the key is missing.
    std::optional<vmk::string> StringForKey(std::string_view key) const;

    // Whether the dictionary representation holds the key.
    bool HasObjectForKey(std::string_view key) const;
    void RemoveObjectForKey(std::string_view key);

private:
    using Value = std::variant<bool, int64_t, vmk::string>;

    void Set(std::string_view key, Value value);

    mutable std::mutex m_mutex;
    vmk::map<vmk::string, Value, std::less<>> m_values;
};

} // namespace zun::platform
