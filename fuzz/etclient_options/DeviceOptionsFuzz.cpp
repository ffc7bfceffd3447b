// Reads the input as the device preferences file (first byte even) or as
// the older binary preferences file (odd). Reading never fails hard, never
// sets a text option to a value with a line break, and what the store then
// saves settles: the file format loses blanks at the start of a value and
// takes an empty value for none (the option keeps its default), so the
// first save may read back otherwise, but what that reading saves reads
// back as the same file.

#include "projects/etclient/options/DeviceOptions.h"

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"

#include <cstdint>
#include <string>

namespace {

using zun::DeviceOptions;
using zun::FilePath;
using zun::fuzz::Check;

const std::string& Folder()
{
    static const zun::fuzz::RunFolder s_folder("quorl-fuzz-device-options");
    return s_folder.Path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const FilePath folder(Folder().c_str());
    DeviceOptions options(folder, "tidemark", "/library");
    if ((pData[0] & 1) == 0) {
        options.LoadText(std::string_view(reinterpret_cast<const char*>(pData + 1), size - 1));
    } else {
        options.MigrateLegacy(vmk::vector<uint8_t>(pData + 1, pData + size));
    }
    const vmk::string text = options.BuildText();
    size_t lines = 0;
    for (char character : text) {
        lines += character == '\n' ? 1 : 0;
    }
    Check(lines == 20);
    DeviceOptions again(folder, "tidemark", "/library");
    again.LoadText(text);
    const vmk::string settled = again.BuildText();
    DeviceOptions third(folder, "tidemark", "/library");
    third.LoadText(settled);
    Check(third.BuildText() == settled);
    return 0;
}
