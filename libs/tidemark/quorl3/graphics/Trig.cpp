#include "libs/tidemark/quorl3/graphics/Trig.h"

#include <cmath>
#include <mutex>

namespace zun::tidemark {

namespace {

int32_t g_trigSin[Trig::COUNT];
int32_t g_trigCos[Trig::COUNT];
std::once_flag g_trigOnce;

void FillTrigTables()
{
    // The legacy step constant, not 2 pi / 2048: content and callers rely on
    // the exact entries it gives.
    constexpr double STEP = 0.0030679615;
    for (int32_t i = 0; i < Trig::COUNT; ++i) {
        const double angle = i * STEP;
        g_trigSin[i] = static_cast<int32_t>(65536.0 * std::sin(angle));
        g_trigCos[i] = static_cast<int32_t>(65536.0 * std::cos(angle));
    }
}

} // namespace

void Trig::InitTables()
{
    std::call_once(g_trigOnce, &FillTrigTables);
}

const int32_t* Trig::GetSinTable()
{
    InitTables();
    return g_trigSin;
}

const int32_t* Trig::GetCosTable()
{
    InitTables();
    return g_trigCos;
}

} // namespace zun::tidemark
