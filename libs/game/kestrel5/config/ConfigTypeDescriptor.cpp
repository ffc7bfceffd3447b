#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"

#include "libs/vmk/Assert.h"

#include <array>
#include <cstddef>

namespace zun::game {

namespace {

constexpr bool IsUsedTypeNumber(int32_t n)
{
    return (n >= 1 && n <= 13) || n == 17 || n == 18 || (n >= 26 && n <= 36) || (n >= 40 && n <= 42) ||
           (n >= 46 && n <= 49) || n == 52 || n == 54 || (n >= 60 && n <= 70) || n == 72 || (n >= 75 && n <= 77) ||
           n == 80 || n == 83 || n == 85;
}

constexpr int32_t SplitBitsOf(int32_t n)
{
    switch (n) {
    case 6:
    case 8:
    case 10:
    case 13:
        return 8;
    case 9:
    case 12:
    case 85:
        return 7;
    case 26:
        return 5;
    default:
        return 0;
    }
}

// Built at compile time: readers in static initialisers see it filled.
constexpr std::array<ConfigTypeDescriptor, ConfigTypeDescriptor::COUNT> InitConfigTypeDescriptors()
{
    std::array<ConfigTypeDescriptor, ConfigTypeDescriptor::COUNT> table{};
    for (int32_t n = 0; n < ConfigTypeDescriptor::COUNT; ++n) {
        if (IsUsedTypeNumber(n)) {
            table[size_t(n)] = ConfigTypeDescriptor{n, SplitBitsOf(n)};
        }
    }
    return table;
}

constexpr std::array<ConfigTypeDescriptor, ConfigTypeDescriptor::COUNT> g_configTypeDescriptors =
    InitConfigTypeDescriptors();

} // namespace

const ConfigTypeDescriptor* ConfigTypeDescriptor::Get(int32_t number)
{
    ZUN_ASSERT_MSG(number >= 0 && number < COUNT, "Index of %d outside range 0 to %d", number, COUNT - 1);
    return &g_configTypeDescriptors[size_t(number)];
}

} // namespace zun::game
