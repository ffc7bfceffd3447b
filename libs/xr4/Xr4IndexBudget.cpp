#include "libs/xr4/Xr4IndexBudget.h"

namespace zun {

bool Xr4IndexBudget::TakeSlots(uint64_t listed, uint64_t slots)
{
    // Listed ids are bounded by the payload (2^31 at most), so the product
    // cannot wrap.
    const uint64_t free = SLOTS_PER_ID * (listed + 1);
    if (slots <= free) {
        return true;
    }
    const uint64_t extra = slots - free;
    if (extra > m_slotAllowanceLeft) {
        return false;
    }
    m_slotAllowanceLeft -= extra;
    return true;
}

bool Xr4IndexBudget::TakeBytes(uint64_t count, uint64_t size)
{
    // Division instead of a product that could wrap.
    if (size != 0 && count > m_bytesLeft / size) {
        m_bytesLeft = 0;
        return false;
    }
    m_bytesLeft -= count * size;
    return true;
}

} // namespace zun
