#pragma once
// The game's process-wide 30-bit linear congruential generator:
// state = (state x 31415821 + 1) mod 2^30. The application seeds it with the
// time in seconds at start-up; scripts and the rest of the client share it.

#include <cstdint>

namespace zun {

class Random {
public:
    static constexpr uint32_t INITIAL_STATE = 123456789;
    static constexpr uint32_t MULTIPLIER = 31415821;

    // (a x b) mod 2^30, formed on 15-bit halves in 32-bit arithmetic.
    static constexpr uint32_t Multiply30(uint32_t a, uint32_t b)
    {
        return ((a & 0x7FFF) * (b & 0x7FFF) + ((a >> 15) * b + a * (b >> 15)) * 0x8000) & 0x3FFFFFFF;
    }

    // One step of the generator.
    static void Next();
    // A value from 0 to max - 1 after one step; max must be below 65536.
    static int32_t NextInt(int32_t max);
    // maximum x state x 2^-30 after one step.
    static float NextFloat(float maximum);

    static uint32_t GetState();
    static void SetState(uint32_t state);

private:
    static uint32_t Step();
};

} // namespace zun
