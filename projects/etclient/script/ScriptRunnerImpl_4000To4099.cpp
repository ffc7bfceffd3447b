// Operations 4000-4099: integer arithmetic, bits, the shared random
// generator, roots and powers, and trigonometry in 1/16384 of a turn. All
// arithmetic wraps in 32 bits; the cases the language leaves undefined
// (INT_MIN / -1, shifts of 32 or more, negating INT_MIN, doubles outside the
// int range) have fixed results here.

#include "libs/math/Random.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zun {

namespace {

constexpr int32_t RANDOM_LIMIT = 65536;
constexpr double ANGLE_UNIT = 0.0003834951969714103; // 2 pi / 16384
constexpr double ATAN_SCALE = 2607.594482421875;      // 16384 / 2 pi in single precision

int32_t Wrap(uint32_t value)
{
    return static_cast<int32_t>(value);
}

int32_t Add(int32_t a, int32_t b)
{
    return Wrap(uint32_t(a) + uint32_t(b));
}

int32_t Sub(int32_t a, int32_t b)
{
    return Wrap(uint32_t(a) - uint32_t(b));
}

int32_t Mul(int32_t a, int32_t b)
{
    return Wrap(uint32_t(a) * uint32_t(b));
}

// Truncating division whose one overflow, INT_MIN / -1, gives INT_MIN.
int32_t Div(int32_t a, int32_t b)
{
    if (b == -1) {
        return Wrap(0u - uint32_t(a));
    }
    return a / b;
}

uint32_t Mask(int32_t n)
{
    return ~(0xFFFFFFFFu << (uint32_t(n) & 31));
}

// Truncation toward zero, saturating; not a number gives 0.
int32_t DoubleToInt(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

double PowerBySquaring(double base, int32_t exponent)
{
    uint64_t n = exponent < 0 ? uint64_t(-int64_t(exponent)) : uint64_t(exponent);
    double result = 1.0;
    while (n != 0) {
        if ((n & 1) != 0) {
            result *= base;
        }
        base *= base;
        n >>= 1;
    }
    return exponent < 0 ? 1.0 / result : result;
}

int32_t Root(int32_t a, int32_t n)
{
    if (a == 0) {
        return 0;
    }
    switch (n) {
    case 0: return std::numeric_limits<int32_t>::max();
    case 1: return a;
    case 2: return DoubleToInt(std::sqrt(double(a)));
    case 3: return DoubleToInt(std::cbrt(double(a)));
    case 4: return DoubleToInt(std::sqrt(std::sqrt(double(a))));
    default: return DoubleToInt(std::pow(double(a), 1.0 / double(n)));
    }
}

// One draw of the shared generator scaled to max (below 65536; a negative
// max gives a value between max and 0).
int32_t Draw(int32_t max)
{
    Random::Next();
    const auto high = static_cast<int32_t>(Random::GetState() >> 15);
    return (high * max) >> 15;
}

} // namespace

int32_t RunMathRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                     bool componentFromStack);

