#pragma once
// The parameter map of a configuration record: values by int32 key, kept
// sorted, each an integer or a text. The types that carry one (map
// elements, quests) create it from their parameter opcode and share it
// through ConfigType::GetShared; it is read-only once the record is
// published.

#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/vmk/SmallContainers.h"

#include <cstdint>

namespace zun::game {

struct ConfigParamMap {
    vmk::flat_map<int32_t, VarValue> m_values;
};

} // namespace zun::game
