#pragma once
// The system's secure random bytes: getrandom(2), or "/dev/urandom" where the
// kernel lacks the call.

#include <cstddef>

namespace zun {

// Fills the buffer; false with the error number in `error` when it cannot.
bool ReadSystemRandom(void* buffer, size_t length, int* error);
// Reads exactly `length` bytes of a random device; a short read fails with EIO.
bool ReadRandomDevice(const char* path, void* buffer, size_t length, int* error);

// Where SecureRandom takes its seed bytes; tests put a stand-in here. Returns
// the previous source; null restores ReadSystemRandom.
using SystemRandomSource = bool (*)(void* buffer, size_t length, int* error);
SystemRandomSource SetSystemRandomSource(SystemRandomSource source);

} // namespace zun