int32_t RunMathRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                     bool componentFromStack)
{
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    int32_t v[5] = {};
    // Operand counts of 4000-4035; 0 marks a code this range does not know.
    static constexpr int8_t OPERANDS[36] = {2, 2, 2, 2, 1, 1, 5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0,
                                            3, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 4, 0, 1, 1, 2, 1};
    if (code < 4000 || code > 4035 || OPERANDS[code - 4000] == 0) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    if (!runner.PopInts(v, OPERANDS[code - 4000])) {
        return ScriptRunnerImpl::RESULT_CONTINUE;
    }
    int32_t result = 0;
    switch (code) {
    case 4000: result = Add(v[0], v[1]); break;
    case 4001: result = Sub(v[0], v[1]); break;
    case 4002: result = Mul(v[0], v[1]); break;
    case 4003:
        if (v[1] == 0) {
            runner.m_error.Set(ScriptError::STATUS_FAILED, "Attempted divide-by-0 in divide command");
            return ScriptRunnerImpl::RESULT_CONTINUE;
        }
        result = Div(v[0], v[1]);
        break;
    case 4004:
    case 4005: {
        const int32_t max = v[0];
        if (max >= (code == 4004 ? RANDOM_LIMIT : RANDOM_LIMIT - 1)) {
            runner.m_error.Set(ScriptError::STATUS_FAILED, "max < 65536");
            return ScriptRunnerImpl::RESULT_CONTINUE;
        }
        result = Draw(code == 4004 ? max : max + 1);
        break;
    }
    case 4006: {
        const int32_t y0 = v[0];
        const int32_t y1 = v[1];
        const int32_t x0 = v[2];
        const int32_t x1 = v[3];
        const int32_t x = v[4];
        const int32_t divisor = Sub(x1, x0);
        if (divisor == 0) {
            runner.m_error.Set(ScriptError::STATUS_FAILED, "Attempted divide-by-0 in interpolate command");
            return ScriptRunnerImpl::RESULT_CONTINUE;
        }
        result = Add(y0, Div(Mul(Sub(x, x0), Sub(y1, y0)), divisor));
        break;
    }
    case 4007: result = Add(v[0], Div(Mul(v[0], v[1]), 100)); break;
    case 4008: result = Wrap(uint32_t(v[0]) | (1u << (uint32_t(v[1]) & 31))); break;
    case 4009: result = Wrap(uint32_t(v[0]) & ~(1u << (uint32_t(v[1]) & 31))); break;
    case 4010: result = Wrap((uint32_t(v[0]) >> (uint32_t(v[1]) & 31)) & 1u); break;
    case 4011: result = v[1] == 0 ? v[0] : (v[1] == -1 ? 0 : v[0] % v[1]); break;
    case 4012: result = v[0] == 0 ? 0 : DoubleToInt(PowerBySquaring(double(v[0]), v[1])); break;
    case 4013: result = Root(v[0], v[1]); break;
    case 4014: result = v[0] & v[1]; break;
    case 4015: result = v[0] | v[1]; break;
    case 4018: {
        if (v[1] == 0) {
            runner.m_error.Set(ScriptError::STATUS_FAILED, "Attempted divide-by-0 in scale command");
            return ScriptRunnerImpl::RESULT_CONTINUE;
        }
        // |a * c| < 2^62, so the 64-bit quotient never overflows.
        result = Wrap(uint32_t(uint64_t((int64_t(v[0]) * int64_t(v[2])) / int64_t(v[1]))));
        break;
    }
    case 4025: result = std::popcount(uint32_t(v[0])); break;
    case 4026: result = Wrap(uint32_t(v[0]) ^ (1u << (uint32_t(v[1]) & 31))); break;
    case 4027:
    case 4028: {
        const uint32_t bits = Mask(Add(Sub(v[2], v[1]), 1)) << (uint32_t(v[1]) & 31);
        result = Wrap(code == 4027 ? uint32_t(v[0]) | bits : uint32_t(v[0]) & ~bits);
        break;
    }
    case 4029: {
        const uint32_t left = uint32_t(Sub(31, v[2])) & 31;
        const uint32_t right = uint32_t(Add(Sub(31, v[2]), v[1])) & 31;
        result = Wrap((uint32_t(v[0]) << left) >> right);
        break;
    }
    case 4030: {
        const uint32_t mask = Mask(Add(Sub(v[3], v[2]), 1));
        const uint32_t shift = uint32_t(v[2]) & 31;
        // The mask has at most 31 bits, so it compares as a positive int; a
        // negative value is not capped.
        const int32_t value = v[1] > int32_t(mask) ? int32_t(mask) : v[1];
        result = Wrap((uint32_t(v[0]) & ~(mask << shift)) | (uint32_t(value) << shift));
        break;
    }
    case 4032: result = DoubleToInt(std::sin(double(v[0] & 16383) * ANGLE_UNIT) * 16384.0); break;
    case 4033: result = DoubleToInt(std::cos(double(v[0] & 16383) * ANGLE_UNIT) * 16384.0); break;
    case 4034: {
        double t = std::atan2(double(v[0]), double(v[1])) * ATAN_SCALE;
        t = t >= 0.0 ? t + 0.5 : t - 0.5;
        result = DoubleToInt(t) & 16383;
        break;
    }
    case 4035: result = v[0] < 0 ? Wrap(0u - uint32_t(v[0])) : v[0]; break;
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    runner.PushInt(result);
    return ScriptRunnerImpl::RESULT_CONTINUE;
}

} // namespace zun
