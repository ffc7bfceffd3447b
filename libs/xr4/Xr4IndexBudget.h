#pragma once
// What the tables decoded from one archive index may take. An index is
// outside data, and a few bytes of bzip2 unpack to megabytes of payload, so
// neither the payload's size nor the counts it declares may size a table:
// - Slots follow the ids listed. A table (the group table, or one group's
//   file table) that lists L ids may span SLOTS_PER_ID x (L + 1) slots
//   (ids and the holes below them); slots beyond that come from one
//   allowance of SLOT_ALLOWANCE for the whole index.
// - Memory has an absolute cap: every table the decoder allocates is
//   charged before it is allocated, and the index fails once the charges
//   pass MAX_TABLE_BYTES.
// Both index decoders (the legacy archive's and the engine's) use it;
// docs/content-archive-limits.md states the rule.

#include <cstdint>

namespace zun {

class Xr4IndexBudget {
public:
    static constexpr uint64_t SLOTS_PER_ID = 4;
    static constexpr uint64_t SLOT_ALLOWANCE = uint64_t(1) << 16;
    static constexpr uint64_t MAX_TABLE_BYTES = uint64_t(64) << 20;

    // False when a table of `slots` slots listing `listed` ids is beyond the
    // rule; otherwise takes what it needs of the allowance.
    bool TakeSlots(uint64_t listed, uint64_t slots);
    // False when `count` elements of `size` bytes would pass the cap;
    // otherwise charges them.
    bool TakeBytes(uint64_t count, uint64_t size);

    uint64_t GetBytesLeft() const { return m_bytesLeft; }
    uint64_t GetSlotAllowanceLeft() const { return m_slotAllowanceLeft; }

private:
    uint64_t m_slotAllowanceLeft = SLOT_ALLOWANCE;
    uint64_t m_bytesLeft = MAX_TABLE_BYTES;
};

} // namespace zun
