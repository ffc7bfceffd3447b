#pragma once
// The name of a player or account, kept twice: the display text exactly as
// given (UTF-8), and a normalised key in which case, accented Latin letters
// and the separators space, hyphen and underscore no longer differ. Every
// comparison of names goes through the key. A name whose key is empty is
// invalid: it keeps its display text but equals every other invalid name.
// The key, at most LONG_KEY_LIMIT bytes, is kept inline with its size, so a
// name is one string and a small array.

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
    // The key; valid while the name lives and is not changed.
    std::string_view GetNormalisedName() const { return std::string_view(m_key, m_keySize); }
    bool IsValid() const { return m_keySize != 0; }

    // 32-bit FNV-1 of the key; 0 for an invalid name.
    uint32_t Hash() const
    {
        if (m_keySize == 0) {
            return 0;
        }
        uint32_t hash = 0x811C9DC5u;
        for (size_t i = 0; i < m_keySize; ++i) {
            hash *= 16777619u;
            hash ^= static_cast<uint8_t>(m_key[i]);
        }
        return hash;
    }
    // Key order; invalid names sort after valid ones and equal each other.
    static int Compare(const PlayerName& a, const PlayerName& b);
    static bool Equals(const PlayerName& a, const PlayerName& b)
    {
        return a.GetNormalisedName() == b.GetNormalisedName();
    }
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
    // Writes the key of `text` to `key` (room for LONG_KEY_LIMIT + 1 bytes)
    // and answers its size: 0 when the text has no key.
    static size_t NormaliseInto(std::string_view text, int32_t nameMode, char* key);
    void SetKey(int32_t nameMode);

    vmk::string m_displayName;
    // The key's bytes, then its size; the bytes past the size are unused
    // (one more than the longest key, the room that making it needs).
    char m_key[LONG_KEY_LIMIT + 1] = {};
    uint8_t m_keySize = 0;
};

// The text, or empty when it is empty or begins with "#" (not drawn).
vmk::string DisplayableName(std::string_view text);

} // namespace zun::tidemark
