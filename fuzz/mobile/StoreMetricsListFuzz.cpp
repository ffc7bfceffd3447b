// The store's layout lists and string table as the screens read them: any
// bytes through the property-list reader and the strings reader. Whatever
// the text, the readers answer within their limits and every metric is a
// finite number.

#include "QuorlMobileLib/storeui/PropertyList.h"
#include "QuorlMobileLib/storeui/StringTable.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), size);
    if (const auto dictionary = zun::PropertyList::ParseNumberDictionary(text)) {
        zun::fuzz::Check(dictionary->size() <= zun::PropertyList::MAX_ENTRIES);
        for (const auto& [key, value] : *dictionary) {
            zun::fuzz::Check(std::isfinite(value));
            zun::fuzz::Check(key.size() <= size);
        }
    }
    if (const auto table = zun::StringTable::Parse(text)) {
        for (const auto& [key, value] : *table) {
            zun::fuzz::Check(key.size() + value.size() <= size);
        }
    }
    return 0;
}
