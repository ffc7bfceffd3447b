#include "libs/game/kestrel5/scene/entities/PassVisibility.h"

#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"

#include <algorithm>

namespace zun::game {

vmk::vector<PartStateMap::State>::iterator PartStateMap::LowerBound(int32_t partId)
{
    return std::lower_bound(m_states.begin(), m_states.end(), partId,
                            [](const State& state, int32_t id) { return state.partId < id; });
}

PartStateMap::State& PartStateMap::FindOrInsert(int32_t partId)
{
    auto it = LowerBound(partId);
    if (it == m_states.end() || it->partId != partId) {
        it = m_states.insert(it, State{partId, 0, 0});
    }
    return *it;
}

const PartStateMap::State* PartStateMap::Find(int32_t partId) const
{
    const auto it = std::lower_bound(m_states.begin(), m_states.end(), partId,
                                     [](const State& state, int32_t id) { return state.partId < id; });
    return it != m_states.end() && it->partId == partId ? &*it : nullptr;
}

uint8_t PartStateMap::GetHideFlags(int32_t partId) const
{
    const State* pState = Find(partId);
    return pState != nullptr ? pState->hide : 0;
}

void PartStateMap::EraseIfEmpty(vmk::vector<State>::iterator it)
{
    if (it->hide == 0 && it->highlight == 0) {
        m_states.erase(it);
    }
}

bool PartStateMap::ClearHideFlags(int32_t partId, uint8_t flags)
{
    const auto it = LowerBound(partId);
    if (it == m_states.end() || it->partId != partId || (it->hide & flags) != flags) {
        return false;
    }
    it->hide = uint8_t(it->hide & ~flags);
    EraseIfEmpty(it);
    return true;
}

bool PartStateMap::ClearHighlightFlags(int32_t partId, uint8_t flags)
{
    const auto it = LowerBound(partId);
    if (it == m_states.end() || it->partId != partId || (it->highlight & flags) == 0) {
        return false;
    }
    it->highlight = uint8_t(it->highlight & ~flags);
    EraseIfEmpty(it);
    return true;
}

bool PartStateMap::HasInitialHideOrHighlight() const
{
    return std::any_of(m_states.begin(), m_states.end(), [](const State& state) {
        return (state.hide & HIDE_INITIALLY_HIDDEN) != 0 || state.highlight != 0;
    });
}

void PartStateMap::ToVisibilityList(graphics::ModelVisibilityList& out) const
{
    out.Clear();
    for (const State& state : m_states) {
        out.Set(state.partId, state.hide != 0, state.highlight);
    }
}

} // namespace zun::game
