#pragma once
// JSON as the library reads and writes it. Replies and stored records are
// outside data: at most MAX_BYTES of UTF-8 are parsed and nesting stops at
// MAX_DEPTH, the top level must be an object or an array, and nothing may
// follow it; a text that breaks a rule does not parse. Any thread.

#include "libs/vmk/Containers.h"

#include <json/value.h>

#include <cstddef>

namespace zun {

class MobileJson {
public:
    static constexpr size_t MAX_BYTES = 1u << 20;
    static constexpr int MAX_DEPTH = 64;

    // False, with `out` null, when the bytes are no JSON document.
    static bool Parse(const void* pData, size_t size, Json::Value& out);
    // With line breaks and indentation.
    static vmk::string WritePretty(const Json::Value& value);
    static vmk::string WriteCompact(const Json::Value& value);
    // The member of that name of an object, or null (also for a non-object).
    static const Json::Value* Member(const Json::Value& object, const char* pName);
    // A string member, or null when it is absent or of another kind.
    static const Json::Value* StringMember(const Json::Value& object, const char* pName);
};

} // namespace zun
