#include "projects/etclient/options/PositionOption.h"

#include "libs/codec/Base64.h"

namespace zun {

bool PositionOption::DecodeGroups(std::string_view text, vmk::vector<uint8_t>& out)
{
    const Base64& codec = Base64::Instance();
    out.clear();
    out.reserve(text.size() / 4 * 3 + 3);
    for (size_t group = 0; group < text.size(); group += 4) {
        const int32_t first = codec.ValueOf(text[group]);
        if (first < 0) {
            out.clear();
            return false;
        }
        int32_t values[4] = {first, -1, -1, -1};
        int32_t count = 1;
        while (count < 4 && group + size_t(count) < text.size()) {
            const int32_t value = codec.ValueOf(text[group + size_t(count)]);
            if (value < 0) {
                break;
            }
            values[count++] = value;
        }
        if (count >= 2) {
            out.push_back(uint8_t((values[0] << 2) | (values[1] >> 4)));
        }
        if (count >= 3) {
            out.push_back(uint8_t(((values[1] & 15) << 4) | (values[2] >> 2)));
        }
        if (count == 4) {
            out.push_back(uint8_t(((values[2] & 3) << 6) | values[3]));
        } else {
            // A shortened group ends the data.
            break;
        }
    }
    return true;
}

bool PositionOption::SetFromString(std::string_view text)
{
    vmk::vector<uint8_t> block;
    if (!DecodeGroups(text, block)) {
        return false;
    }
    return Set(std::move(block), true);
}

vmk::string PositionOption::ToString() const
{
    vmk::string text;
    Base64::Instance().Encode(text, m_value.data(), m_value.size());
    return text;
}

} // namespace zun
