#pragma once
// The event masks the server sets on interface components: one mask per
// (component, sub id), where the component is its combined id
// (interface << 16 | component) and sub id -1 stands for the component
// itself. The server sets them a range of sub ids at a time (up to 65536),
// so the masks are kept as ranges: a message costs its ranges, not its sub
// ids. Closing an interface removes the masks of exactly its components.
// Logic thread only.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <optional>

namespace zun {

class ComponentEvents {
public:
    // Sub ids [first, last] of the component take the mask, replacing what
    // they had. Nothing when last < first.
    void Set(int32_t component, int32_t first, int32_t last, int32_t mask);
    // The same, but sub ids that have a mask keep it.
    void Add(int32_t component, int32_t first, int32_t last, int32_t mask);
    // The mask of one sub id, if one was set.
    std::optional<int32_t> Get(int32_t component, int32_t subId) const
    {
        // Most trees walked carry no masks at all.
        if (m_components.empty()) {
            return std::nullopt;
        }
        return Find(component, subId);
    }
    // Removes every mask of the interface's components.
    void RemoveInterface(int32_t interfaceId);
    void Clear() { m_components.clear(); }
    bool IsEmpty() const { return m_components.empty(); }
    // The number of ranges held (for the tests of their merging).
    size_t GetRangeCount() const;

private:
    struct Range {
        int32_t m_last = 0;
        int32_t m_mask = 0;
    };
    // Ranges of one component by first sub id; they never overlap.
    using Ranges = vmk::map<int32_t, Range>;

    std::optional<int32_t> Find(int32_t component, int32_t subId) const;

    // Keyed by the combined id as unsigned, so that the components of one
    // interface are one run of keys.
    vmk::map<uint32_t, Ranges> m_components;
};

} // namespace zun
