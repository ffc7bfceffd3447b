#pragma once
// The name of a player or account, kept twice: the display text exactly as
// given (UTF-8), and a normalised key in which case, accented Latin letters
// and the separators space, hyphen and underscore no longer differ. Every
// comparison of names goes through the key. A name whose key is empty is
// invalid: it keeps its display text but equals every other invalid name.

#include "libs/vmk/Containers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class PlayerName {
public:
    // The name mode that allows 20-byte keys; every other mode allows 12.
    static constexpr int32_t LONG_NAME_MODE = 5;
    static constexpr size_t LONG_KEY_LIMIT = 20;
    static constexpr size_t KEY_LIMIT = 12;

    PlayerName() = default;
    explicit PlayerName(const vmk::string& displayName, int32_t nameMode = 0);
    // Takes the caller's text over (it is left empty).
    PlayerName(vmk::string&& displayName, int32_t nameMode);
    explicit PlayerName(std::string_view displayName, int32_t nameMode = 0);
    explicit PlayerName(const char* displayName, int32_t nameMode = 0)
        : PlayerName(std::string_view(displayName), nameMode)
    {
    }

    const vmk::string& GetDisplayName() const { return m_displayName; }
    const vmk::string& GetNormalisedName() const { return m_normalisedName; }
    bool IsValid() const { return !m_normalisedName.empty(); }

    // 32-bit FNV-1 of the key; 0 for an invalid name.
    uint32_t Hash() const
    {
        if (m_normalisedName.empty()) {
            return 0;
        }
        uint32_t hash = 0x811C9DC5u;
        for (const char c : m_normalisedName) {
            hash *= 16777619u;
            hash ^= static_cast<uint8_t>(c);
        }
        return hash;
    }
    // Key order; invalid names sort after valid ones and equal each other.
    static int Compare(const PlayerName& a, const PlayerName& b);
    static bool Equals(const PlayerName& a, const PlayerName& b) { return a.m_normalisedName == b.m_normalisedName; }
    // The key of a display text in a name mode; empty when the text has no
    // name character or the key is longer than the mode allows.
    static vmk::string Normalise(std::string_view text, int32_t nameMode);

    // Hash and equality functors for hash sets and maps of names.
    struct HashKey {
        size_t operator()(const PlayerName& name) const { return name.Hash(); }
    };
    struct EqualKey {
        bool operator()(const PlayerName& a, const PlayerName& b) const { return Equals(a, b); }
    };

private:
    vmk::string m_displayName;
    vmk::string m_normalisedName;
};

// The text, or empty when it is empty or begins with "#" (not drawn).
vmk::string DisplayableName(std::string_view text);

} // namespace zun::tidemark
