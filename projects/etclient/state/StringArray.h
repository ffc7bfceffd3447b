#pragma once
// The value of one string client variable: an ordered list of strings that
// scripts grow, edit and search, and that the client-variable store keeps
// per variable id and saves in the preferences file. The `changed` flag
// tells the owner that the list was modified since the owner last cleared
// it: every operation sets it only when it really changed something, and
// none clears it. Logic thread only.
//
// The file holds the number of strings in 16 bits, so a list never grows
// past MAX_SIZE strings: adding or inserting to a full list does nothing.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {

class StringArray {
public:
    static constexpr int32_t MAX_SIZE = 65535;

    // Appends `s`, duplicates allowed.
    void Add(vmk::string s);
    // Appends `s` unless an equal element exists.
    void AddUnique(vmk::string s);
    // Inserts before element `index` (0 .. Size - 1); Size itself and every
    // index outside do nothing (appending is Add).
    void Insert(int32_t index, vmk::string s);
    // Replaces element `index` when it differs from `s`.
    void Set(int32_t index, vmk::string s);
    // Element `index`, or the empty string outside 0 .. Size - 1.
    vmk::string Get(int32_t index) const;
    int32_t Size() const { return static_cast<int32_t>(m_elements.size()); }
    // Removes every element equal to `s`, keeping the order of the others.
    void Remove(std::string_view s);
    void RemoveAt(int32_t index);
    void Clear();
    // Whether an element equals `s`; with `usePatterns` each element is a
    // pattern ('*' any run, '%' one character, '#' one digit) matched
    // against the whole of `s`.
    bool Contains(std::string_view s, bool usePatterns) const;

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

private:
    bool IsIndex(int32_t index) const { return index >= 0 && index < Size(); }

    vmk::vector<vmk::string> m_elements;
    bool m_changed = false;
};

} // namespace zun
