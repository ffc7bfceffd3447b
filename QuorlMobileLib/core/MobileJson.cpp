#include "QuorlMobileLib/core/MobileJson.h"

#include "QuorlMobileLib/core/SecretText.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstring>
#include <exception>
#include <memory>

namespace zun {

bool MobileJson::Parse(const void* pData, size_t size, Json::Value& out)
{
    out = Json::Value();
    if (pData == nullptr || size == 0 || size > MAX_BYTES) {
        return false;
    }
    // JSON is UTF-8 (RFC 8259 section 8.1); the reader would take other
    // bytes into strings that the writer then cannot give back alike.
    if (!SecretText::IsValidUtf8(std::string_view(static_cast<const char*>(pData), size))) {
        return false;
    }
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder.settings_["rejectDupKeys"] = false;
    builder.settings_["stackLimit"] = MAX_DEPTH;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* pBegin = static_cast<const char*>(pData);
    bool parsed = false;
    try {
        parsed = reader->parse(pBegin, pBegin + size, &out, nullptr);
    } catch (const std::exception&) {
        // The reader throws for nesting beyond its limit.
        parsed = false;
    }
    if (!parsed || !(out.isObject() || out.isArray())) {
        out = Json::Value();
        return false;
    }
    return true;
}

vmk::string MobileJson::WritePretty(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    std::string text = Json::writeString(builder, value);
    vmk::string copy(text.data(), text.size());
    // Records hold tokens: the writer's own copy goes too.
    SecretText::Wipe(text);
    return copy;
}

vmk::string MobileJson::WriteCompact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    std::string text = Json::writeString(builder, value);
    vmk::string copy(text.data(), text.size());
    SecretText::Wipe(text);
    return copy;
}

const Json::Value* MobileJson::Member(const Json::Value& object, const char* pName)
{
    if (!object.isObject()) {
        return nullptr;
    }
    return object.find(pName, pName + strlen(pName));
}

const Json::Value* MobileJson::StringMember(const Json::Value& object, const char* pName)
{
    const Json::Value* pValue = Member(object, pName);
    return pValue != nullptr && pValue->isString() ? pValue : nullptr;
}

} // namespace zun
