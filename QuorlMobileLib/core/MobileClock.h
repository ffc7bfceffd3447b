#pragma once
// The wall clock the library reads for token lifetimes: seconds since
// 1970-01-01 00:00 UTC, with fraction. Tests put a clock of their own in
// place. Any thread.

namespace zun {

class MobileClock {
public:
    using Source = double (*)();

    static double Now();
    // Null restores the system clock; returns the previous source.
    static Source SetSource(Source source);
};

} // namespace zun
