#pragma once
// The name of a player or account, kept twice: the display text exactly as
// given (UTF-8), and a key in which case, the accented Latin letters and the
// separators (space, hyphen, underscore, no-break space) no longer differ.
// Every comparison of names goes through the key: the name lists hash it,
// the message handlers look names up by it, the scripts sort by it.
//
// A name whose key comes out empty is invalid: it keeps its display text,
// hashes to 0 and equals every other invalid name. The key is at most 12
// bytes, or 20 in name mode 5 (the mode is the client's setting; clan code
// passes 0).

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class PlayerName {
public:
    static constexpr int32_t LONG_NAME_MODE = 5;
    static constexpr size_t NAME_LIMIT = 12;
    static constexpr size_t LONG_NAME_LIMIT = 20;

    PlayerName() = default;
    explicit PlayerName(std::string_view displayName, int32_t nameMode = 0);
    explicit PlayerName(const char* displayName, int32_t nameMode = 0)
        : PlayerName(std::string_view(displayName), nameMode)
    {
    }
    // Takes the caller's string over (it is left empty).
    PlayerName(vmk::string&& displayName, int32_t nameMode);

    const vmk::string& GetDisplayName() const { return m_displayName; }
    const vmk::string& GetNormalisedName() const { return m_normalisedName; }
    bool IsValid() const { return !m_normalisedName.empty(); }

    // FNV-1 over the key; 0 for an invalid name.
    uint32_t Hash() const;
    // Invalid names sort after valid ones; valid keys compare as unsigned
    // bytes, a prefix first. Negative, 0 or positive.
    static int32_t Compare(const PlayerName& a, const PlayerName& b);
    static bool Equals(const PlayerName& a, const PlayerName& b) { return a.m_normalisedName == b.m_normalisedName; }

    // The key of a display text: trimmed of separators at both ends, the
    // refused characters dropped, the rest mapped one byte each; empty when
    // nothing is left or the key passes the mode's limit. Only the text
    // before a NUL counts.
    static vmk::string Normalise(std::string_view text, int32_t nameMode);

    // Hash and equality functors for the containers keyed by name.
    struct Hasher {
        size_t operator()(const PlayerName& name) const { return name.Hash(); }
    };
    struct Equal {
        bool operator()(const PlayerName& a, const PlayerName& b) const { return Equals(a, b); }
    };

private:
    vmk::string m_displayName;
    vmk::string m_normalisedName;
};

// The text itself, or empty when it is empty or begins with '#' (a name the
// title screen does not draw).
vmk::string DisplayableName(std::string_view text);

} // namespace zun::tidemark
