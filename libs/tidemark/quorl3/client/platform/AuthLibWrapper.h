#pragma once
// The game client's wrapper around the sign-in and store library. Only the
// part the platform services reach is declared here; the sign-in flow adds
// the rest.

namespace zun::tidemark {

class AuthLibWrapper {
public:
    virtual ~AuthLibWrapper() = default;

    // Asks the platform's store to show its review prompt.
    virtual void RequestReview() = 0;
};

} // namespace zun::tidemark
