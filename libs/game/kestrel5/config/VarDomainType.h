#pragma once
// The variable domains: seven constant objects, domain numbers 0 to 6. A
// domain is identified by its object's address; its number is what records
// and reports name. Variable lists are registered with the provider per
// domain, and bit-field variable records name the domain of their base
// variable by number.

#include <cstdint>

namespace zun::game {

class VarDomainType {
public:
    static constexpr int32_t ENUM_SIZE = 7;

    const int32_t id;

    // Fatal outside 0 to 6: for numbers of our own.
    static const VarDomainType* FromId(int32_t id);
    // The domain table: null for a number without a domain (numbers read
    // from content). Never inserts.
    static const VarDomainType* TryFromId(int32_t id);
};

} // namespace zun::game
