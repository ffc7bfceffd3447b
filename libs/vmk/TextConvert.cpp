#include "libs/vmk/TextConvert.h"

#include "libs/vmk/Assert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zun {

namespace {

uint32_t CountDigits(uint64_t magnitude, uint32_t radix)
{
    uint32_t digits = 1;
    while (magnitude >= radix) {
        magnitude /= radix;
        ++digits;
    }
    return digits;
}

} // namespace

char* TextConvert::IntToString(char* buffer, uint32_t& length, int64_t value, int radix)
{
    ZUN_ASSERT(radix >= 2 && radix <= 36);
    const bool negative = value < 0;
    // The magnitude of INT64_MIN does not fit in int64_t; take it unsigned.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const uint32_t tempBufferSize = length;
    const uint32_t digits = CountDigits(magnitude, static_cast<uint32_t>(radix));
    ZUN_ASSERT(tempBufferSize >= digits + (negative ? 1 : 0) + 1);

    uint32_t position = tempBufferSize - 1;
    buffer[position] = '\0';
    uint64_t rest = magnitude;
    do {
        const auto digit = static_cast<uint32_t>(rest % static_cast<uint32_t>(radix));
        buffer[--position] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + (digit - 10));
        rest /= static_cast<uint32_t>(radix);
    } while (rest != 0);
    if (negative) {
        buffer[--position] = '-';
    }
    length = tempBufferSize - 1 - position;
    return buffer + position;
}

int64_t TextConvert::StringToInt(const char* text, int32_t& outValue)
{
    const int64_t value = strtol(text, nullptr, 10);
    outValue = static_cast<int32_t>(value);
    return value;
}

char* TextConvert::FloatToString(char* buffer, uint32_t bufferSize, int radix, float value)
{
    ZUN_ASSERT(radix == 10);
    if (bufferSize == 0) {
        return buffer;
    }
    const int written = snprintf(buffer, bufferSize, "%f", static_cast<double>(value));
    if (written > 0) {
        const uint32_t length = static_cast<uint32_t>(written) < bufferSize ? static_cast<uint32_t>(written)
                                                                           : bufferSize - 1;
        TrimTrailingZeros(buffer, length);
    }
    return buffer;
}

uint32_t TrimTrailingZeros(char* text, uint32_t length)
{
    if (length == 0 || memchr(text, '.', length) == nullptr) {
        return length;
    }
    while (length > 0 && text[length - 1] == '0') {
        text[--length] = '\0';
    }
    if (length > 0 && text[length - 1] == '.') {
        text[--length] = '\0';
    }
    return length;
}

} // namespace zun
