// Masks the input as a typed console line. The masked copy keeps everything
// up to the hidden part and holds no byte of the hidden part except spaces,
// tabs and stars.

#include "libs/console/SensitiveCommandTable.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

const zun::SensitiveCommandTable& Table()
{
    static const zun::SensitiveCommandTable s_table = [] {
        zun::SensitiveCommandTable table;
        table.Add("login", 1);
        table.Add("pin", 0);
        table.Add("a", 2);
        return table;
    }();
    return s_table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(pData), size);
    vmk::string out;
    const bool masked = Table().MaskSensitiveArguments(out, line);
    if (!masked) {
        if (out != line) {
            abort();
        }
        return 0;
    }
    if (out.size() > line.size()) {
        abort();
    }
    // The shown part is a prefix of the line; the rest is stars and separators.
    size_t shown = 0;
    while (shown < out.size() && out[shown] == line[shown]) {
        ++shown;
    }
    for (size_t i = shown; i < out.size(); ++i) {
        if (out[i] != '*' && out[i] != ' ' && out[i] != '\t') {
            abort();
        }
    }
    return 0;
}
