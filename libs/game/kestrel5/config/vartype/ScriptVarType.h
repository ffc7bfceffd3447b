#pragma once
// The script variable types: 102 types, each with an id (0 to 133), a legacy
// type character (one code-page byte), the base kind in which its values are
// held and carried, and a default value of that kind. Formats name a type by
// id (variable definitions) or by character (older enum and parameter
// opcodes). Built once per run after the base kinds and read-only until it
// is taken down, before the base kinds.

#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/VarValue.h"

#include <cstdint>

namespace zun::game {

class ScriptVarType {
public:
    static constexpr int32_t COUNT = 102;
    static constexpr int32_t MAX_ID = 133;

    const int32_t id;
    const uint8_t legacyChar;
    const BaseVarType* const baseType;
    const VarValue defaultValue;

    // Builds every type. The base kinds must exist; building twice is fatal.
    static void CreateAll();
    // Frees every type; lookups answer none afterwards.
    static void DestroyAll();
    static bool AreCreated();

    // The type of an id, or null for an id without one (any int32 may be
    // asked: ids come from content).
    static const ScriptVarType* FromId(int32_t id);
    // The type first registered for a character (63 gives id 126, not 127),
    // or null.
    static const ScriptVarType* FromLegacyChar(uint8_t legacyChar);

    ScriptVarType(int32_t id_, uint8_t legacyChar_, const BaseVarType* baseType_, const VarValue& defaultValue_)
        : id(id_)
        , legacyChar(legacyChar_)
        , baseType(baseType_)
        , defaultValue(defaultValue_)
    {
    }
    ScriptVarType(const ScriptVarType&) = delete;
    ScriptVarType& operator=(const ScriptVarType&) = delete;
};

} // namespace zun::game
