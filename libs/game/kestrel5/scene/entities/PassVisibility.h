#pragma once
// What a combined location hides and highlights of its merged model in one
// kind of render pass: a map sorted by part id (the id its member wrote into
// the merged model) to a byte of hide flags and a byte of highlight flags.
// The model leaves out the parts with hide flags and tints the ones with
// highlight flags (through the ModelVisibilityList it is handed). An entry
// whose two bytes both become 0 is erased, so the map holds only parts that
// differ from the plain model. Main thread only.

#include "libs/vmk/Containers.h"

#include <cstddef>
#include <cstdint>

namespace zun::graphics {
class ModelVisibilityList;
}

namespace zun::game {

class PartStateMap {
public:
    // Hide flags.
    static constexpr uint8_t HIDE_INITIALLY_HIDDEN = 1;
    static constexpr uint8_t HIDE_ROOF_OR_LEVEL = 2;
    static constexpr uint8_t HIDE_GROUND_DECORATION = 4;
    static constexpr uint8_t HIDE_ALL = 7;
    // Highlight flags (the forward pass's map only).
    static constexpr uint8_t HIGHLIGHT_STEADY = 1;
    static constexpr uint8_t HIGHLIGHT_FLASH = 2;

    struct State {
        int32_t partId = 0;
        uint8_t hide = 0;
        uint8_t highlight = 0;
    };

    void Reserve(size_t count) { m_states.reserve(count); }
    // The part's state, inserted with both bytes 0 when missing.
    State& FindOrInsert(int32_t partId);
    const State* Find(int32_t partId) const;
    uint8_t GetHideFlags(int32_t partId) const;
    // False when the part is missing or lacks one of `flags`; otherwise
    // clears them (erasing a state left with nothing).
    bool ClearHideFlags(int32_t partId, uint8_t flags);
    // False when the part is missing or has none of `flags`; otherwise
    // clears them (erasing a state left with nothing).
    bool ClearHighlightFlags(int32_t partId, uint8_t flags);
    // Some part is hidden for good or highlighted.
    bool HasInitialHideOrHighlight() const;
    // The model's view: every part with hide flags hidden, the highlight
    // flags as tint stages (bit 0 the steady tint, bit 1 the flash tint).
    void ToVisibilityList(graphics::ModelVisibilityList& out) const;

    const vmk::vector<State>& GetStates() const { return m_states; }
    bool IsEmpty() const { return m_states.empty(); }
    void Clear() { m_states.clear(); }

private:
    vmk::vector<State>::iterator LowerBound(int32_t partId);
    void EraseIfEmpty(vmk::vector<State>::iterator it);

    vmk::vector<State> m_states;
};

// One kind of render pass's visibility state.
struct PassVisibility {
    // Some member is hidden by roof removal or the visible level.
    uint8_t hiddenPresent = 0;
    // The last value the ground-decoration step applied.
    uint8_t groundDecorHidden = 0;
    // Hide flags changed (read and cleared for the forward pass only, by the
    // particle update).
    uint8_t changed = 1;
    PartStateMap parts;
};

} // namespace zun::game
