// Carries the precompiled header that the test programs linking the whole
// client reuse (GoogleTest, GoogleMock and the client's header); it has no
// code of its own.
