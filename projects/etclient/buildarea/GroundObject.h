#pragma once
// One entry of a build-area tile's ground-object list: an object id and its
// count, held by a shared pointer so that the list, the drawn stack and the
// scripts that run for it can all keep it. The highlighting may attach a
// highlight record. Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <optional>

namespace zun {

// The highlighting's 8-byte record of a highlighted object; the stack of a
// tile shows the one of lowest type.
struct GroundObjHighlight {
    uint8_t m_type = 0;
    uint8_t m_bytes[7] = {};
};

class GroundObject {
public:
    GroundObject(int32_t id, int32_t count) : m_id(id), m_count(count) {}

    int32_t m_id;
    int32_t m_count;
    std::optional<GroundObjHighlight> m_highlight;
    // The client's: the pile's order key (count x the object's unit value)
    // as last worked out, for the count it was worked out for, and when the
    // object came (a rising number; 0: not through the zone messages).
    int64_t m_value = 0;
    int32_t m_valueCount = 0;
    bool m_hasValue = false;
    uint64_t m_arrival = 0;
};

// A tile's pile, in ascending value (equal values in the order they came):
// the last entry is the stack's top. Moving a list moves its head only.
using GroundObjList = vmk::vector<vmk::shared_ptr<GroundObject>>;

} // namespace zun
