#pragma once
// The ported client's sine and cosine tables: 2048 entries per turn in 16.16
// fixed point. Entry i is 65536 x sin (or cos) of i x 0.0030679615, truncated
// towards zero; that constant is slightly below 2 pi / 2048, so
// sin[512] = 65535 and cos[1024] = -65535 while cos[0] = 65536. Callers index
// the tables with angles masked to 0..2047 and without further checks.

#include <cstdint>

namespace zun::tidemark {

class Trig {
public:
    static constexpr int32_t COUNT = 2048;
    static constexpr int32_t MASK = COUNT - 1;

    // Fills the tables; later calls do nothing. The getters call it, so the
    // tables are filled on first use whatever the start-up order.
    static void InitTables();
    static const int32_t* GetSinTable();
    static const int32_t* GetCosTable();
};

} // namespace zun::tidemark
