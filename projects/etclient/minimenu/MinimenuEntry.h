#pragma once
// One line of the minimenu: the action it runs and the subject it names.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <string_view>

namespace zun {

namespace tidemark {
class IfType;
} // namespace tidemark

// What an entry is about: the builders hand these six fields over together.
struct MinimenuSubject {
    static constexpr int32_t KIND_NONE = 0;
    static constexpr int32_t KIND_TILE = 1;
    static constexpr int32_t KIND_NPC = 2;
    static constexpr int32_t KIND_LOC = 3;
    static constexpr int32_t KIND_OBJECT = 4;
    static constexpr int32_t KIND_PLAYER = 6;
    static constexpr int32_t KIND_COMPONENT = 7;
    // How a component whose reference has gone is found again.
    static constexpr int32_t REF_NONE = 0;
    static constexpr int32_t REF_KEEP = 1;
    static constexpr int32_t REF_REFETCH = 2;

    vmk::string m_target;
    int32_t m_kind = KIND_NONE;
    int64_t m_typecode = -1;
    int32_t m_count = 0;
    vmk::weak_ptr<tidemark::IfType> m_component;
    int32_t m_componentRefKind = REF_NONE;
};

struct MinimenuEntry {
    // Flag bits.
    static constexpr int32_t FLAG_DEFAULT_INV_OP = 1;
    static constexpr int32_t FLAG_COMPONENT_OP = 2;
    static constexpr int32_t FLAG_EXTRA_OPTION = 4;

    static void Set(MinimenuEntry& entry, std::string_view option, const MinimenuSubject& subject, int32_t param0,
                    int32_t param1, int32_t action, int32_t identifier, int32_t flags);

    // The live component, or the component fetched again by its ids when the
    // reference kind allows it; empty otherwise.
    vmk::shared_ptr<tidemark::IfType> GetComponent() const;

    int32_t param0 = 0;
    int32_t param1 = 0;
    int32_t action = 0;
    int32_t identifier = 0;
    int32_t flags = 0;
    vmk::string option;
    vmk::string target;
    int32_t subjectKind = MinimenuSubject::KIND_NONE;
    int64_t subjectTypecode = -1;
    int32_t subjectCount = 0;
    vmk::weak_ptr<tidemark::IfType> component;
    int32_t componentRefKind = MinimenuSubject::REF_NONE;
};

} // namespace zun
