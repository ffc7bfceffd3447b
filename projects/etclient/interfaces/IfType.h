#pragma once
// An interface component: one record of an interface tree, addressed by its
// combined id, (interface << 16) | component. Components are shared: the
// interface tables, their parents, the overlays and the scripts hold
// references to the same record. This holds the fields the client core
// sets itself so far; the interface layer adds the rest of the record.

#include <cstdint>

namespace zun {

class IfType {
public:
    // Component types (`m_type`).
    static constexpr int32_t TYPE_LAYER = 0;

    explicit IfType(int32_t id) : m_id(id) {}

    // Set for components of the newer layout and those made at run time.
    bool m_isNewFormat = false;
    int32_t m_id;
    // Index among the parent's dynamic children; -1 for a static component.
    int32_t m_subId = -1;
    int32_t m_type = TYPE_LAYER;
    // Part of an entity overlay's tree: its parent is an overlay root.
    bool m_isOverlay = false;
    // Combined id of the parent layer; -1 for none.
    int32_t m_layer = -1;
};

} // namespace zun
