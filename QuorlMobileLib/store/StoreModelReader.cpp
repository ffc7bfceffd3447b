#include "QuorlMobileLib/store/StoreModelReader.h"

#include "QuorlMobileLib/core/MobileLog.h"

#include <cmath>

namespace zun {

namespace {

void RefuseKind(const char* pKey)
{
    g_mobileLog.Warn("Refused a value of the wrong kind for the key %s", StoreModelReader::PrintableKey(pKey).c_str());
}

} // namespace

vmk::string StoreModelReader::PrintableKey(const char* pKey)
{
    vmk::string key;
    for (const char* p = pKey; *p != '\0' && key.size() < 64; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        key.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    }
    return key;
}

void StoreModelReader::Text(const Json::Value& value, std::optional<vmk::string>& field, const char* pKey)
{
    if (!value.isString()) {
        RefuseKind(pKey);
        return;
    }
    const char* pBegin = nullptr;
    const char* pEnd = nullptr;
    value.getString(&pBegin, &pEnd);
    field = vmk::string(pBegin, static_cast<size_t>(pEnd - pBegin));
}

void StoreModelReader::Flag(const Json::Value& value, bool& field, const char* pKey)
{
    if (value.isBool()) {
        field = value.asBool();
    } else if (value.isNumeric()) {
        field = value.asDouble() != 0.0;
    } else {
        RefuseKind(pKey);
    }
}

void StoreModelReader::Integer(const Json::Value& value, int64_t& field, const char* pKey)
{
    if (value.isBool()) {
        field = value.asBool() ? 1 : 0;
    } else if (value.isInt64()) {
        field = value.asInt64();
    } else if (value.isNumeric()) {
        const double number = value.asDouble();
        // Beyond the 64-bit range (or no number at all): refused.
        if (!std::isfinite(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0) {
            RefuseKind(pKey);
            return;
        }
        field = static_cast<int64_t>(number);
    } else {
        RefuseKind(pKey);
    }
}

void StoreModelReader::UnknownKey(const char* pMessagePrefix, const Json::Value::const_iterator& member)
{
    const vmk::string key = PrintableKey(member.name().c_str());
    g_mobileLog.Warn("%s%s", pMessagePrefix, key.c_str());
}

} // namespace zun
