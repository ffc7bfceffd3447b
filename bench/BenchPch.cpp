// Carries the precompiled header that every benchmark program reuses; it has
// no code of its own.
