#pragma once
// Opening a web or store link in the system.

#include <string_view>

namespace zun {

// Only links that begin, byte for byte, with "http://", "https://",
// "itms://" or "itms-beta://" are handed to the system; anything else gives
// false and opens nothing. True means only that the link was handed over:
// whether the system opened it is not known.
bool OpenURL(std::string_view url);

} // namespace zun
