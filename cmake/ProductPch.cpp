// Carries the precompiled header that the engine's own libraries and
// programs reuse in CI's build; it has no code of its own.
