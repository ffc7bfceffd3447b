// The route by hundreds of the instruction codes above 99, which the
// runner's DispatchOpRange takes after folding the component-from-stack
// codes.

#include "projects/etclient/script/ScriptRunnerImpl.h"

#include <array>

namespace zun {

namespace {

constexpr int32_t NO_ROUTE = -1;
constexpr int32_t FIRST_ROUTED = 100;
constexpr int32_t END_ROUTED = 7500;

// Route per hundred of codes from 0 to 7499 (codes 2000-2499 and 2900-2999
// fold before they are routed, so their rows hold no route).
constexpr std::array<int8_t, END_ROUTED / 100> MakeRoutes()
{
    std::array<int8_t, END_ROUTED / 100> routes{};
    for (int8_t& route : routes) {
        route = NO_ROUTE;
    }
    int8_t next = 0;
    auto span = [&](int32_t first, int32_t last) {
        for (int32_t hundred = first / 100; hundred <= last / 100; ++hundred) {
            routes[size_t(hundred)] = next;
        }
        ++next;
    };
    span(100, 999);
    for (int32_t first = 1000; first < 2000; first += 100) {
        span(first, first + 99);
    }
    for (int32_t first = 2500; first < 2900; first += 100) {
        span(first, first + 99);
    }
    span(3000, 3199);
    for (int32_t first = 3200; first < 4000; first += 100) {
        span(first, first + 99);
    }
    span(4000, 4099);
    span(4100, 4199);
    span(4200, 4299);
    span(4300, 5099);
    span(5100, 5399);
    span(5400, 5599);
    span(5600, 5699);
    span(5700, 6299);
    span(6300, 6599);
    for (int32_t first = 6600; first < 7300; first += 100) {
        span(first, first + 99);
    }
    span(7300, 7499);
    return routes;
}

constexpr std::array<int8_t, END_ROUTED / 100> ROUTES = MakeRoutes();
static_assert(ROUTES[END_ROUTED / 100 - 1] == 40, "the route table and ROUTE_COUNT disagree");

} // namespace

const std::array<int8_t, END_ROUTED / 100> ScriptRunnerImpl::s_routes = ROUTES;

int32_t ScriptRunnerImpl::FindRoute(int32_t code)
{
    static_assert(FIRST_ROUTED == FIRST_ROUTED_CODE && END_ROUTED == END_ROUTED_CODE, "the route table's bounds");
    if (code < FIRST_ROUTED || code >= END_ROUTED) {
        return NO_ROUTE;
    }
    return ROUTES[size_t(code / 100)];
}

} // namespace zun
