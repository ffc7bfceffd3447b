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
    using Values = vmk::flat_map<int32_t, VarValue>;

    Values m_values;
    // The pairs of the record's parameter opcodes in stream order, while its
    // decode loop runs; the loop's end sorts them into m_values
    // (ConfigParamBlock.h), so this is empty in every published record.
    Values::sequence_type m_pending;
};

} // namespace zun::game
