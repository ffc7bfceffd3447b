#pragma once
// Stand-in for the application's store receipt file: the bytes the store
// put beside the application, or none (a build that was never bought, or a
// receipt not yet fetched). Tests set it. Any thread.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <optional>

namespace zun::platform {

std::optional<vmk::vector<uint8_t>> ReadAppStoreReceipt();
void SetAppStoreReceipt(std::optional<vmk::vector<uint8_t>> receipt);

} // namespace zun::platform
