#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/hal/securerandom/SystemRandom.h"

#include "libs/crypto/IsaacRandom.h"
#include "libs/vmk/Assert.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string.h>
#include <sys/random.h>
#include <unistd.h>

namespace zun {
namespace {

std::atomic<SystemRandomSource> g_source{&ReadSystemRandom};

// The generator state is as secret as its seed: wiped before it is freed.
struct WipingDelete {
    void operator()(IsaacRandom* generator) const
    {
        explicit_bzero(static_cast<void*>(generator), sizeof *generator);
        delete generator;
    }
};

// Created on the thread's first draw, released when the thread ends.
thread_local std::unique_ptr<IsaacRandom, WipingDelete> t_generator;

} // namespace

bool ReadRandomDevice(const char* path, void* buffer, size_t length, int* error)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    bool ok = true;
    while (done < length) {
        const ssize_t got = read(fd, bytes + done, length - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            *error = got < 0 ? errno : EIO;
            ok = false;
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    return ok;
}

bool ReadSystemRandom(void* buffer, size_t length, int* error)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = getrandom(bytes + done, length - done, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == ENOSYS) {
                return ReadRandomDevice("/dev/urandom", bytes + done, length - done, error);
            }
            *error = errno;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

SystemRandomSource SetSystemRandomSource(SystemRandomSource source)
{
    return g_source.exchange(source != nullptr ? source : &ReadSystemRandom);
}

SecureRandom::~SecureRandom() = default;

uint32_t SecureRandom::NextInt()
{
    if (IsaacRandom* generator = t_generator.get()) [[likely]] {
        return generator->NextInt();
    }
    (void)Instance(); // seeding belongs to a live instance

    uint32_t seed[4];
    const SystemRandomSource source = g_source.load();
    for (uint32_t& word : seed) {
        int error = 0;
        if (!source(&word, sizeof word, &error)) {
            // Never fall back to a predictable seed.
            ZUN_FAIL("Reading the system random source failed: %s", strerror(error));
        }
    }
    t_generator.reset(new IsaacRandom(seed));
    explicit_bzero(seed, sizeof seed);
    return t_generator->NextInt();
}

uint64_t SecureRandom::NextInt64()
{
    const uint64_t high = NextInt();
    return high << 32 | NextInt();
}

} // namespace zun
