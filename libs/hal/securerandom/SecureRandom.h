#pragma once
// Unpredictable 32- and 64-bit values. Each thread draws from its own ISAAC
// generator, seeded on the thread's first draw with four words from the
// system's secure random source; draws take no lock.

#include "libs/vmk/Singleton.h"

#include <cstdint>

namespace zun {

// Not polymorphic: the singleton base registers the instance while the
// derived part is still unbuilt, which a class with a vtable must not see.
class SecureRandom final : public vmk::Singleton<SecureRandom> {
public:
    SecureRandom() = default;
    ~SecureRandom();

    // Seeding a thread's generator needs the instance; a failed read of the
    // system source stops the program.
    static uint32_t NextInt();
    // The first value drawn is the high half.
    static uint64_t NextInt64();
};

} // namespace zun
