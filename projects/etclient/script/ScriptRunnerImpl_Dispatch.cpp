// Instruction codes above 99 reach their range handler here: the fold of
// the component-from-stack codes, then the route by hundreds.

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

// The ranges whose component instructions may take the component from the
// integer stack.
constexpr bool TakesComponentFromStack(int32_t code)
{
    return (code >= 1000 && code < 1500) || (code >= 1900 && code < 2000);
}

} // namespace

int32_t ScriptRunnerImpl::FindRoute(int32_t code)
{
    if (code < FIRST_ROUTED || code >= END_ROUTED) {
        return NO_ROUTE;
    }
    return ROUTES[size_t(code / 100)];
}

int32_t ScriptRunnerImpl::DispatchOpRange(int32_t code, const ClientScript& script, bool useSecondActive)
{
    bool componentFromStack = false;
    if ((code >= 2000 && code < 2500) || (code >= 2900 && code < 3000)) {
        code -= 1000;
        componentFromStack = true;
    }
    const int32_t route = FindRoute(code);
    if (route == NO_ROUTE) {
        return RESULT_UNKNOWN;
    }
    return m_rangeHandlers[size_t(route)](*this, code, script, useSecondActive,
                                          componentFromStack && TakesComponentFromStack(code));
}

} // namespace zun
