#pragma once
// Per-thread values keyed by an address, each with an optional release
// function that runs when the value is replaced or the thread ends.

namespace zun {

class ThreadLocalMap {
public:
    using ReleaseFunction = void (*)(void* value);

    // The calling thread's value under `key`, or null.
    static void* Get(const void* key);
    // Sets, replaces or (with a null value) removes the calling thread's entry.
    // When the key is present and `release` is given, it is first called with
    // the old value.
    static void Set(const void* key, void* value, ReleaseFunction release);
};

} // namespace zun
