#pragma once
// How the store's models take values from a billing reply's JSON object:
// each key goes to the field of the same name, and only a value of the
// field's JSON kind is taken (text for texts; numbers and booleans for
// flags and integers); a value of another kind is refused with a log line
// and the field stays as it was. Keys that name no field are logged with
// the model's message. Keys come from the service: the log shows at most
// their first 64 printable characters.

#include "libs/vmk/Containers.h"

#include <json/value.h>

#include <cstdint>
#include <optional>

namespace zun {

class StoreModelReader {
public:
    static void Text(const Json::Value& value, std::optional<vmk::string>& field, const char* pKey);
    static void Flag(const Json::Value& value, bool& field, const char* pKey);
    // A whole number in the 64-bit range; a fraction is cut toward zero.
    static void Integer(const Json::Value& value, int64_t& field, const char* pKey);
    // The model's message ("Unknown Quorl Product Key: ") and the key.
    static void UnknownKey(const char* pMessagePrefix, const Json::Value::const_iterator& member);
    // The key as the log may show it.
    static vmk::string PrintableKey(const char* pKey);
};

} // namespace zun
