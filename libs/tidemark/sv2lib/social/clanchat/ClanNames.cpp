#include "libs/tidemark/sv2lib/social/clanchat/ClanNames.h"

#include <algorithm>
#include <numeric>

namespace zun::tidemark {

void LowerAscii(vmk::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

vmk::vector<int32_t> SortedSlots(const vmk::vector<vmk::string>& keys)
{
    vmk::vector<int32_t> slots(keys.size());
    std::iota(slots.begin(), slots.end(), 0);
    // char_traits<char> compares as unsigned bytes, and a prefix sorts first.
    std::stable_sort(slots.begin(), slots.end(),
                     [&](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
    return slots;
}

bool CutUtf8(vmk::string& text, size_t limit)
{
    if (text.size() <= limit) {
        return false;
    }
    size_t end = limit;
    // Back off over continuation bytes so that no character is split.
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return true;
}

} // namespace zun::tidemark
